#pragma once

// Marker keys of the settings file; a marker line is the key, one blank, and START or END.
namespace SettingsKeys {
inline constexpr const char *model = "MODEL";
inline constexpr const char *manufacturer = "MANUFACTURER";
inline constexpr const char *agency = "AGENCY";
inline constexpr const char *location = "LOCATION";
inline constexpr const char *testedBy = "TESTEDBY";
inline constexpr const char *notes = "NOTES";
inline constexpr const char *testType = "TESTTYPE";
inline constexpr const char *cabinetKey = "CABINETKEY";
inline constexpr const char *diagnosticTests = "DIAGNOSTICTESTS";
inline constexpr const char *dateFormat = "DATEFORMAT";
inline constexpr const char *timeFormat = "TIMEFORMAT";
inline constexpr const char *reportView = "REPORTVIEW";
inline constexpr const char *cmu212Testing = "CMU212TESTING";
inline constexpr const char *testReportDir = "TESTREPORTDIR";

// In the order of the history boxes.
inline constexpr const char *history[] = {manufacturer, agency, location, testedBy};
} // namespace SettingsKeys

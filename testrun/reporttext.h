#pragma once

#include "testrun/document/reportline.h"
#include "testrun/document/runheader.h"

// Every text a run writes into its two reports. Pure: the run decides when each block is written.
namespace ReportText {

extern const QString FailMarker; // "Fail**", marks failing lines in both reports

QStringList header(const RunHeader &header);

// Before the tester has been reached, and the two ways of not reaching it.
QString callingTester(Report report);
QString couldNotConnect();
QString notResponding();
// A tester that vanishes in the middle of a run: the same words, in red.
ReportLine testerLost();

ReportBlock keyLine(const QString &testKey);
ReportBlock lapHeader(const QString &lapStatus);
QString lapStatus(int lapNumber, const QString &lapsText);
// A result line of the tester from its third character on, trimmed; red when it reports a failure.
ReportLine replyLine(const QString &resultText);
// "%-50s : %s": the name filled with blanks to 50 characters, or written whole when longer.
ReportLine resultLine(const QString &checkName, const QString &result);
ReportBlock modelMismatch();
ReportBlock keyMissing();
ReportLine cancelLine();

QString completionPrefix(bool completed);
ReportBlock completion(Report report, const QString &prefix, const QString &endTime, int failureCount);

} // namespace ReportText

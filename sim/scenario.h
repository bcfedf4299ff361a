#pragma once

#include "sim/isp/ispfaults.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// What a simulated tester answers and how it misbehaves. Loaded from JSON (docs/tester.md has the format).
struct CheckScript
{
    QList<QByteArray> lines; // reply lines before the closing "%z", without line ends
    int delayMs = 0;         // extra wait before the first line
};

struct Scenario
{
    QByteArray unit = "LV"; // LV, HV or CMU-212
    QByteArray unitReply;   // answer to the model check; empty: derived from unit
    QByteArray testKey = "NILO-0042";
    QByteArray serialNumber = "10234";
    QByteArray firmwareVersion = "V2.14";
    QByteArray calibrationDate;     // month/day/year as the tester sends it
    int replyDelayMs = 0;           // before the first line of every reply
    int lineDelayMs = 0;            // between the lines of a reply
    int checkDelayMs = 0;           // extra before the first line of a check
    QHash<int, CheckScript> checks; // by command number; others get the standard lines
    QSet<int> failures;             // commands whose standard lines report a failure

    bool silent = false;       // never answers
    int stallCommand = 0;      // goes silent for good inside this check...
    int stallAfterLines = 0;   // ...after this many of its lines
    QByteArray garbage;        // sent before replies...
    QSet<int> garbageCommands; // ...to these commands (empty: every reply)
    int disconnectCommand = 0; // leaves the bus when this command arrives

    IspFaults bootloaderFaults; // how the bootloader behind ">9999" misbehaves
};

// today fills in a missing calibration date (30 days before it), so a passing scenario stays in date.
std::optional<Scenario> parseScenario(const QByteArray &json, const QDate &today, QString *error);
std::optional<Scenario> loadScenario(const QString &path, const QDate &today, QString *error);

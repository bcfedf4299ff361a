#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// How a recorded run ended.
enum class RunOutcome {
    Passed,
    Failed,
    Cancelled,
    TesterLost,
    Closed,     // the window was closed during the run
    Stopped,    // the tester refused the unit: wrong model or no test key
    Interrupted // the program ended before the run did (killed, power lost); the verdicts it had are kept
};
constexpr int RunOutcomeCount = 7;

// The stored name of an outcome ("passed", "failed", "cancelled", "tester lost", "closed", "stopped",
// "interrupted") and back.
QString outcomeName(RunOutcome outcome);
bool outcomeFromName(const QString &name, RunOutcome *outcome);

// One check's verdict in one lap.
struct RecordedCheck
{
    int lap = 0; // counted from 0
    int command = 0;
    QString name;
    bool passed = false;

    bool operator==(const RecordedCheck &other) const
    {
        return lap == other.lap && command == other.command && name == other.name && passed == other.passed;
    }
};

// What a bench's key says about a record: its SHA-256 (chained to the bench's record before) and the
// signature of that hash. Empty on records from before benches sealed them.
struct RecordSeal
{
    QString bench;        // the fingerprint of the bench's public key
    QByteArray publicKey; // 32 raw bytes: travels with the record so that the database can register the bench
    qint64 position = 0;  // the record's place in its bench's chain, counted from 1
    QByteArray previous;  // the hash of the bench's record before, 32 bytes; empty for the chain's first
    QByteArray hash;      // 32 bytes
    QByteArray signature; // 64 bytes

    bool isSealed() const { return !hash.isEmpty(); }
};

// A bench whose key seals records, as the history registers it.
struct BenchRecord
{
    QString fingerprint;
    QByteArray publicKey; // 32 raw bytes
    QDateTime created;
    QString note; // how the key came about: the bench's first, or one made for a damaged or missing key file
};

// Everything kept of one run: where and with what it ran, the unit as entered, the settings, how it ended,
// both reports whole and every verdict.
struct RunRecord
{
    QString runId; // a UUID without braces; a resend of the same record is recognised by it
    QString bench; // history.conf's bench=, else the host and the program folder; empty: named by its host
    QString benchHost;
    QString benchFolder;
    QString programVersion;
    QString testerSerial;
    QString testerFirmware;
    QDateTime startedAt; // UTC
    QDateTime endedAt;   // UTC

    QString model;
    QString manufacturer;
    QString serialNumber;
    QString agency;
    QString location;
    QString testedBy;
    QString notes1;
    QString notes2;

    bool certification = true;
    QList<int> selectedChecks; // the commands the settings chose, in order
    int laps = 0;
    bool memoryKey = false;
    int failures = 0;
    RunOutcome outcome = RunOutcome::Passed;

    // UTF-8, CR LF after every line: as the report views keep them, so a record shares their text.
    QByteArray verboseReport;
    QByteArray terseReport;
    QList<RecordedCheck> checks;
    // The SHA-256 of each report and of the verdicts as a ReportDigest and a ChecksDigest followed them during
    // the run: the seal takes them instead of hashing megabytes at the run's end. Empty when not known; never
    // stored nor trusted by a check, which works them out from the record.
    QByteArray verboseDigest;
    QByteArray terseDigest;
    QByteArray checksDigest;

    RecordSeal seal;
};

// One row of a search: the record without its reports and verdicts.
struct RunSummary
{
    QString runId;
    QDateTime startedAt;
    QString serialNumber;
    QString model;
    QString agency;
    bool certification = true;
    int laps = 0;
    int failures = 0;
    RunOutcome outcome = RunOutcome::Passed;
    QString bench;
    QString benchHost;
    QString benchFolder;
};

QString testTypeName(bool certification);

// A time as the history stores it (ISO 8601 with milliseconds), in UTC; invalid when it is not one.
QDateTime storedTime(const QString &text);
// The selected checks as the history stores them: the commands joined by commas.
QList<int> storedCommands(const QString &text);

/*
 * Builds a RunRecord from the run's end, the report header and both report texts. It also draws a
 * fresh run id, looks up the bench name configured for the folder and records the host name.
 */
#include "runrecordbuilder.h"

#include "history/store/historyconnection.h"
#include "testrun/document/runend.h"
#include "testrun/document/runheader.h"

#include <QSysInfo>
#include <QUuid>

namespace {
RunOutcome outcomeOf(const RunEnd &end)
{
    switch (end.how) {
    case RunEnd::How::Completed:
        // Only a completed run is judged by its failures: 0 gives Passed, 2 gives Failed.
        return end.failures == 0 ? RunOutcome::Passed : RunOutcome::Failed;
    case RunEnd::How::Cancelled:
        return RunOutcome::Cancelled;
    case RunEnd::How::Closed:
        return RunOutcome::Closed;
    case RunEnd::How::TesterLost:
        return RunOutcome::TesterLost;
    case RunEnd::How::Stopped:
        return RunOutcome::Stopped;
    }
    // A How value outside the switch falls through to Failed.
    return RunOutcome::Failed;
}

} // namespace

RunRecord buildRunRecord(const RunEnd &end, const RunHeader &header, const QByteArray &verboseText,
                         const QByteArray &terseText, bool memoryKey, const QString &benchFolder)
{
    RunRecord r;
    // Every call draws a new UUID, so two builds of the same run differ unless the caller keeps
    // the first id.
    r.runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The bench name is read from the folder's history connection on each call.
    r.bench = historyConnection(benchFolder).bench;
    r.benchHost = QSysInfo::machineHostName();
    r.benchFolder = benchFolder;
    r.programVersion = header.softwareVersion;
    r.testerSerial = end.testerSerial;
    r.testerFirmware = end.testerFirmware;
    // Both times are stored in UTC whatever zone the run gave them in.
    r.startedAt = end.startedAt.toUTC();
    r.endedAt = end.endedAt.toUTC();
    r.model = header.model;
    r.manufacturer = header.manufacturer;
    r.serialNumber = header.serialNumber;
    r.agency = header.agency;
    r.location = header.location;
    r.testedBy = header.testedBy;
    r.notes1 = header.notes1;
    r.notes2 = header.notes2;
    r.certification = header.certification;
    r.selectedChecks = end.selectedCommands;
    r.laps = end.laps;
    r.memoryKey = memoryKey;
    r.failures = end.failures;
    r.outcome = outcomeOf(end);
    r.verboseReport = verboseText;
    r.terseReport = terseText;
    // The verdicts come only from end.checks, copied field for field.
    for (const CheckResult &check : end.checks)
        r.checks << RecordedCheck{check.lap, check.command, check.name, check.passed};
    return r;
}

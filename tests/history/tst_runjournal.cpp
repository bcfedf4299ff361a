// The run's record written ahead from a document and sealed at its end, without a window.
#include "core/eventpump.h"
#include "history/record/runjournal.h"
#include "history/seal/benchkey.h"
#include "history/seal/recordseal.h"
#include "history/store/historyrecorder.h"
#include "history/store/historyspool.h"
#include "testrun/document/rundocument.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// Fixed starting wall-clock time. The journal's clock in init adds the virtual pump's elapsed
// milliseconds to it, so every timestamp the journal writes can be predicted.
QDateTime startMoment()
{
    return QDateTime(QDate(2021, 3, 5), QTime(14, 7, 0));
}

// The second field is the command minus 1000, so command 1002 gives 2. That is the same pair
// PlannedCheck{2, 1002} uses in openRun.
CheckResult verdict(int lap, int command, bool passed)
{
    return CheckResult{lap, command - 1000, command, QStringLiteral("Check %1").arg(command), passed, 0, 1};
}
} // namespace

class TestRunJournal : public QObject
{
    Q_OBJECT

private slots:
    // Each test gets a fresh folder, pump, document and journal. The pump and document are built
    // before the journal because the journal holds the document and its clock lambda reads m_pump
    // on every call.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        m_pump = std::make_unique<VirtualEventPump>();
        m_scopedPump = std::make_unique<ScopedEventPump>(m_pump.get());
        m_document = std::make_unique<RunDocument>();
        m_journal = std::make_unique<RunJournal>(*m_document, folder(),
                                                 [this] { return startMoment().addMSecs(m_pump->elapsedMs()); });
    }

    // Members are torn down in reverse order of construction. The journal goes first because it
    // still refers to the document and the pump. The scoped pump goes before the pump it was
    // handed.
    void cleanup()
    {
        m_journal.reset();
        m_document.reset();
        m_scopedPump.reset();
        m_pump.reset();
    }

    // What a kill at any moment leaves: the record as far as the last batch, written at most once a second.
    void writesAheadAsTheDocumentGrows()
    {
        openRun();
        m_document->write(Report::Verbose, ReportLine{QStringLiteral("reply 1002")});
        m_document->write(Report::Terse, ReportLine{QStringLiteral("result 1002")});
        m_document->addVerdict(verdict(0, 1002, true));
        // One full batch interval passes here, so the writes that follow fall into the next batch.
        m_pump->advance(RunJournal::BatchIntervalMs);
        m_document->write(Report::Verbose, ReportLine{QStringLiteral("reply 1003"), Ink::Red, Ink::Black});
        m_document->write(Report::Terse, ReportLine{QStringLiteral("result 1003 Fail**"), Ink::Red, Ink::Black});
        m_document->addVerdict(verdict(0, 1003, false));
        // These snapshots are what the spool must hold after a kill: the 1003 lines and verdict
        // are in, and the 1004 writes below are not.
        const QByteArray verboseAtBatch = m_document->reportText(Report::Verbose);
        const QByteArray terseAtBatch = m_document->reportText(Report::Terse);
        // Less than a second later: kept in memory only.
        m_pump->advance(RunJournal::BatchIntervalMs - 1);
        m_document->write(Report::Terse, ReportLine{QStringLiteral("result 1004")});
        m_document->addVerdict(verdict(0, 1004, true));
        // The run has not finished, so its spool entry is still open, just as a kill would leave
        // it.
        QVERIFY(m_journal->isRecording());

        // A second spool on the same file stands in for a restart after the kill; its one open
        // entry is the unfinished run.
        HistorySpool spool(historySpoolFile(folder()));
        QCOMPARE(spool.openCount(), 1);
        // closeInterrupted turns the open entry into a closed Interrupted record, which oldest can
        // then return.
        const std::optional<QStringList> closed = spool.closeInterrupted();
        QVERIFY2(closed, qPrintable(spool.lastError()));
        const QList<HistorySpool::Entry> entries = spool.oldest(10);
        QCOMPARE(entries.size(), 1);
        const RunRecord &record = entries.constFirst().record;
        QCOMPARE(record.outcome, RunOutcome::Interrupted);
        QCOMPARE(record.serialNumber, QStringLiteral("SN-4711"));
        QCOMPARE(record.verboseReport, verboseAtBatch);
        QCOMPARE(record.terseReport, terseAtBatch);
        // Only 1002 and 1003 are present; the 1004 verdict was never written.
        QCOMPARE(record.checks.size(), 2);
        QCOMPARE(record.checks.at(1).command, 1003);
        QVERIFY(!record.checks.at(1).passed);
    }

    void sealsTheFinishedRecordIntoTheDocument()
    {
        // The key is set before the run opens, so finish can seal the record.
        const BenchKey::Opened opened = BenchKey::open(folder());
        QVERIFY2(opened.key, qPrintable(opened.error));
        m_journal->setSealKey(opened.key);
        QStringList kept;
        connect(m_journal.get(), &RunJournal::kept, this, [&](const QString &runId) { kept << runId; });
        QStringList codes;
        connect(m_document.get(), &RunDocument::verificationCodeChanged, this,
                [&](const QString &code) { codes << code; });

        openRun();
        // There is no verification code until the run is finished and sealed.
        QCOMPARE(m_document->verificationCode(), QString());
        m_document->write(Report::Terse, ReportLine{QStringLiteral("result 1002 Fail**"), Ink::Red, Ink::Black});
        m_document->addVerdict(verdict(0, 1002, false));
        m_document->countFailure();
        // The end starts from the document's own RunEnd; then failures, end time and checks are
        // set to the values the record must carry.
        RunEnd end = m_document->end();
        end.failures = 1;
        end.endedAt = startMoment().addSecs(30);
        end.checks = m_document->checks();
        m_document->write(Report::Terse, ReportLine{QStringLiteral("Test Completed, Errors = 1")});
        // finish stops recording, closes the spool entry (openCount drops to 0), emits kept once
        // with the run id, and puts the verification code on the document.
        m_document->finish(end);

        QVERIFY(!m_journal->isRecording());
        HistorySpool spool(historySpoolFile(folder()));
        QCOMPARE(spool.openCount(), 0);
        const QList<HistorySpool::Entry> entries = spool.oldest(10);
        QCOMPARE(entries.size(), 1);
        const RunRecord &record = entries.constFirst().record;
        QCOMPARE(kept, QStringList{record.runId});
        QCOMPARE(record.outcome, RunOutcome::Failed);
        QCOMPARE(record.failures, 1);
        QVERIFY(record.memoryKey);
        QCOMPARE(record.verboseReport, m_document->reportText(Report::Verbose));
        QCOMPARE(record.terseReport, m_document->reportText(Report::Terse));
        // The seal is checked with the public half of the same bench key that signed it.
        QCOMPARE(checkSeal(record, opened.key->publicKey()), SealState::Holds);
        QVERIFY(!verificationCode(record).isEmpty());
        QCOMPARE(m_document->verificationCode(), verificationCode(record));
        // Only the last emitted code is compared; any earlier emissions are ignored.
        QCOMPARE(codes.constLast(), verificationCode(record));
    }

private:
    // Folder path with a trailing slash, the form handed to RunJournal, BenchKey::open and
    // historySpoolFile.
    QString folder() const { return m_folder->path() + QLatin1Char('/'); }

    // A run whose headers are written, as the run opens it.
    void openRun()
    {
        // The order here is plan, report headers, then open with the start data.
        RunPlan plan;
        plan.laps = 1;
        plan.checks = {PlannedCheck{2, 1002}, PlannedCheck{3, 1003}, PlannedCheck{4, 1004}};
        plan.memoryKeyOption = true;
        m_document->start(plan);
        RunHeader header;
        header.model = QStringLiteral("CMU2212-LV");
        header.serialNumber = QStringLiteral("SN-4711");
        // Both reports get the same header and serial line, so each one starts with the same text.
        for (Report report : {Report::Verbose, Report::Terse}) {
            m_document->startReport(report, header);
            m_document->write(report, ReportLine{QStringLiteral("Serial Number: SN-4711")});
        }
        // A RunEnd holds the start data that open takes.
        RunEnd start;
        start.laps = 1;
        start.selectedCommands = {1002, 1003, 1004};
        start.testerSerial = QStringLiteral("5000-10234");
        start.startedAt = startMoment();
        m_document->open(start);
    }

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<VirtualEventPump> m_pump;
    std::unique_ptr<ScopedEventPump> m_scopedPump;
    std::unique_ptr<RunDocument> m_document;
    std::unique_ptr<RunJournal> m_journal;
};

// Runs without a window, on QCoreApplication.
QTEST_GUILESS_MAIN(TestRunJournal)
#include "tst_runjournal.moc"

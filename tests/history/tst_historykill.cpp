// A run's record survives the program being killed at any moment: a child process runs a whole run in the real
// window against the simulated tester and is killed (SIGKILL) at a chosen point of the run or in the middle of a
// chosen write to the program folder; the program started again on that folder has the run in its history
// exactly once, finished or "interrupted".
#include "app/terminationclose.h"
#include "app/tformmain.h"
#include "history/store/historyspool.h"
#include "history/store/historystore.h"
#include "testrun/document/rundocument.h"
#include "tests/testrun/runfixture.h"
#include "tests/ui/controlfinder.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {
const char *const FolderVariable = "VEKO_KILL_FOLDER";
const char *const PointVariable = "VEKO_KILL_AT";
const char *const TraceVariable = "VEKO_KILL_TRACE";

// In the child: every write into the program folder is counted and traced, and the chosen one is cut off
// half-way by SIGKILL.
struct WriteWatch
{
    bool active = false;
    char folder[1024] = {};
    long killAt = -1;
    int trace = -1;
    std::atomic<long> count{0};
};
WriteWatch watch;

template <typename Function> Function realFunction(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void traceLine(const char *line)
{
    static const auto realWrite = realFunction<ssize_t (*)(int, const void *, size_t)>("write");
    if (watch.trace >= 0)
        realWrite(watch.trace, line, strlen(line));
}

[[noreturn]] void die(const char *where)
{
    char line[256];
    snprintf(line, sizeof line, "killed %s\n", where);
    traceLine(line);
    kill(getpid(), SIGKILL);
    for (;;)
        pause();
}

template <typename Write> ssize_t watched(int fd, size_t size, Write write)
{
    if (!watch.active || fd == watch.trace)
        return write(size);
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0 || strncmp(path, watch.folder, strlen(watch.folder)) != 0)
        return write(size);
    path[length] = '\0';
    const long ordinal = ++watch.count;
    char line[4200];
    snprintf(line, sizeof line, "write %ld %s\n", ordinal, path + strlen(watch.folder));
    traceLine(line);
    if (ordinal == watch.killAt) {
        write(size / 2);
        die("write");
    }
    return write(size);
}
} // namespace

extern "C" {
ssize_t write(int fd, const void *buffer, size_t size)
{
    static const auto real = realFunction<ssize_t (*)(int, const void *, size_t)>("write");
    return watched(fd, size, [&](size_t n) { return real(fd, buffer, n); });
}

ssize_t pwrite(int fd, const void *buffer, size_t size, off_t offset)
{
    static const auto real = realFunction<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    return watched(fd, size, [&](size_t n) { return real(fd, buffer, n, offset); });
}

ssize_t pwrite64(int fd, const void *buffer, size_t size, off64_t offset)
{
    static const auto real = realFunction<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64");
    return watched(fd, size, [&](size_t n) { return real(fd, buffer, n, offset); });
}
}

namespace {
const QString Serial = QStringLiteral("SN-KILL");
constexpr int Laps = 3;

// The child: one whole failing run of three laps, killed where VEKO_KILL_AT says ("header", "lap", "dialog",
// "write N" or "none"). The trace names every write, every verdict and the dialog, in their order.
int runChild(int argc, char **argv)
{
    const QByteArray folder = qgetenv(FolderVariable);
    const QByteArray point = qgetenv(PointVariable);
    watch.trace = ::open(qgetenv(TraceVariable).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    qstrncpy(watch.folder, folder.constData(), sizeof watch.folder);
    if (point.startsWith("write "))
        watch.killAt = point.mid(6).toLong();
    watch.active = true;

    QApplication app(argc, argv);
    Scenario scenario;
    scenario.failures = {1007};
    RunFixture f(scenario, RunFixture::Tester::InProcess, QString::fromLocal8Bit(folder));
    TFormMain &w = f.window();
    control<QLineEdit>(&w, "EditLaps")->setText(QString::number(Laps));
    f.enterUnit(0, Serial);
    int inSecondLap = 0;
    if (point == "term")
        closeWindowOnTermination(&w);
    QObject::connect(&w.runDocument(), &RunDocument::checkFinished, [&](const CheckResult &r) {
        const QByteArray line = QStringLiteral("verdict %1 %2 %3 %4\n")
                                    .arg(r.lap)
                                    .arg(r.command)
                                    .arg(r.passed ? 1 : 0)
                                    .arg(r.name)
                                    .toUtf8();
        traceLine(line.constData());
        if (point == "lap" && r.lap == 1 && ++inSecondLap == 4)
            die("lap");
        if (point == "term" && r.lap == 1 && ++inSecondLap == 4)
            raise(SIGTERM);
    });
    // Connected after the recording's own handlers: these mark what it has kept.
    QObject::connect(&w.runDocument(), &RunDocument::opened, [] { traceLine("opened\n"); });
    QObject::connect(&w.runDocument(), &RunDocument::finished, [] { traceLine("finished\n"); });
    f.operatorAction = [&] {
        if (point == "header" && !f.commandsAfterIdentification().isEmpty())
            die("header");
    };
    f.dialogs().execAnswer = [&](QDialog *) {
        traceLine("dialog\n");
        if (point == "dialog")
            die("dialog");
        return 1;
    };
    f.runTest();
    traceLine("end\n");
    return 0;
}

struct Trace
{
    QStringList lines;
    bool killed() const { return lines.filter(QRegularExpression("^killed ")).size() == 1; }
    bool ended() const { return lines.contains("end"); }
    // Writes as (ordinal, file), in their order.
    QList<std::pair<int, QString>> writes() const
    {
        QList<std::pair<int, QString>> result;
        for (const QString &line : lines) {
            if (line.startsWith("write "))
                result << std::pair{line.section(' ', 1, 1).toInt(), line.section(' ', 2)};
        }
        return result;
    }
    QList<RecordedCheck> verdicts() const
    {
        QList<RecordedCheck> result;
        for (const QString &line : lines) {
            if (line.startsWith("verdict "))
                result << RecordedCheck{line.section(' ', 1, 1).toInt(), line.section(' ', 2, 2).toInt(),
                                        line.section(' ', 4), line.section(' ', 3, 3) == "1"};
        }
        return result;
    }
    int indexOf(const QString &line) const { return int(lines.indexOf(line)); }
    int indexOfWrite(int ordinal) const
    {
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i).startsWith(QStringLiteral("write %1 ").arg(ordinal)))
                return i;
        }
        return -1;
    }
};

Trace runChildProcess(const QString &folder, const QString &point)
{
    QTemporaryDir traceDir;
    const QString traceFile = traceDir.filePath("trace");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(FolderVariable, folder);
    environment.insert(PointVariable, point);
    environment.insert(TraceVariable, traceFile);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForFinished(60000))
        child.kill();
    child.waitForFinished();
    QFile file(traceFile);
    Trace trace;
    if (file.open(QIODevice::ReadOnly))
        trace.lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    return trace;
}

QList<RunRecord> historyIn(const QString &folder)
{
    HistoryConnection connection;
    connection.sqliteFile = folder + "history.sqlite";
    HistoryStore store(connection);
    QList<RunRecord> records;
    const auto runs = store.search(HistoryFilter());
    for (const RunSummary &run : runs.value_or(QList<RunSummary>())) {
        if (const auto record = store.load(run.runId))
            records << *record;
    }
    return records;
}

// The program started again on the folder, until it has seen to what the killed one left.
QList<RunRecord> afterRestart(const QString &folder)
{
    {
        RunFixture again(Scenario(), RunFixture::Tester::InProcess, folder);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        HistorySpool spool(folder + "history_spool.sqlite");
        if (spool.count() != 0 || spool.openCount() != 0)
            return {};
    }
    return historyIn(folder);
}

QString describe(const QList<RunRecord> &records)
{
    QStringList parts;
    for (const RunRecord &r : records)
        parts << QStringLiteral("%1 %2 (%3 verdicts)").arg(r.serialNumber, outcomeName(r.outcome)).arg(r.checks.size());
    return parts.join(", ");
}
} // namespace

class TestHistoryKill : public QObject
{
    Q_OBJECT

private:
    Trace m_whole; // the run undisturbed

    // The run is in the history once: finished as it ended when the kill came after its end was kept, else
    // "interrupted" with the verdicts it had, which are the first of the run's own.
    void checkKept(const QList<RunRecord> &records, const Trace &trace, bool finished)
    {
        QVERIFY2(records.size() == 1, qPrintable(describe(records)));
        const RunRecord &r = records.first();
        QCOMPARE(r.serialNumber, Serial);
        const QList<RecordedCheck> verdicts = trace.verdicts();
        if (finished) {
            QCOMPARE(outcomeName(r.outcome), outcomeName(RunOutcome::Failed));
            QCOMPARE(r.checks, verdicts);
            QCOMPARE(r.laps, Laps);
            QVERIFY(r.verboseReport.contains("Testing Completed"));
            return;
        }
        QCOMPARE(outcomeName(r.outcome), outcomeName(RunOutcome::Interrupted));
        QVERIFY2(r.checks.size() <= verdicts.size(), qPrintable(describe(records)));
        QCOMPARE(r.checks, verdicts.mid(0, r.checks.size()));
        QCOMPARE(r.laps, r.checks.isEmpty() ? 0 : r.checks.last().lap + 1);
        QCOMPARE(r.failures, int(std::count_if(r.checks.begin(), r.checks.end(),
                                               [](const RecordedCheck &c) { return !c.passed; })));
        // Its reports as far as they were written ahead, from their headers on.
        QVERIFY(r.verboseReport.contains(Serial.toUtf8()));
        QVERIFY(r.terseReport.contains(Serial.toUtf8()));
    }

private slots:
    void initTestCase()
    {
        QTemporaryDir folder;
        m_whole = runChildProcess(folder.path() + '/', "none");
        QVERIFY2(m_whole.ended(), qPrintable(m_whole.lines.join('|')));
        QCOMPARE(m_whole.verdicts().size(), Laps * 21);
        QVERIFY(!m_whole.writes().isEmpty());
        const QList<RunRecord> records = historyIn(folder.path() + '/');
        checkKept(records, m_whole, true);
    }

    void killAtAPointOfTheRun_data()
    {
        QTest::addColumn<QString>("point");
        QTest::addColumn<bool>("finished");
        QTest::newRow("after the header") << "header" << false;
        QTest::newRow("in the middle of a lap") << "lap" << false;
        QTest::newRow("at the power-down question") << "dialog" << true;
    }

    void killAtAPointOfTheRun()
    {
        QFETCH(QString, point);
        QFETCH(bool, finished);
        QTemporaryDir dir;
        const QString folder = dir.path() + '/';
        const Trace trace = runChildProcess(folder, point);
        QVERIFY2(trace.killed(), qPrintable(trace.lines.join('|')));
        checkKept(afterRestart(folder), trace, finished);
        // Started once more, nothing changes: the run is not sent or closed twice.
        checkKept(afterRestart(folder), trace, finished);
    }

    // SIGTERM (a logout, a shutdown) in the middle of a lap ends the run as a close would: recorded as closed,
    // with every verdict it reached.
    void terminationEndsTheRunAsAClose()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + '/';
        const Trace trace = runChildProcess(folder, "term");
        QVERIFY2(trace.ended(), qPrintable(trace.lines.join('|')));
        const QList<RunRecord> records = historyIn(folder);
        QVERIFY2(records.size() == 1, qPrintable(describe(records)));
        QCOMPARE(outcomeName(records.first().outcome), outcomeName(RunOutcome::Closed));
        QCOMPARE(records.first().checks, trace.verdicts());
        QVERIFY(trace.verdicts().size() < Laps * 21);
        QCOMPARE(afterRestart(folder).size(), 1);
    }

    // The first and the last write to each file, and the first to each file once the power-down question
    // was asked: the spool's header, batches and end, the history database's record, the last-report files,
    // the log and the settings.
    void killDuringAWrite_data()
    {
        QTest::addColumn<int>("ordinal");
        QTest::addColumn<QList<int>>("outcomes"); // what the history may hold: -1 nothing, else RunOutcome
        const int opened = m_whole.indexOf("opened");
        const int finished = m_whole.indexOf("finished");
        int lastVerdict = -1;
        for (int i = 0; i < m_whole.lines.size(); ++i) {
            if (m_whole.lines.at(i).startsWith("verdict "))
                lastVerdict = i;
        }
        QMap<QString, QList<int>> byFile;
        QMap<QString, int> afterEnd;
        for (const auto &[ordinal, file] : m_whole.writes()) {
            // The temporary files of one target count as one file.
            const QString name = QString(file).remove(QRegularExpression("(?<=\\.txt)\\.\\w{6}$"));
            byFile[name] << ordinal;
            if (m_whole.indexOfWrite(ordinal) > finished && !afterEnd.contains(name))
                afterEnd[name] = ordinal;
        }
        QSet<int> chosen;
        for (const QList<int> &ordinals : std::as_const(byFile))
            chosen << ordinals.first() << ordinals.at(ordinals.size() / 2) << ordinals.last();
        for (int ordinal : std::as_const(afterEnd))
            chosen << ordinal;
        QList<int> sorted(chosen.begin(), chosen.end());
        std::sort(sorted.begin(), sorted.end());
        const int none = -1;
        const int interrupted = int(RunOutcome::Interrupted);
        const int failed = int(RunOutcome::Failed);
        for (int ordinal : sorted) {
            const int at = m_whole.indexOfWrite(ordinal);
            // Before the run is opened it is not recorded yet; while its end is kept, either is sound.
            const QList<int> outcomes = at < opened        ? QList<int>{none, interrupted}
                                        : at < lastVerdict ? QList<int>{interrupted}
                                        : at < finished    ? QList<int>{interrupted, failed}
                                                           : QList<int>{failed};
            // A file written through an unnamed temporary file shows as "#inode (deleted)".
            const QString file = m_whole.lines.at(at).section(' ', 2);
            QTest::addRow("write %d to %s", ordinal, qPrintable(file.startsWith('#') ? "a new file" : file))
                << ordinal << outcomes;
        }
    }

    void killDuringAWrite()
    {
        QFETCH(int, ordinal);
        QFETCH(QList<int>, outcomes);
        QTemporaryDir dir;
        const QString folder = dir.path() + '/';
        const Trace trace = runChildProcess(folder, QStringLiteral("write %1").arg(ordinal));
        QVERIFY2(trace.killed(), qPrintable(trace.lines.join('|')));
        const QList<RunRecord> records = afterRestart(folder);
        if (records.isEmpty()) {
            QVERIFY2(outcomes.contains(-1), "the run is missing from the history");
            return;
        }
        QVERIFY2(outcomes.contains(int(records.first().outcome)), qPrintable(describe(records)));
        checkKept(records, trace, records.first().outcome != RunOutcome::Interrupted);
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(FolderVariable))
        return runChild(argc, argv);
    QApplication app(argc, argv);
    TestHistoryKill test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_historykill.moc"

// Seals at shop scale: the time sealing adds to the end of a 999-lap run whose reports were hashed as they
// grew, and `verify` of 100,000 sealed records of 22 checks x 10 laps on SQLite beside its floor, measured in
// the same run: the SHA-256 of the same bytes and the Ed25519 checks of the same signatures by libcrypto alone,
// nothing read or built.
#include "bench/tablerow.h"
#include "history/seal/benchkey.h"
#include "history/seal/checksdigest.h"
#include "history/seal/historyverify.h"
#include "history/seal/recordseal.h"
#include "history/seal/reportdigest.h"
#include "history/seal/sealcrypto.h"
#include "history/store/historyspool.h"
#include "history/store/historystore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {
constexpr int Repeats = 15;
constexpr int ChecksPerRun = 220;
// verify and its floor, one after the other, this many times.
constexpr int Turns = 3;

double medianMs(const std::function<void(int)> &work)
{
    QList<double> times;
    for (int i = 0; i < Repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        work(i);
        times << timer.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(Repeats / 2);
}

double cpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The reports are followed as the window follows them while the run goes: here at each lap's start, so that
// the last lap's lines are left for the run's end; each verdict as it comes.
RunRecord longRun(ReportDigest &verbose, ReportDigest &terse, ChecksDigest &checks)
{
    RunRecord r;
    r.runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.benchHost = QStringLiteral("bench-9");
    r.benchFolder = QStringLiteral("/opt/veko/");
    r.programVersion = QStringLiteral("v1.4");
    r.startedAt = QDateTime::currentDateTimeUtc();
    r.endedAt = r.startedAt.addSecs(3600);
    r.model = QStringLiteral("CMU2212-LV");
    r.serialNumber = QStringLiteral("LV-999LAPS");
    r.laps = 999;
    for (int lap = 0; lap < 999; ++lap) {
        verbose.follow(r.verboseReport);
        terse.follow(r.terseReport);
        for (int check = 0; check < 22; ++check) {
            r.checks << RecordedCheck{lap, 1002 + check, QStringLiteral("Check %1").arg(check), true};
            checks.follow(r.checks.last());
            for (int line = 0; line < 3; ++line)
                r.verboseReport +=
                    QStringLiteral("  Check %1 reply line %2 .......... Pass\r\n").arg(check).arg(line).toUtf8();
            r.terseReport += QStringLiteral("Check %1 ........................ Pass\r\n").arg(check).toUtf8();
        }
    }
    return r;
}

bool exec(QSqlDatabase &db, const QString &statement)
{
    QSqlQuery query(db);
    if (query.exec(statement))
        return true;
    std::fprintf(stderr, "%s\n%s\n", qPrintable(query.lastError().text()), qPrintable(statement.left(200)));
    return false;
}

// The runs and their verdicts written by SQLite itself, marked sealed by `fingerprint` so that the sealing
// pass reads them back as verify will.
bool fill(QSqlDatabase &db, int runs, const QString &fingerprint)
{
    const QString numbers = QStringLiteral("(WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE "
                                           "i < %1) SELECT i FROM s) AS n")
                                .arg(runs - 1);
    const QString checks = QStringLiteral("(WITH RECURSIVE s(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM s WHERE "
                                          "k < %1) SELECT k FROM s) AS c")
                               .arg(ChecksPerRun - 1);
    const QString runId = QStringLiteral("printf('run-%06d', i)");
    return exec(db, QStringLiteral("PRAGMA cache_size = -262144")) && exec(db, QStringLiteral("BEGIN")) &&
           exec(db, QStringLiteral(
                        "INSERT INTO runs (run_id, bench_host, bench_folder, program_version, tester_serial, "
                        "tester_firmware, started_at, ended_at, model, manufacturer, serial_number, serial_key, "
                        "agency, location, tested_by, notes1, notes2, test_type, selected_checks, laps, memory_key, "
                        "failures, outcome, verbose_report, terse_report, seal_bench, seal_position, seal_previous, "
                        "seal_hash, seal_signature) SELECT %1, 'bench-1', '/opt/veko/', 'v1.4', '5000-1', 'V2.14', "
                        "strftime('%Y-%m-%dT%H:%M:%S.000Z', '2024-01-01', '+' || (i * 10) || ' minutes'), "
                        "strftime('%Y-%m-%dT%H:%M:%S.000Z', '2024-01-01', '+' || (i * 10 + 9) || ' minutes'), "
                        "'CMU2212-LV', 'Maker', printf('LV-%06d', i % 20000), printf('LV-%06d', i % 20000), "
                        "'Agency ' || (i % 50), 'L', 'T', '', '', 'Certification', '1002', 10, 0, i % 3, "
                        "CASE WHEN i % 3 = 0 THEN 'passed' ELSE 'failed' END, printf('%.1024c', 'x'), "
                        "printf('%.512c', 'y'), '%2', i + 1, '', '00', '' FROM %3")
                        .arg(runId, fingerprint, numbers)) &&
           exec(db, QStringLiteral("INSERT INTO run_checks (run_id, seq, lap, command, name, passed) SELECT %1, k, "
                                   "k / 22, 1002 + k % 22, 'Check ' || (k % 22), CASE WHEN k = 7 THEN 0 ELSE 1 END "
                                   "FROM %2, %3 ORDER BY 1, 2")
                        .arg(runId, numbers, checks)) &&
           exec(db, QStringLiteral("COMMIT"));
}

struct Seal
{
    QString runId;
    qint64 position;
    QByteArray previous;
    QByteArray hash;
    QByteArray signature;
};

// Every record sealed as its bench would have, chained in the order the store hands them over.
bool sealAll(HistoryStore &store, const QString &file, const BenchKey &key)
{
    QList<Seal> seals;
    QByteArray previous;
    store.forEachSealed([&](const RunRecord &stored) {
        RunRecord record = stored;
        sealRecord(record, key, seals.size() + 1, previous);
        seals << Seal{record.runId, record.seal.position, previous, record.seal.hash, record.seal.signature};
        previous = record.seal.hash;
        return true;
    });
    store.close();
    const QString name = QStringLiteral("seal");
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        done = db.open() && exec(db, QStringLiteral("BEGIN"));
        QSqlQuery update(db);
        update.prepare(QStringLiteral("UPDATE runs SET seal_position = ?, seal_previous = ?, seal_hash = ?, "
                                      "seal_signature = ? WHERE run_id = ?"));
        for (const Seal &seal : seals) {
            if (!done)
                break;
            update.bindValue(0, seal.position);
            update.bindValue(1, QString::fromLatin1(seal.previous.toHex()));
            update.bindValue(2, QString::fromLatin1(seal.hash.toHex()));
            update.bindValue(3, QString::fromLatin1(seal.signature.toBase64()));
            update.bindValue(4, seal.runId);
            done = update.exec();
        }
        done = done && exec(db, QStringLiteral("COMMIT"));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return done && seals.size() > 0;
}

struct Floor
{
    double wallS = 0;
    double cpuS = 0;
    qint64 bytes = 0;
    bool held = true;
};

// What verify cannot do without: each record's bytes hashed and its signature checked, with libcrypto's own
// calls and one key made ready once. The bytes are made outside the timed part.
Floor floor(HistoryStore &store, const QByteArray &publicKey)
{
    Floor floor;
    EVP_PKEY *key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                reinterpret_cast<const unsigned char *>(publicKey.constData()), 32);
    store.forEachSealed([&](const RunRecord &record) {
        const QByteArray prefix = record.seal.previous.toHex() + '\n';
        const QByteArray canonical = canonicalRecord(record);
        const QByteArray checks = canonicalChecks(record.checks);
        floor.bytes +=
            checks.size() + record.verboseReport.size() + record.terseReport.size() + prefix.size() + canonical.size();
        QElapsedTimer timer;
        const double cpu = cpuSeconds();
        timer.start();
        unsigned char digest[32];
        unsigned int size = 0;
        EVP_MD_CTX *hash = EVP_MD_CTX_new();
        // The digests of the verdicts and of each report, then the form that holds them.
        for (const QByteArray *part : {&checks, &record.verboseReport, &record.terseReport}) {
            EVP_DigestInit_ex(hash, EVP_sha256(), nullptr);
            EVP_DigestUpdate(hash, part->constData(), size_t(part->size()));
            EVP_DigestFinal_ex(hash, digest, &size);
        }
        EVP_DigestInit_ex(hash, EVP_sha256(), nullptr);
        EVP_DigestUpdate(hash, prefix.constData(), size_t(prefix.size()));
        EVP_DigestUpdate(hash, canonical.constData(), size_t(canonical.size()));
        EVP_DigestFinal_ex(hash, digest, &size);
        EVP_MD_CTX_free(hash);
        EVP_MD_CTX *check = EVP_MD_CTX_new();
        const bool ok =
            EVP_DigestVerifyInit(check, nullptr, nullptr, nullptr, key) == 1 &&
            EVP_DigestVerify(check, reinterpret_cast<const unsigned char *>(record.seal.signature.constData()), 64,
                             digest, 32) == 1;
        EVP_MD_CTX_free(check);
        floor.wallS += timer.nsecsElapsed() / 1e9;
        floor.cpuS += cpuSeconds() - cpu;
        floor.held = floor.held && ok;
        return true;
    });
    EVP_PKEY_free(key);
    return floor;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    using namespace BenchTable;
    const int runs = qEnvironmentVariableIsSet("VEKO_BENCH_SEAL_RUNS")
                         ? qEnvironmentVariableIntValue("VEKO_BENCH_SEAL_RUNS")
                         : 100000;
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const std::shared_ptr<const BenchKey> key = BenchKey::open(folder).key;
    if (!key)
        return 1;

    // The end of a 999-lap run: the record finished in the spool, without and with its seal.
    ReportDigest verboseDigest;
    ReportDigest terseDigest;
    ChecksDigest checksDigest;
    const RunRecord run = longRun(verboseDigest, terseDigest, checksDigest);
    // What the window does at the run's end: the digests of the reports and verdicts as they ended.
    const auto ended = [&] {
        RunRecord record = run;
        record.verboseDigest = verboseDigest.digestOf(record.verboseReport);
        record.terseDigest = terseDigest.digestOf(record.terseReport);
        record.checksDigest = checksDigest.digestOf(record.checks);
        return record;
    };
    HistorySpool plain(folder + QStringLiteral("plain_spool.sqlite"));
    HistorySpool sealing(folder + QStringLiteral("sealing_spool.sqlite"));
    sealing.setSealKey(key);
    const auto finishMs = [&](HistorySpool &spool) {
        return medianMs([&](int) {
            RunRecord record = ended();
            record.runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
            spool.finishRun(record);
        });
    };
    const double withoutMs = finishMs(plain);
    const double withMs = finishMs(sealing);
    const double sealCpu = cpuSeconds();
    const double sealMs = medianMs([&](int i) {
        RunRecord record = ended();
        sealRecord(record, *key, i + 1, QByteArray());
    });
    // The machine is shared: the CPU time tells the seal's own cost apart from waiting for a core.
    const double sealCpuMs = (cpuSeconds() - sealCpu) * 1000 / Repeats;
    // The same seal with the reports and verdicts hashed whole at the end, as when nothing followed them.
    const double wholeCpu = cpuSeconds();
    const double wholeMs = medianMs([&](int i) {
        RunRecord record = run;
        sealRecord(record, *key, i + 1, QByteArray());
    });
    const double wholeCpuMs = (cpuSeconds() - wholeCpu) * 1000 / Repeats;
    std::printf("999-lap run (%lld bytes of reports, %lld of verdicts): seal %.2f ms (%.2f ms CPU on "
                "average), %.2f ms (%.2f ms CPU) with the reports and verdicts hashed at the end; end of run %.2f ms "
                "without, %.2f ms with the seal\n",
                static_cast<long long>(run.verboseReport.size() + run.terseReport.size()),
                static_cast<long long>(canonicalChecks(run.checks).size()), sealMs, sealCpuMs, wholeMs, wholeCpuMs,
                withoutMs, withMs);
    row("seal of a 999-lap run's record (median)", figure(sealMs, "ms"), "the run's end in the spool without a seal",
        figure(withoutMs, "ms"), ratio(sealMs, withoutMs), "under 5 ms", sealMs < 5);

    // verify over a whole history.
    HistoryConnection connection;
    connection.sqliteFile = folder + QStringLiteral("history.sqlite");
    HistoryStore store(connection);
    if (!store.open() || !store.registerBench({key->fingerprint(), key->publicKey(), QDateTime::currentDateTimeUtc(),
                                               QStringLiteral("bench")}))
        return 1;
    store.close();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(connection.sqliteFile);
        const bool filled = db.open() && fill(db, runs, key->fingerprint());
        db.close();
        if (!filled)
            return 1;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    if (!sealAll(store, connection.sqliteFile, *key))
        return 1;
    // Both read a warm file: the floor's pass reads it first. The two take turns, so that a load the shared
    // machine takes on or sheds during the run falls on both alike; each figure is the sum of its turns.
    Floor least;
    double oursS = 0;
    double oursCpuS = 0;
    bool held = true;
    for (int turn = 0; turn < Turns; ++turn) {
        const Floor once = floor(store, key->publicKey());
        store.close();
        least.wallS += once.wallS;
        least.cpuS += once.cpuS;
        least.bytes = once.bytes;
        least.held = least.held && once.held;
        QElapsedTimer timer;
        const double cpu = cpuSeconds();
        timer.start();
        const HistoryVerdict verdict = verifyHistory(store, VerifyScope());
        const double wallS = timer.nsecsElapsed() / 1e9;
        const double cpuS = cpuSeconds() - cpu;
        oursS += wallS;
        oursCpuS += cpuS;
        std::printf("turn %d: verify %.2f s wall, %.2f s CPU; floor %.2f s wall, %.2f s CPU\n", turn + 1, wallS, cpuS,
                    once.wallS, once.cpuS);
        if (!verdict.holds() || verdict.benches.size() != 1 || verdict.benches.first().held != runs) {
            std::fprintf(stderr, "%s", qPrintable(verdict.text().left(2000)));
            held = false;
        }
    }
    std::printf("verify of %d records x %d turns (%lld bytes hashed a turn): %.2f s wall, %.2f s CPU; floor %.2f s "
                "wall, %.2f s CPU; %s\n",
                runs, Turns, static_cast<long long>(least.bytes), oursS, oursCpuS, least.wallS, least.cpuS,
                held && least.held ? "every record held" : "NOT every record held");
    if (!held || !least.held)
        return 1;
    const std::string measure = "verify of " + std::to_string(runs) + " sealed records (220 verdicts each), SQLite, " +
                                std::to_string(Turns) + " turns";
    row(measure + ", wall", figure(oursS, "s"), "floor: SHA-256 and Ed25519 checks of the same bytes, libcrypto alone",
        figure(least.wallS, "s"), ratio(oursS, least.wallS), "at most 1.3x the floor", oursS <= 1.3 * least.wallS);
    row(measure + ", CPU", figure(oursCpuS, "s"), "the same floor, CPU", figure(least.cpuS, "s"),
        ratio(oursCpuS, least.cpuS));
    return 0;
}

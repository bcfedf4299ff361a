/*
 * Checks the seals and hash chains of the history's sealed runs, bench by bench, and turns the
 * outcome into a verdict and its text. verifyHistory reads the registered benches and every seal,
 * follows each bench's chain over all of its records, and narrows what it reports to the scope's
 * bench or run. Signatures are checked on a second thread while the store reads the records to
 * check. sealStates gives the seal state of chosen runs, and verifyRecord judges one record alone
 * against the public key it carries.
 */
#include "historyverify.h"

#include "historystore.h"
#include "recordhandoff.h"
#include "sealchain.h"
#include "sealcrypto.h"

#include <QHash>
#include <QTextStream>

#include <algorithm>
#include <map>
#include <memory>

namespace {
// The lists are filled in hash order; sorting makes the report come out the same each time.
void sortAll(BenchVerdict &verdict)
{
    for (QStringList *list : {&verdict.altered, &verdict.badSignature, &verdict.missingBefore, &verdict.outOfOrder})
        list->sort();
}

void tally(BenchVerdict &verdict, const QString &runId, SealState state)
{
    // States other than these two add to no list.
    if (state == SealState::Altered)
        verdict.altered << runId;
    else if (state == SealState::BadSignature)
        verdict.badSignature << runId;
}

// The bench a --bench argument names: its whole fingerprint, or a beginning of it no other bench shares.
QString matchBench(const QStringList &fingerprints, const QString &wanted)
{
    // Fewer than eight characters match nothing. Example: with benches ab12cd34… and ab12ff00…,
    // "AB12CD34" names the first, "ab12" is too short, and a prefix both of them share names
    // neither.
    const QString lower = wanted.trimmed().toLower();
    if (lower.size() < 8)
        return QString();
    QStringList matches;
    for (const QString &fingerprint : fingerprints) {
        if (fingerprint.startsWith(lower))
            matches << fingerprint;
    }
    return matches.size() == 1 ? matches.first() : QString();
}
} // namespace

bool HistoryVerdict::holds() const
{
    // A verdict with an error never holds, even when it lists no bench.
    return error.isEmpty() &&
           std::all_of(benches.cbegin(), benches.cend(), [](const BenchVerdict &bench) { return bench.holds(); });
}

QString HistoryVerdict::text() const
{
    QString text;
    QTextStream out(&text);
    if (!error.isEmpty())
        out << error << '\n';
    for (const BenchVerdict &bench : benches) {
        out << "Bench " << bench.fingerprint << ": " << bench.held << " of " << bench.records << " record(s) hold"
            << '\n';
        if (!bench.registered)
            out << "  the history holds no public key of this bench\n";
        if (!bench.keyMatches)
            out << "  the public key the history holds for this bench is not the one its fingerprint names\n";
        for (const auto &[name, list] :
             {std::pair{"altered", &bench.altered}, std::pair{"bad signature", &bench.badSignature},
              std::pair{"missing before", &bench.missingBefore}, std::pair{"out of order", &bench.outOfOrder}}) {
            for (const QString &runId : *list)
                out << "  " << name << ": " << runId << '\n';
        }
    }
    if (!unsealed.isEmpty())
        out << unsealed.size() << " record(s) carry no seal (recorded before this history's benches sealed them)"
            << '\n';
    if (error.isEmpty())
        out << (holds() ? "Every seal and every chain holds." : "NOT every seal and chain holds.") << '\n';
    out.flush();
    return text;
}

HistoryVerdict verifyHistory(HistoryStore &store, const VerifyScope &scope)
{
    HistoryVerdict verdict;
    const std::optional<QList<BenchRecord>> benches = store.benches();
    // Seals are read only when the benches could be; a failure in either leaves seals empty, and
    // the store's last error is reported.
    const std::optional<QList<RunRecord>> seals = benches ? store.seals() : std::nullopt;
    if (!seals) {
        verdict.error = QStringLiteral("The history cannot be read: ") + store.lastError();
        return verdict;
    }
    // The chains are followed on every record of a bench, whatever the scope: a record's place depends on
    // its neighbours.
    QHash<QString, QList<ChainLink>> links;
    QHash<QString, QString> benchOfRun;
    QStringList fingerprints;
    for (const BenchRecord &bench : *benches)
        fingerprints << bench.fingerprint;
    for (const RunRecord &record : *seals) {
        if (!record.seal.isSealed()) {
            // An unsealed run is counted only when it is within scope, and it joins no chain.
            if (scope.runId.isEmpty() || scope.runId == record.runId)
                verdict.unsealed << record.runId;
            continue;
        }
        links[record.seal.bench] << ChainLink{record.runId, record.seal.position, record.seal.previous,
                                              record.seal.hash};
        benchOfRun.insert(record.runId, record.seal.bench);
        if (!fingerprints.contains(record.seal.bench))
            fingerprints << record.seal.bench;
    }
    QString onlyBench;
    if (!scope.bench.isEmpty()) {
        onlyBench = matchBench(fingerprints, scope.bench);
        if (onlyBench.isEmpty()) {
            verdict.error = QStringLiteral("No bench of this history has the fingerprint %1").arg(scope.bench);
            return verdict;
        }
    }
    if (!scope.runId.isEmpty()) {
        if (!benchOfRun.contains(scope.runId) && !verdict.unsealed.contains(scope.runId)) {
            verdict.error = QStringLiteral("No run %1 in this history").arg(scope.runId);
            return verdict;
        }
        // A run id wins over a bench argument: only its own bench is checked. An unsealed run
        // yields an empty bench, so no bench is filtered out, no signature is checked, and every
        // bench is then dropped for having no records, which leaves only the unsealed run.
        onlyBench = benchOfRun.value(scope.runId);
    }
    const auto inScope = [&](const QString &runId) { return scope.runId.isEmpty() || runId == scope.runId; };

    QHash<QString, BenchVerdict> byBench;
    std::map<QString, std::unique_ptr<PublicKey>> keys;
    // Stands in for a bench with no registered key, so its records still go through checkSeal.
    const PublicKey noKey{QByteArray()};
    for (const QString &fingerprint : fingerprints) {
        if (!onlyBench.isEmpty() && fingerprint != onlyBench)
            continue;
        BenchVerdict bench;
        bench.fingerprint = fingerprint;
        const auto registered = std::find_if(benches->cbegin(), benches->cend(), [&](const BenchRecord &b) {
            return b.fingerprint == fingerprint;
        });
        bench.registered = registered != benches->cend();
        if (bench.registered) {
            keys[fingerprint] = std::make_unique<PublicKey>(registered->publicKey);
            bench.keyMatches = keyFingerprint(registered->publicKey) == fingerprint;
            bench.note = registered->note;
        }
        // Faults are found over the bench's whole chain and then kept only for runs in scope.
        const QHash<QString, ChainFault> faults = chainFaults(links.value(fingerprint));
        for (auto fault = faults.cbegin(); fault != faults.cend(); ++fault) {
            if (!inScope(fault.key()))
                continue;
            (fault.value() == ChainFault::MissingBefore ? bench.missingBefore : bench.outOfOrder) << fault.key();
        }
        byBench.insert(fingerprint, bench);
    }
    // Skipped when the scoped run is unsealed, since it has no seal to check.
    if (scope.runId.isEmpty() || benchOfRun.contains(scope.runId)) {
        // The signatures are checked on a second thread while the next records are read. A record handed again
        // replaces what was found of it before.
        QHash<QString, std::pair<QString, SealState>> states;
        // states is read only after finish(). Records of benches that the scope left out of
        // byBench are ignored.
        RecordHandoff checker([&](const SealedRecord &sealed) {
            const RecordSeal &seal = sealed.record.seal;
            if (!byBench.contains(seal.bench))
                return;
            const auto key = keys.find(seal.bench);
            states.insert(sealed.record.runId,
                          {seal.bench, checkSeal(sealed, key != keys.end() ? *key->second : noKey)});
        });
        const bool read = store.forEachSealedToCheck(
            [&](SealedRecord &&sealed) {
                checker.give(std::move(sealed));
                return true;
            },
            scope.runId, onlyBench);
        checker.finish();
        // A failed read discards everything, including signatures already checked.
        if (!read) {
            verdict.error = QStringLiteral("The history cannot be read: ") + store.lastError();
            return verdict;
        }
        for (auto found = states.cbegin(); found != states.cend(); ++found) {
            const QString &runId = found.key();
            const auto &[fingerprint, state] = found.value();
            BenchVerdict &bench = byBench[fingerprint];
            ++bench.records;
            tally(bench, runId, state);
            // Example: a registered bench whose key matches has five records, one altered and one
            // missing before; it counts records 5 and held 3.
            if (state == SealState::Holds && !bench.missingBefore.contains(runId) &&
                !bench.outOfOrder.contains(runId) && bench.registered && bench.keyMatches)
                ++bench.held;
        }
    }
    for (const QString &fingerprint : fingerprints) {
        if (!byBench.contains(fingerprint))
            continue;
        BenchVerdict bench = byBench.value(fingerprint);
        // When a run is named, benches with no checked record are left out.
        if (bench.records == 0 && !scope.runId.isEmpty())
            continue;
        sortAll(bench);
        verdict.benches << bench;
    }
    return verdict;
}

std::optional<QHash<QString, SealState>> sealStates(HistoryStore &store, const QStringList &runIds)
{
    const std::optional<QList<BenchRecord>> benches = store.benches();
    if (!benches)
        return std::nullopt;
    QHash<QString, QByteArray> keys;
    for (const BenchRecord &bench : *benches) {
        // A key that is not the one its fingerprint names holds no record.
        if (keyFingerprint(bench.publicKey) == bench.fingerprint)
            keys.insert(bench.fingerprint, bench.publicKey);
    }
    QHash<QString, SealState> states;
    for (const QString &runId : runIds) {
        // A run stays Unsealed unless the store hands back a sealed record for it. Each run id is
        // a separate read, and any failed read makes the whole answer nullopt.
        states.insert(runId, SealState::Unsealed);
        const bool read = store.forEachSealed(
            [&](const RunRecord &record) {
                // A bench without a usable key is looked up as an empty key.
                states.insert(runId, checkSeal(record, keys.value(record.seal.bench)));
                return true;
            },
            runId);
        if (!read)
            return std::nullopt;
    }
    return states;
}

HistoryVerdict verifyRecord(const RunRecord &record, const QString &pinnedFingerprint)
{
    HistoryVerdict verdict;
    // An unsealed record also gets an error, so the verdict does not hold.
    if (!record.seal.isSealed()) {
        verdict.unsealed << record.runId;
        verdict.error = QStringLiteral("Run %1 carries no seal").arg(record.runId);
        return verdict;
    }
    BenchVerdict bench;
    bench.fingerprint = record.seal.bench;
    bench.records = 1;
    // The key the record carries counts only when its fingerprint is the record's bench and, when
    // a fingerprint is pinned, the pinned one matches once trimmed and lowercased.
    bench.keyMatches = keyFingerprint(record.seal.publicKey) == record.seal.bench &&
                       (pinnedFingerprint.isEmpty() || pinnedFingerprint.trimmed().toLower() == record.seal.bench);
    // A record on its own has no neighbours, so no chain is followed; only its seal and its key
    // are judged.
    const SealState state = checkSeal(record, record.seal.publicKey);
    tally(bench, record.runId, state);
    bench.held = state == SealState::Holds && bench.keyMatches ? 1 : 0;
    verdict.benches << bench;
    return verdict;
}

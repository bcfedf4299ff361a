/*
 * Checks the seals and chains of a history, whether all of it, one run or one bench, and puts the
 * findings into text. verifyHistory reads the registered benches and their keys and gathers each
 * bench's chain links. Sealed records go to RecordChecking for their signatures while they are
 * read, and it then builds one BenchVerdict per bench from the chain faults and the seal states.
 * sealStates checks the listed runs' own seals against registered keys that match their
 * fingerprints. verifyRecord checks one exported record against the key it carries.
 */
#include "historyverify.h"

#include "history/store/historystore.h"
#include "recordchecking.h"
#include "sealchain.h"
#include "sealcrypto.h"

#include <QHash>
#include <QTextStream>

#include <algorithm>
#include <map>
#include <memory>

namespace {
// Sorted so the printed lists depend neither on hash order nor on reading order.
void sortAll(BenchVerdict &verdict)
{
    for (QStringList *list : {&verdict.altered, &verdict.badSignature, &verdict.missingBefore, &verdict.outOfOrder})
        list->sort();
}

// Only Altered and BadSignature are listed; Holds and Unsealed leave the verdict unchanged.
void tally(BenchVerdict &verdict, const QString &runId, SealState state)
{
    if (state == SealState::Altered)
        verdict.altered << runId;
    else if (state == SealState::BadSignature)
        verdict.badSignature << runId;
}

// The bench a --bench argument names: its whole fingerprint, or a beginning of it no other bench shares.
QString matchBench(const QStringList &fingerprints, const QString &wanted)
{
    // The argument is trimmed and lower-cased first; anything shorter than 8 characters matches
    // nothing, e.g. " AbCd123 " becomes "abcd123" and is refused.
    const QString lower = wanted.trimmed().toLower();
    if (lower.size() < 8)
        return QString();
    QStringList matches;
    for (const QString &fingerprint : fingerprints) {
        if (fingerprint.startsWith(lower))
            matches << fingerprint;
    }
    // A beginning shared by two benches counts as no match, so the caller reports it like an
    // unknown one.
    return matches.size() == 1 ? matches.first() : QString();
}

// The benches' chains as their records give them, each in the order its records were read. A record read again
// for a run id replaces the one before.
class Chains
{
public:
    // A run id seen again under the same bench replaces its link in place, keeping its order;
    // under another bench it leaves the old chain and is appended to the new.
    void add(const RunRecord &record)
    {
        const RecordSeal &seal = record.seal;
        ChainLink link{record.runId, seal.position, seal.previous, seal.hash};
        const auto at = m_at.find(record.runId);
        if (at != m_at.end() && at->first == seal.bench) {
            m_links[seal.bench][at->second] = std::move(link);
            return;
        }
        if (at != m_at.end()) {
            const auto [before, place] = *at;
            forget(before, place);
        }
        // m_benches keeps benches in first-seen order, which addBenchesTo passes on to the
        // verdicts.
        if (!m_links.contains(seal.bench))
            m_benches << seal.bench;
        QList<ChainLink> &links = m_links[seal.bench];
        m_at.insert(record.runId, {seal.bench, links.size()});
        links << std::move(link);
    }
    bool holds(const QString &runId) const { return m_at.contains(runId); }
    QString benchOf(const QString &runId) const { return m_at.value(runId).first; }
    // The benches that sealed records and are not yet in `fingerprints`.
    void addBenchesTo(QStringList &fingerprints) const
    {
        for (const QString &bench : m_benches) {
            if (!fingerprints.contains(bench))
                fingerprints << bench;
        }
    }
    QList<ChainLink> links(const QString &bench) const { return m_links.value(bench); }

private:
    // Only when a record read again names another bench than it did.
    void forget(const QString &bench, qsizetype index)
    {
        QList<ChainLink> &links = m_links[bench];
        // Removing shifts every later link down by one, so their stored places are renumbered from
        // the removed index on.
        links.removeAt(index);
        for (qsizetype i = index; i < links.size(); ++i)
            m_at[links.at(i).runId].second = i;
    }

    QStringList m_benches;
    QHash<QString, QList<ChainLink>> m_links;
    QHash<QString, std::pair<QString, qsizetype>> m_at; // run id: its bench and its place in the bench's links
};
} // namespace

// An error fails the verdict even with no bench listed; with no error and no benches it holds.
bool HistoryVerdict::holds() const
{
    return error.isEmpty() &&
           std::all_of(benches.cbegin(), benches.cend(), [](const BenchVerdict &bench) { return bench.holds(); });
}

// The closing line is left out when there is an error, since the checks were not made.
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
    // Each read failure returns the verdict built so far, with the store's last error as its
    // error.
    const auto unreadable = [&] {
        verdict.error = QStringLiteral("The history cannot be read: ") + store.lastError();
        return verdict;
    };
    const std::optional<QList<BenchRecord>> benches = store.benches();
    if (!benches)
        return unreadable();
    QStringList fingerprints;
    std::map<QString, std::unique_ptr<PublicKey>> keys;
    for (const BenchRecord &bench : *benches) {
        fingerprints << bench.fingerprint;
        keys[bench.fingerprint] = std::make_unique<PublicKey>(bench.publicKey);
    }
    // The chains are followed on every record of a bench, whatever the scope: a record's place depends on its
    // neighbours. A whole history's chains come with the records as they are checked; a scope's are read
    // first, from every record.
    const bool whole = scope.runId.isEmpty() && scope.bench.isEmpty();
    Chains chains;
    // Only the unsealed ids are queried here; the chains are filled later, as each sealed record
    // passes through the checking.
    if (whole) {
        const auto unsealed =
            store.rows(QStringLiteral("SELECT run_id FROM runs WHERE seal_hash IS NULL"), QVariantList());
        if (!unsealed)
            return unreadable();
        for (const QVariantList &row : *unsealed)
            verdict.unsealed << row.at(0).toString();
    } else {
        const std::optional<QList<RunRecord>> seals = store.seals();
        if (!seals)
            return unreadable();
        // Unsealed records join no chain; under a run scope only that run is named among them.
        for (const RunRecord &record : *seals) {
            if (record.seal.isSealed())
                chains.add(record);
            else if (scope.runId.isEmpty() || scope.runId == record.runId)
                verdict.unsealed << record.runId;
        }
        // Benches that sealed records but are not registered still get a verdict, which shows them
        // as unregistered.
        chains.addBenchesTo(fingerprints);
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
        if (!chains.holds(scope.runId) && !verdict.unsealed.contains(scope.runId)) {
            verdict.error = QStringLiteral("No run %1 in this history").arg(scope.runId);
            return verdict;
        }
        // The run's bench overrides any bench the scope named. For an unsealed run benchOf is
        // empty, the checking below is skipped, and every bench then has no records and is dropped
        // at the end.
        onlyBench = chains.benchOf(scope.runId);
    }

    // The signatures are checked while the next records are read. A record handed again replaces what was found
    // of it before.
    QHash<QString, std::pair<QString, SealState>> states;
    if (scope.runId.isEmpty() || chains.holds(scope.runId)) {
        const PublicKey noKey{QByteArray()};
        // This runs on two threads at once; it only reads keys and noKey, which nothing changes
        // until finish returns. An unregistered bench's records get noKey.
        RecordChecking checking([&](const SealedRecord &sealed) {
            const auto key = keys.find(sealed.record.seal.bench);
            return checkSeal(sealed, key != keys.end() ? *key->second : noKey);
        });
        const bool read = store.forEachSealedToCheck(
            [&](SealedRecord &&sealed) {
                if (whole)
                    chains.add(sealed.record);
                checking.give(std::move(sealed));
                return true;
            },
            scope.runId, onlyBench);
        // Results come back in the order given, so for a run id given twice the later state is the
        // one inserted last and kept.
        const std::vector<RecordChecking::Checked> checked = checking.finish();
        if (!read)
            return unreadable();
        for (const RecordChecking::Checked &record : checked)
            states.insert(record.runId, {record.bench, record.state});
    }
    // In a whole-history run, benches met only in records are added here, once reading has
    // completed the chains.
    if (whole)
        chains.addBenchesTo(fingerprints);

    // Other runs' links still shape a bench's chain, but under a run scope only that run's faults
    // are listed.
    const auto inScope = [&](const QString &runId) { return scope.runId.isEmpty() || runId == scope.runId; };
    QHash<QString, BenchVerdict> byBench;
    for (const QString &fingerprint : fingerprints) {
        if (!onlyBench.isEmpty() && fingerprint != onlyBench)
            continue;
        BenchVerdict bench;
        bench.fingerprint = fingerprint;
        const auto registered = std::find_if(benches->cbegin(), benches->cend(),
                                             [&](const BenchRecord &b) { return b.fingerprint == fingerprint; });
        bench.registered = registered != benches->cend();
        if (bench.registered) {
            // A registered key whose own fingerprint differs marks the bench as mismatched, and
            // none of its records then count as held.
            bench.keyMatches = keyFingerprint(registered->publicKey) == fingerprint;
            bench.note = registered->note;
        }
        // Faults are worked out over the bench's whole chain, even when the scope is a single run.
        const QHash<QString, ChainFault> faults = chainFaults(chains.links(fingerprint));
        for (auto fault = faults.cbegin(); fault != faults.cend(); ++fault) {
            if (!inScope(fault.key()))
                continue;
            (fault.value() == ChainFault::MissingBefore ? bench.missingBefore : bench.outOfOrder) << fault.key();
        }
        byBench.insert(fingerprint, bench);
    }
    // Each state is counted under the bench its seal names; benches left out by onlyBench are not
    // in byBench and are skipped.
    for (auto found = states.cbegin(); found != states.cend(); ++found) {
        const QString &runId = found.key();
        const auto &[fingerprint, state] = found.value();
        const auto bench = byBench.find(fingerprint);
        if (bench == byBench.end())
            continue;
        ++bench->records;
        tally(*bench, runId, state);
        // Held needs a holding seal, no chain fault and a registered, matching key; e.g. a valid
        // signature that is out of order counts in records but not in held.
        if (state == SealState::Holds && !bench->missingBefore.contains(runId) && !bench->outOfOrder.contains(runId) &&
            bench->registered && bench->keyMatches)
            ++bench->held;
    }
    // Output follows the fingerprints' order: registered benches first, then those met only in
    // records.
    for (const QString &fingerprint : fingerprints) {
        if (!byBench.contains(fingerprint))
            continue;
        BenchVerdict bench = byBench.value(fingerprint);
        // Under a run scope, benches without that run's record are left out.
        if (bench.records == 0 && !scope.runId.isEmpty())
            continue;
        sortAll(bench);
        verdict.benches << bench;
    }
    return verdict;
}

// Only keys whose fingerprint matches are kept; other benches get an empty key from keys.value. A
// run stays Unsealed when forEachSealed gives no record for it, otherwise the last record given
// decides its state.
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
        states.insert(runId, SealState::Unsealed);
        const bool read = store.forEachSealed(
            [&](const RunRecord &record) {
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
    if (!record.seal.isSealed()) {
        verdict.unsealed << record.runId;
        verdict.error = QStringLiteral("Run %1 carries no seal").arg(record.runId);
        return verdict;
    }
    BenchVerdict bench;
    bench.fingerprint = record.seal.bench;
    bench.records = 1;
    // The carried key must hash to the record's bench fingerprint and, when a fingerprint is
    // pinned, equal it after trimming and lower-casing.
    bench.keyMatches = keyFingerprint(record.seal.publicKey) == record.seal.bench &&
                       (pinnedFingerprint.isEmpty() || pinnedFingerprint.trimmed().toLower() == record.seal.bench);
    const SealState state = checkSeal(record, record.seal.publicKey);
    tally(bench, record.runId, state);
    // held is 0 whenever the key does not match, even if the signature holds; registered keeps its
    // default, since no history is consulted.
    bench.held = state == SealState::Holds && bench.keyMatches ? 1 : 0;
    verdict.benches << bench;
    return verdict;
}

#pragma once

#include "history/record/runrecord.h"
#include "recordseal.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class HistoryStore;

// What verify found about one bench's records.
struct BenchVerdict
{
    QString fingerprint;
    bool registered = true; // the history knows the bench's public key
    bool keyMatches = true; // the registered public key is the one its fingerprint names
    QString note;
    int records = 0;
    int held = 0;
    // Run ids.
    QStringList altered;
    QStringList badSignature;
    QStringList missingBefore;
    QStringList outOfOrder;

    bool holds() const
    {
        return registered && keyMatches && altered.isEmpty() && badSignature.isEmpty() && missingBefore.isEmpty() &&
               outOfOrder.isEmpty();
    }
};

struct HistoryVerdict
{
    QList<BenchVerdict> benches;
    QStringList unsealed; // run ids of records from before sealing: named, never counted as broken
    QString error;        // the checks could not be made: the history could not be read, nothing matched

    bool holds() const;
    // As veko5000-history verify prints it.
    QString text() const;
};

// What verify checks: every record, one run, or the records of one bench (its fingerprint or a beginning of
// at least 8 of its digits).
struct VerifyScope
{
    QString runId;
    QString bench;
};

// Checks every signature and every chain in the scope.
HistoryVerdict verifyHistory(HistoryStore &store, const VerifyScope &scope);

// Each listed run's own seal checked against its bench's registered key (the chains are left to verify):
// what the Test History screen shows beside each run. Runs without a seal are Unsealed; nullopt when the
// history cannot be read.
std::optional<QHash<QString, SealState>> sealStates(HistoryStore &store, const QStringList &runIds);

// One record checked on its own (an exported one): its seal against the public key it came with, and whether
// that key is the one `pinnedFingerprint` names when one is given.
HistoryVerdict verifyRecord(const RunRecord &record, const QString &pinnedFingerprint = QString());

#pragma once

#include "history/record/runrecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

class BenchKey;
class CanonicalWriter;
class PublicKey;

// What a seal covers: the record as JSON, UTF-8, no spaces, its keys in code point order, times as UTC ISO
// 8601 with milliseconds, the verdicts and each report as SHA-256 digests (64 lowercase hex digits), worked
// out here from the record. Strings escape only the quote, the backslash and the control characters. The seal
// itself is not part of it.
QByteArray canonicalRecord(const RunRecord &record);

// The verdicts as the form's digest covers them, one JSON array of [lap, command, name, passed] arrays written
// as the form writes strings, and that digest.
QByteArray canonicalChecks(const QList<RecordedCheck> &checks);
QByteArray checksDigest(const QList<RecordedCheck> &checks);

// The SHA-256 of the previous record's hash (64 lowercase hex digits, none for a chain's first), a line feed,
// and the record's canonical form, its reports hashed from their text.
QByteArray sealHash(const RunRecord &record, const QByteArray &previous);

// Seals the record as the `position`th of its bench's chain, after the record whose hash is `previous`. The
// digests the record carries are taken as they are (see RunRecord::verboseDigest).
bool sealRecord(RunRecord &record, const BenchKey &key, qint64 position, const QByteArray &previous);

enum class SealState {
    Unsealed,    // recorded before benches sealed their records
    Holds,       // the record is what the key signed
    Altered,     // the record is not what its hash says
    BadSignature // the hash holds but the bench's key did not sign it
};

// The record's seal checked against the bench's public key (32 raw bytes).
SealState checkSeal(const RunRecord &record, const QByteArray &publicKey);
SealState checkSeal(const RunRecord &record, const PublicKey &publicKey);

// A sealed record as verify reads it. Read straight from SQLite, its verdicts come already written as the
// form's digest covers them, without the array's brackets (`checks`, see CanonicalChecks) and record.checks is
// empty; otherwise `checks` is empty and record.checks holds them.
struct SealedRecord
{
    RunRecord record;
    QByteArray checks;
};
SealState checkSeal(const SealedRecord &sealed, const PublicKey &publicKey);
// Verdicts written one by one as the canonical form writes them, `[lap,command,"name",passed]` joined by
// commas: how verify renders the verdicts it reads without making a RecordedCheck of each.
class CanonicalChecks
{
public:
    CanonicalChecks();
    ~CanonicalChecks();
    CanonicalChecks(const CanonicalChecks &) = delete;
    CanonicalChecks &operator=(const CanonicalChecks &) = delete;

    void add(int lap, int command, QByteArrayView utf8Name, bool passed);
    // What was written since the last call, the list going on.
    QByteArray drain();
    // What was written since the last call; the next verdict starts a list anew.
    QByteArray take();

private:
    static constexpr int Reserve = 8 * 1024;
    std::unique_ptr<CanonicalWriter> m_writer;
    bool m_empty = true;
};

QString sealStateName(SealState state);

// What a certificate prints to find and check its record: the run id, a colon, and the first 16 base32
// characters of the record's hash. Empty for a record without a seal.
QString verificationCode(const RunRecord &record);

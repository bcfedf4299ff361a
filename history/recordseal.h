#pragma once

#include "runrecord.h"

#include <QByteArray>
#include <QString>

class BenchKey;
class PublicKey;

// What a seal covers: the record as JSON, UTF-8, no spaces, its keys in code point order, its verdicts as
// [lap, command, name, passed] arrays, times as UTC ISO 8601 with milliseconds, the reports as their text.
// Strings escape only the quote, the backslash and the control characters. The seal itself is not part of it.
QByteArray canonicalRecord(const RunRecord &record);

// The SHA-256 of the previous record's hash (64 lowercase hex digits, none for a chain's first), a line feed,
// and the record's canonical form.
QByteArray sealHash(const RunRecord &record, const QByteArray &previous);

// Seals the record as the `position`th of its bench's chain, after the record whose hash is `previous`.
bool sealRecord(RunRecord &record, const BenchKey &key, qint64 position, const QByteArray &previous);

enum class SealState {
    Unsealed,     // recorded before benches sealed their records
    Holds,        // the record is what the key signed
    Altered,      // the record is not what its hash says
    BadSignature  // the hash holds but the bench's key did not sign it
};

// The record's seal checked against the bench's public key (32 raw bytes).
SealState checkSeal(const RunRecord &record, const QByteArray &publicKey);
SealState checkSeal(const RunRecord &record, const PublicKey &publicKey);

QString sealStateName(SealState state);

// What a certificate prints to find and check its record: the run id, a colon, and the first 16 base32
// characters of the record's hash. Empty for a record without a seal.
QString verificationCode(const RunRecord &record);

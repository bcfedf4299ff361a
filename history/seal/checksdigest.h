#pragma once

#include "history/record/runrecord.h"

#include <QByteArray>
#include <QList>

#include <memory>

class CanonicalChecks;
class Sha256;

// The SHA-256 of a run's verdicts as the sealed form covers them, kept up to date as the verdicts come, so
// that the seal at the run's end does not write and hash them all again. It keeps the verdicts it followed
// and gives the digest of the verdicts it is handed at the end, whatever they are.
class ChecksDigest
{
public:
    ChecksDigest();
    ~ChecksDigest();
    ChecksDigest(ChecksDigest &&) noexcept;
    ChecksDigest &operator=(ChecksDigest &&) noexcept;

    void follow(const RecordedCheck &check);
    // The 32-byte digest of `checks`, the run's verdicts at its end: the followed ones are taken as hashed when
    // they are these, otherwise all are written and hashed.
    QByteArray digestOf(const QList<RecordedCheck> &checks) const;

private:
    std::unique_ptr<Sha256> m_hash; // the array's opening bracket and every verdict followed
    std::unique_ptr<CanonicalChecks> m_written;
    QList<RecordedCheck> m_followed;
};

/*
 * Hashes each followed verdict's canonical form after an opening bracket; at the end the array is
 * closed only if the verdicts handed in equal those followed, otherwise all of them are hashed
 * afresh.
 */
#include "checksdigest.h"

#include "recordseal.h"
#include "sealcrypto.h"

ChecksDigest::ChecksDigest() : m_hash(std::make_unique<Sha256>()), m_written(std::make_unique<CanonicalChecks>())
{
    m_hash->add("[", 1);
}

ChecksDigest::~ChecksDigest() = default;
ChecksDigest::ChecksDigest(ChecksDigest &&) noexcept = default;
ChecksDigest &ChecksDigest::operator=(ChecksDigest &&) noexcept = default;

void ChecksDigest::follow(const RecordedCheck &check)
{
    m_written->add(check.lap, check.command, check.name.toUtf8(), check.passed);
    // drain keeps the writer's comma state, so each later verdict is still written with its
    // leading comma.
    m_hash->add(m_written->drain());
    m_followed << check;
}

QByteArray ChecksDigest::digestOf(const QList<RecordedCheck> &checks) const
{
    if (checks != m_followed)
        return checksDigest(checks);
    return m_hash->digestWith("]", 1);
}

/*
 * Hashes a growing report incrementally: follow() feeds only the bytes past its kept copy, and
 * digestOf() finishes from that running state when it can.
 */
#include "reportdigest.h"

#include <cstring>

ReportDigest::ReportDigest() : m_hash(std::make_unique<Sha256>()) {}

void ReportDigest::follow(const QByteArray &text)
{
    if (text.size() < m_followed.size()) {
        m_hash = std::make_unique<Sha256>();
        m_followed.clear();
    }
    const qsizetype from = m_followed.size();
    m_hash->add(text.constData() + from, text.size() - from);
    m_followed.append(text.constData() + from, text.size() - from);
}

QByteArray ReportDigest::digestOf(const QByteArray &text) const
{
    const qsizetype followed = m_followed.size();
    // Any mismatch in the followed prefix, such as an edited early line, falls back to hashing the
    // whole text.
    if (text.size() < followed || std::memcmp(text.constData(), m_followed.constData(), size_t(followed)) != 0)
        return sha256(text);
    return m_hash->digestWith(text.constData() + followed, text.size() - followed);
}

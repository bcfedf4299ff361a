#pragma once

#include "sealcrypto.h"

#include <QByteArray>

#include <memory>

// The SHA-256 of a report that grows while its run goes: its new bytes are hashed as they come, so that the
// seal at the run's end hashes only what came last. It keeps its own copy of what it hashed and gives the
// digest of the text it is handed at the end whatever happened to the report on the way.
class ReportDigest
{
public:
    ReportDigest();

    // `text` is the whole report so far; the bytes past those followed before are hashed. A report shorter
    // than what was followed (cleared, started again) is followed anew from its start.
    void follow(const QByteArray &text);
    // The 32-byte SHA-256 of `text`, the report at its end: the followed bytes are taken as hashed when `text`
    // begins with them, otherwise the whole text is hashed.
    QByteArray digestOf(const QByteArray &text) const;

private:
    std::unique_ptr<Sha256> m_hash;
    QByteArray m_followed;
};

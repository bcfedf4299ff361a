/*
 * Wraps OpenSSL's EVP interface for the seal: a streaming SHA-256, Ed25519 checks against a raw
 * 32-byte key, a hex fingerprint and unpadded base32. In Sha256 a failed call latches m_ok false,
 * which skips later updates and leaves digest() empty.
 */
#include "sealcrypto.h"

#include <openssl/evp.h>

#include <memory>

namespace {
struct ContextFree
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};
} // namespace

Sha256::Sha256() : m_context(EVP_MD_CTX_new())
{
    m_ok = m_context && EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr) == 1;
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(m_context);
}

void Sha256::add(const char *data, qsizetype size)
{
    m_ok = m_ok && EVP_DigestUpdate(m_context, data, size_t(size)) == 1;
}

QByteArray Sha256::digest()
{
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int size = 0;
    m_ok = m_ok && EVP_DigestFinal_ex(m_context, reinterpret_cast<unsigned char *>(digest.data()), &size) == 1 &&
           size == 32;
    return m_ok ? digest : QByteArray();
}

QByteArray Sha256::digestWith(const char *data, qsizetype size) const
{
    Sha256 rest;
    // The context is copied, so the copy can finish with the extra bytes while this hash keeps
    // taking more.
    rest.m_ok = m_ok && rest.m_ok && EVP_MD_CTX_copy_ex(rest.m_context, m_context) == 1;
    rest.add(data, size);
    return rest.digest();
}

QByteArray sha256(const QByteArray &first, const QByteArray &second)
{
    Sha256 hash;
    hash.add(first);
    hash.add(second);
    return hash.digest();
}

PublicKey::PublicKey(const QByteArray &raw)
{
    // Any other length leaves m_key null, and verify() then always returns false.
    if (raw.size() == 32)
        m_key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                            reinterpret_cast<const unsigned char *>(raw.constData()), 32);
}

PublicKey::~PublicKey()
{
    EVP_PKEY_free(m_key);
}

bool PublicKey::verify(const QByteArray &message, const QByteArray &signature) const
{
    // Ed25519 signatures are 64 bytes. Ed25519 takes no separate digest, hence the null digest
    // type and the one-shot DigestVerify.
    if (!m_key || signature.size() != 64)
        return false;
    const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, m_key) != 1)
        return false;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()), 64,
                            reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size())) == 1;
}

bool verifyEd25519(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature)
{
    return PublicKey(publicKey).verify(message, signature);
}

QString keyFingerprint(const QByteArray &publicKey)
{
    return QString::fromLatin1(sha256(publicKey).toHex());
}

QString base32(const QByteArray &bytes)
{
    static const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    QString text;
    quint32 buffer = 0;
    int bits = 0;
    for (const char byte : bytes) {
        buffer = (buffer << 8) | quint8(byte);
        bits += 8;
        // Each byte adds 8 bits, and every full 5 bits emit one character. For example, one byte
        // gives one character with 3 bits left over.
        while (bits >= 5) {
            bits -= 5;
            text += QLatin1Char(Alphabet[(buffer >> bits) & 31]);
        }
    }
    // Leftover bits are padded with zeros on the right. The byte 0xFF gives '7' and then '4', its
    // last 3 bits 111 padded to 11100 (28).
    if (bits > 0)
        text += QLatin1Char(Alphabet[(buffer << (5 - bits)) & 31]);
    return text;
}

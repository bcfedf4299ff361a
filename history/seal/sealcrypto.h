#pragma once

#include <QByteArray>
#include <QString>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct evp_md_ctx_st EVP_MD_CTX;

// The few pieces of libcrypto a seal needs: SHA-256, Ed25519 signatures checked against a raw public key,
// and the names a key and a hash are shown by.

// The SHA-256 of `first` followed by `second`.
QByteArray sha256(const QByteArray &first, const QByteArray &second = QByteArray());

// A SHA-256 fed piece by piece: a megabyte record is hashed as it is written, never held whole.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void add(const char *data, qsizetype size);
    void add(const QByteArray &bytes) { add(bytes.constData(), bytes.size()); }
    // The 32-byte digest of everything added, or empty when libcrypto failed on the way.
    QByteArray digest();
    // The digest of everything added followed by `data`, leaving this hash as it was.
    QByteArray digestWith(const char *data, qsizetype size) const;

private:
    EVP_MD_CTX *m_context = nullptr;
    bool m_ok = false;
};

// An Ed25519 public key made ready once for many checks (verify checks thousands of records per key).
class PublicKey
{
public:
    explicit PublicKey(const QByteArray &raw); // 32 bytes
    ~PublicKey();
    PublicKey(const PublicKey &) = delete;
    PublicKey &operator=(const PublicKey &) = delete;

    // True when `signature` is the Ed25519 signature of `message` by this key.
    bool verify(const QByteArray &message, const QByteArray &signature) const;

private:
    EVP_PKEY *m_key = nullptr;
};

// The same for a key used once.
bool verifyEd25519(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature);

// A public key's fingerprint: the SHA-256 of its 32 raw bytes as 64 lowercase hex digits.
QString keyFingerprint(const QByteArray &publicKey);

// RFC 4648 base32 (A-Z, 2-7) without padding.
QString base32(const QByteArray &bytes);

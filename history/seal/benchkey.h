#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

typedef struct evp_pkey_st EVP_PKEY;

// The bench's Ed25519 key pair: its private half in bench_key.pem in the program folder, readable by its
// owner only, used to sign every run record this bench seals and never shown, logged or copied elsewhere.
class BenchKey
{
public:
    // How the key of a start came about.
    enum class Origin {
        Loaded,  // the key file was read
        Made,    // there was no key file
        Replaced // the key file could not be read; it was moved aside to bench_key.pem.damaged
    };

    struct Opened
    {
        std::shared_ptr<const BenchKey> key; // null when no key could be made (a read-only folder)
        Origin origin = Origin::Loaded;
        QString error;
    };

    ~BenchKey();
    BenchKey(const BenchKey &) = delete;
    BenchKey &operator=(const BenchKey &) = delete;

    // The key of the program folder, made when it has none yet.
    static Opened open(const QString &programFolder);
    // The key of the program folder without making one; null when it has none that can be read.
    static std::shared_ptr<const BenchKey> read(const QString &programFolder);

    QByteArray publicKey() const { return m_publicKey; } // 32 raw bytes
    QString fingerprint() const { return m_fingerprint; }
    // The 64-byte Ed25519 signature of `message`; empty when libcrypto fails.
    QByteArray sign(const QByteArray &message) const;

private:
    explicit BenchKey(EVP_PKEY *key);

    EVP_PKEY *m_key;
    QByteArray m_publicKey;
    QString m_fingerprint;
};

// "bench_key.pem" in the program folder.
QString benchKeyFile(const QString &programFolder);

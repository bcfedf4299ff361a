/*
 * Loads, makes, stores and uses the bench's Ed25519 signing key, kept as PEM in the program folder
 * and handled through OpenSSL. read only loads the key and gives null when there is none. open
 * loads it too, but on failure moves an existing file aside, makes a new key and writes it,
 * reporting the key, its origin and any error. A BenchKey owns its EVP_PKEY and frees it in its
 * destructor. Its raw public key and fingerprint are worked out once, at construction. sign
 * produces a 64-byte signature, or an empty array on failure.
 */
#include "benchkey.h"

#include "history/store/historyconnection.h"
#include "sealcrypto.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <unistd.h>

namespace {
// Deleters that let unique_ptr free OpenSSL objects on every return path.
struct BioFree
{
    void operator()(BIO *bio) const { BIO_free(bio); }
};
struct DigestContextFree
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};
struct KeyContextFree
{
    void operator()(EVP_PKEY_CTX *context) const { EVP_PKEY_CTX_free(context); }
};

EVP_PKEY *readKey(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    // At most 64 KiB is read; a longer file is cut short, and its PEM then fails to parse.
    const QByteArray pem = file.read(64 * 1024);
    const std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    EVP_PKEY *key = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    // A readable key of any other type is freed and treated as no key.
    if (key && EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
        EVP_PKEY_free(key);
        return nullptr;
    }
    return key;
}

EVP_PKEY *makeKey()
{
    const std::unique_ptr<EVP_PKEY_CTX, KeyContextFree> context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    EVP_PKEY *key = nullptr;
    // Gives null if the context, keygen init or generation fails; the context is freed either way.
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &key) != 1)
        return nullptr;
    return key;
}

// The private key as PKCS #8 PEM, its lines ended CR LF like every file of the program folder.
QByteArray pemText(EVP_PKEY *key)
{
    const std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return QByteArray();
    char *data = nullptr;
    // The returned length and data point into the BIO's own memory, so they are copied into the
    // QByteArray before the BIO is freed.
    const long size = BIO_get_mem_data(bio.get(), &data);
    QByteArray pem(data, int(size));
    pem.replace("\n", "\r\n");
    return pem;
}

// Written beside the target, readable by its owner only from its creation on, synced, then renamed into place.
bool writeKeyFile(const QString &fileName, const QByteArray &pem, QString *error)
{
    const QString temporary = fileName + QStringLiteral(".new");
    // A temporary left by an earlier try is removed first, so the owner-only file is created
    // fresh.
    QFile::remove(temporary);
    createOwnerOnlyFile(temporary);
    QFile file(temporary);
    // The data is flushed and fsynced before the rename, so the file that takes the key's name
    // holds the whole key.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(pem) != pem.size() || !file.flush() ||
        ::fsync(file.handle()) != 0) {
        *error = file.errorString();
        file.close();
        QFile::remove(temporary);
        return false;
    }
    file.close();
    // On POSIX, rename replaces an existing target in one step.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(fileName).constData()) != 0) {
        *error = QStringLiteral("cannot rename %1").arg(temporary);
        QFile::remove(temporary);
        return false;
    }
    return true;
}
} // namespace

QString benchKeyFile(const QString &programFolder)
{
    // No separator is added: the folder must end in one, as "/opt/bench/" gives
    // "/opt/bench/bench_key.pem".
    return programFolder + QStringLiteral("bench_key.pem");
}

BenchKey::BenchKey(EVP_PKEY *key) : m_key(key)
{
    // If the raw public key cannot be read or is not 32 bytes, it is left empty and the
    // fingerprint is taken of the empty array.
    size_t size = 32;
    m_publicKey.resize(32);
    if (EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char *>(m_publicKey.data()), &size) != 1 ||
        size != 32)
        m_publicKey.clear();
    m_fingerprint = keyFingerprint(m_publicKey);
}

BenchKey::~BenchKey()
{
    EVP_PKEY_free(m_key);
}

std::shared_ptr<const BenchKey> BenchKey::read(const QString &programFolder)
{
    EVP_PKEY *key = readKey(benchKeyFile(programFolder));
    if (!key)
        return nullptr;
    return std::shared_ptr<const BenchKey>(new BenchKey(key));
}

BenchKey::Opened BenchKey::open(const QString &programFolder)
{
    const QString fileName = benchKeyFile(programFolder);
    Opened opened;
    if (EVP_PKEY *key = readKey(fileName)) {
        opened.key.reset(new BenchKey(key));
        return opened;
    }
    // Made is the origin whenever reading fails; Replaced means an unreadable file was there.
    opened.origin = Origin::Made;
    if (QFile::exists(fileName)) {
        // Kept for whoever wants to look at it; the records it signed stay checkable by its public key.
        const QString aside = fileName + QStringLiteral(".damaged");
        // An older .damaged file is removed so the rename can take its name; only the latest
        // damaged key is kept.
        QFile::remove(aside);
        QFile::rename(fileName, aside);
        opened.origin = Origin::Replaced;
    }
    EVP_PKEY *key = makeKey();
    // Failure here returns with the origin set but no key.
    if (!key) {
        opened.error = QStringLiteral("libcrypto cannot make an Ed25519 key");
        return opened;
    }
    std::shared_ptr<const BenchKey> made(new BenchKey(key));
    // If writing fails, no key is returned and the one just made is freed when `made` goes out of
    // scope.
    if (!writeKeyFile(fileName, pemText(key), &opened.error))
        return opened;
    opened.key = made;
    return opened;
}

QByteArray BenchKey::sign(const QByteArray &message) const
{
    const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    // The null digest in the init call is what Ed25519 takes: EVP_DigestSign signs the message in
    // one call. A result of any size but 64 bytes counts as failure and gives an empty array.
    QByteArray signature(64, Qt::Uninitialized);
    size_t size = 64;
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &size,
                       reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size())) != 1 ||
        size != 64)
        return QByteArray();
    return signature;
}

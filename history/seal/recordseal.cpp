/*
 * Writes a run record in a fixed JSON form, then seals it or checks its seal. A seal's hash is
 * SHA-256 over the previous hash in hex and a newline, followed by the canonical record. In that
 * record the verdicts and both reports appear only as their SHA-256 digests. CanonicalWriter
 * either builds the bytes in memory or feeds them in pieces to a running hash. sealRecord signs
 * that hash with the bench key, and checkSeal works the hash out again and verifies the signature
 * against a given public key.
 */
#include "recordseal.h"

#include "benchkey.h"
#include "sealcrypto.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Built straight into one byte array, or, for its hash, into a small buffer handed to SHA-256 whenever it
// fills: a 999-lap run's verdicts are over half a megabyte, sealed while the run ends.
class CanonicalWriter
{
public:
    // The buffer is sized up front and grown by put; m_size marks how much of it is written.
    explicit CanonicalWriter(qsizetype reserve) : m_out(reserve, Qt::Uninitialized) {}
    // Hashing mode: spill hands the buffer to the hash and rewinds m_size, so the buffer mostly
    // stays at its first size.
    explicit CanonicalWriter(Sha256 &hash) : m_out(2 * Spill, Qt::Uninitialized), m_hash(&hash) {}

    // Each key after the first in an object is preceded by a comma; names are written unescaped,
    // so they must be plain ASCII.
    void key(const char *name)
    {
        if (!m_first)
            put(',');
        m_first = false;
        put('"');
        put(name);
        put("\":");
    }
    void text(QByteArrayView utf8)
    {
        put('"');
        const char *begin = utf8.constData();
        const char *end = begin + utf8.size();
        const char *plain = begin;
        for (const char *p = begin; p != end; ++p) {
            // nextEscaped skips the plain bytes, and the loop's ++p then steps past the byte just
            // escaped.
            p = nextEscaped(p, end);
            if (p == end)
                break;
            const unsigned char c = static_cast<unsigned char>(*p);
            // The plain run before the escaped byte goes out in one piece; e.g. for a"b, the a is
            // written, then \", then b after the loop.
            append(plain, p - plain);
            plain = p + 1;
            escape(char(c));
            // Spilling inside the loop keeps a text with many escapes from growing the buffer
            // without bound.
            spillIfFull();
        }
        append(plain, end - plain);
        put('"');
    }
    void escape(char c)
    {
        switch (c) {
        case '"':
            put("\\\"");
            break;
        case '\\':
            put("\\\\");
            break;
        case '\n':
            put("\\n");
            break;
        case '\r':
            put("\\r");
            break;
        case '\t':
            put("\\t");
            break;
        default: {
            static const char Hex[] = "0123456789abcdef";
            const unsigned char u = static_cast<unsigned char>(c);
            const char sequence[] = {'\\', 'u', '0', '0', Hex[u >> 4], Hex[u & 15]};
            put(sequence, 6);
        }
        }
    }
    // Names and fields are short and mostly ASCII: written straight in, without a UTF-8 copy each.
    void text(const QString &value)
    {
        for (const QChar c : value) {
            // One code unit at or above 0x80 sends the whole value down the UTF-8 path; below it
            // both paths escape the same bytes, so they give the same output.
            if (c.unicode() >= 0x80) {
                text(QByteArrayView(value.toUtf8()));
                return;
            }
        }
        put('"');
        for (const QChar c : value) {
            const char ascii = char(c.unicode());
            if (ascii >= 0x20 && ascii != '"' && ascii != '\\')
                put(ascii);
            else
                escape(ascii);
        }
        put('"');
    }
    void number(qint64 value)
    {
        char digits[24];
        char *end = digits + sizeof digits;
        char *p = end;
        const bool negative = value < 0;
        // The magnitude is taken in unsigned arithmetic, so the most negative qint64 still works:
        // 0 - 2^63 as quint64 is 2^63. At most 19 digits and a sign fit the 24-byte buffer.
        quint64 magnitude = negative ? 0 - quint64(value) : quint64(value);
        // Digits are written from the end backwards; e.g. -305 gives 5, 0, 3, then the minus sign.
        do {
            *--p = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative)
            *--p = '-';
        put(p, end - p);
    }
    void boolean(bool value) { put(value ? "true" : "false"); }
    void hex(const QByteArray &bytes)
    {
        put('"');
        put(bytes.toHex().constData(), bytes.size() * 2);
        put('"');
    }
    void raw(const char *text) { put(text); }
    // The buffer is moved out, so callers must replace or drop the writer after calling this.
    QByteArray bytes()
    {
        m_out.truncate(m_size);
        return std::move(m_out);
    }
    void open()
    {
        put('{');
        m_first = true;
    }
    void close()
    {
        put('}');
        m_first = false;
        // Closing spills, so an object's last bytes reach the hash before its digest is taken.
        spill();
    }
    // Hands what is written to the hash.
    void flush() { spill(); }
    void spillIfFull()
    {
        if (m_hash && m_size >= Spill)
            spill();
    }

private:
    static constexpr qsizetype Spill = 64 * 1024;

    static bool needsEscape(char c)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        return u < 0x20 || u == '"' || u == '\\';
    }
    // The first byte from `p` on that must be escaped, or `end`: a long text is mostly plain, looked at sixteen
    // bytes at a time where the processor can.
    static const char *nextEscaped(const char *p, const char *end)
    {
#ifdef __SSE2__
        // A byte is below 0x20 exactly when its unsigned minimum with 0x1f equals itself; quotes
        // and backslashes are matched directly. The lowest set bit of the mask marks the first
        // byte to escape.
        const __m128i control = _mm_set1_epi8(0x1f);
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        for (; end - p >= 16; p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i hits =
                _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(bytes, control), bytes),
                             _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)));
            const int mask = _mm_movemask_epi8(hits);
            if (mask != 0)
                return p + __builtin_ctz(unsigned(mask));
        }
#endif
        // The final stretch of under 16 bytes, or the whole text without SSE2, is scanned byte by
        // byte.
        while (p != end && !needsEscape(*p))
            ++p;
        return p;
    }

    // The bytes go into the buffer by hand: QByteArray's own append costs more than the few bytes it adds.
    void put(const char *data, qsizetype size)
    {
        // An empty text may have no bytes at all, and memcpy must not be given a null pointer.
        if (size == 0)
            return;
        // Growth at least doubles, so repeated small puts cost amortised constant time.
        if (m_size + size > m_out.size())
            m_out.resize(std::max(2 * m_out.size(), m_size + size));
        std::memcpy(m_out.data() + m_size, data, size_t(size));
        m_size += size;
    }
    void put(const char *text)
    {
        put(text, qsizetype(std::strlen(text)));
    }
    void put(char c)
    {
        // The +1 lets an empty buffer grow, since doubling zero would not.
        if (m_size == m_out.size())
            m_out.resize(2 * m_out.size() + 1);
        m_out.data()[m_size++] = c;
    }
    // Long plain stretches of a text go to the hash without a copy.
    void append(const char *data, qsizetype size)
    {
        // Stretches under Spill / 16 (4 KiB) are copied into the buffer; longer ones first spill
        // what is buffered, keeping the byte order, then go straight to the hash.
        if (!m_hash || size < Spill / 16) {
            put(data, size);
            return;
        }
        spill();
        m_hash->add(data, size);
    }
    void spill()
    {
        if (!m_hash)
            return;
        m_hash->add(m_out.constData(), m_size);
        m_size = 0;
    }

    QByteArray m_out;
    qsizetype m_size = 0;
    Sha256 *m_hash = nullptr;
    bool m_first = true;
};

namespace {

// UTC with milliseconds, so the text does not depend on the zone the time was recorded in.
QString sealTimeText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

template <typename Name>
void writeCheck(CanonicalWriter &w, bool first, int lap, int command, const Name &name, bool passed)
{
    // Each verdict is an array [lap,command,name,passed]; e.g. lap 3, command 12, name Ok, passed
    // gives [3,12,"Ok",true], with a leading comma unless it is first.
    w.raw(first ? "[" : ",[");
    w.number(lap);
    w.raw(",");
    w.number(command);
    w.raw(",");
    w.text(name);
    w.raw(",");
    w.boolean(passed);
    w.raw("]");
}

// The SHA-256 of the verdicts, of the reports: given, since the seal takes those followed during the run and a
// check works them out.
struct Digests
{
    QByteArray checks;
    QByteArray verbose;
    QByteArray terse;
};

// Keys are written in byte order of their names, and this order must stay as it is, or the hashes
// of seals already made stop matching.
void writeCanonical(const RunRecord &r, CanonicalWriter &w, const Digests &digests)
{
    w.open();
    w.key("agency");
    w.text(r.agency);
    w.key("bench");
    w.text(r.bench);
    w.key("benchFolder");
    w.text(r.benchFolder);
    w.key("benchHost");
    w.text(r.benchHost);
    w.key("checksSha256");
    w.hex(digests.checks);
    w.key("endedAt");
    w.text(sealTimeText(r.endedAt));
    w.key("failures");
    w.number(r.failures);
    w.key("laps");
    w.number(r.laps);
    w.key("location");
    w.text(r.location);
    w.key("manufacturer");
    w.text(r.manufacturer);
    w.key("memoryKey");
    w.boolean(r.memoryKey);
    w.key("model");
    w.text(r.model);
    w.key("notes1");
    w.text(r.notes1);
    w.key("notes2");
    w.text(r.notes2);
    w.key("outcome");
    w.text(outcomeName(r.outcome));
    w.key("programVersion");
    w.text(r.programVersion);
    w.key("runId");
    w.text(r.runId);
    w.key("selectedChecks");
    // e.g. selected checks 4 and 7 give [4,7]; none gives [].
    w.raw("[");
    for (qsizetype i = 0; i < r.selectedChecks.size(); ++i) {
        w.raw(i == 0 ? "" : ",");
        w.number(r.selectedChecks.at(i));
    }
    w.raw("]");
    w.key("serialNumber");
    w.text(r.serialNumber);
    w.key("startedAt");
    w.text(sealTimeText(r.startedAt));
    w.key("terseReportSha256");
    w.hex(digests.terse);
    w.key("testType");
    w.text(testTypeName(r.certification));
    w.key("testedBy");
    w.text(r.testedBy);
    w.key("testerFirmware");
    w.text(r.testerFirmware);
    w.key("testerSerial");
    w.text(r.testerSerial);
    w.key("verboseReportSha256");
    w.hex(digests.verbose);
    w.close();
}

QByteArray hashWith(const RunRecord &record, const QByteArray &previous, const Digests &digests)
{
    Sha256 hash;
    // The previous hash enters as lower-case hex and a newline, which ties each seal to the one
    // before it.
    hash.add(previous.toHex() + '\n');
    CanonicalWriter w(hash);
    writeCanonical(record, w, digests);
    return hash.digest();
}

// The record's digests worked out from the record; its verdicts from `renderedChecks` when given.
Digests digestsOf(const RunRecord &record, const QByteArray *renderedChecks = nullptr)
{
    // renderedChecks holds the array's contents without brackets; hashing them between "[" and "]"
    // gives the same digest checksDigest would for those verdicts.
    QByteArray checks;
    if (renderedChecks) {
        Sha256 hash;
        hash.add("[", 1);
        hash.add(*renderedChecks);
        hash.add("]", 1);
        checks = hash.digest();
    } else {
        checks = checksDigest(record.checks);
    }
    return Digests{checks, sha256(record.verboseReport), sha256(record.terseReport)};
}

SealState check(const RunRecord &record, const PublicKey &publicKey, const QByteArray *renderedChecks)
{
    // The hash is compared first, so a record whose content changed is Altered even if its
    // signature would also fail.
    if (!record.seal.isSealed())
        return SealState::Unsealed;
    if (hashWith(record, record.seal.previous, digestsOf(record, renderedChecks)) != record.seal.hash)
        return SealState::Altered;
    return publicKey.verify(record.seal.hash, record.seal.signature) ? SealState::Holds : SealState::BadSignature;
}

// A digest the record carries when it is one, else `worked` out.
template <typename Work> QByteArray carriedOr(const QByteArray &carried, Work worked)
{
    // Only a 32-byte carried digest is used; any other size is worked out from the record.
    return carried.size() == 32 ? carried : worked();
}
} // namespace

QByteArray canonicalChecks(const QList<RecordedCheck> &checks)
{
    // 24 bytes per verdict plus two brackets is only a first guess, e.g. 2402 for 100 verdicts;
    // put grows the buffer past it.
    CanonicalWriter w(checks.size() * 24 + 2);
    w.raw("[");
    for (qsizetype i = 0; i < checks.size(); ++i) {
        const RecordedCheck &c = checks.at(i);
        writeCheck(w, i == 0, c.lap, c.command, c.name, c.passed);
    }
    w.raw("]");
    return w.bytes();
}

QByteArray checksDigest(const QList<RecordedCheck> &checks)
{
    Sha256 hash;
    CanonicalWriter w(hash);
    w.raw("[");
    for (qsizetype i = 0; i < checks.size(); ++i) {
        const RecordedCheck &c = checks.at(i);
        writeCheck(w, i == 0, c.lap, c.command, c.name, c.passed);
        // Spilling after each verdict keeps the buffer near 64 KiB however many verdicts there
        // are.
        w.spillIfFull();
    }
    w.raw("]");
    w.flush();
    return hash.digest();
}

QByteArray canonicalRecord(const RunRecord &record)
{
    CanonicalWriter w(2048);
    writeCanonical(record, w, digestsOf(record));
    return w.bytes();
}

QByteArray sealHash(const RunRecord &record, const QByteArray &previous)
{
    return hashWith(record, previous, digestsOf(record));
}

// Carried digests spare another pass over the verdicts and reports. The record gets its seal only
// when the hash is 32 bytes and the signature 64; otherwise it is left unchanged and false is
// returned.
bool sealRecord(RunRecord &record, const BenchKey &key, qint64 position, const QByteArray &previous)
{
    RecordSeal seal;
    seal.bench = key.fingerprint();
    seal.publicKey = key.publicKey();
    seal.position = position;
    seal.previous = previous;
    const Digests digests{carriedOr(record.checksDigest, [&] { return checksDigest(record.checks); }),
                          carriedOr(record.verboseDigest, [&] { return sha256(record.verboseReport); }),
                          carriedOr(record.terseDigest, [&] { return sha256(record.terseReport); })};
    seal.hash = hashWith(record, previous, digests);
    seal.signature = key.sign(seal.hash);
    if (seal.hash.size() != 32 || seal.signature.size() != 64)
        return false;
    record.seal = seal;
    return true;
}

SealState checkSeal(const RunRecord &record, const QByteArray &publicKey)
{
    return checkSeal(record, PublicKey(publicKey));
}

SealState checkSeal(const RunRecord &record, const PublicKey &publicKey)
{
    return check(record, publicKey, nullptr);
}

SealState checkSeal(const SealedRecord &sealed, const PublicKey &publicKey)
{
    // Rendered verdict bytes, when the record came with them, are hashed directly; empty ones fall
    // back to writing record.checks.
    return check(sealed.record, publicKey, sealed.checks.isEmpty() ? nullptr : &sealed.checks);
}

CanonicalChecks::CanonicalChecks() : m_writer(std::make_unique<CanonicalWriter>(qsizetype(Reserve))) {}

CanonicalChecks::~CanonicalChecks() = default;

void CanonicalChecks::add(int lap, int command, QByteArrayView utf8Name, bool passed)
{
    // m_empty decides the leading comma, so verdicts drained in pieces still join into one array.
    writeCheck(*m_writer, m_empty, lap, command, utf8Name, passed);
    m_empty = false;
}

// Unlike take, drain leaves m_empty as it is, so the next verdict continues the same array.
QByteArray CanonicalChecks::drain()
{
    QByteArray written = m_writer->bytes();
    m_writer = std::make_unique<CanonicalWriter>(qsizetype(Reserve));
    return written;
}

QByteArray CanonicalChecks::take()
{
    QByteArray written = m_writer->bytes();
    m_writer = std::make_unique<CanonicalWriter>(qsizetype(Reserve));
    m_empty = true;
    return written;
}

QString sealStateName(SealState state)
{
    switch (state) {
    case SealState::Unsealed:
        return QStringLiteral("unsealed");
    case SealState::Holds:
        return QStringLiteral("held");
    case SealState::Altered:
        return QStringLiteral("altered");
    case SealState::BadSignature:
        return QStringLiteral("bad signature");
    }
    // Reached only for a value outside the four states.
    return QString();
}

QString verificationCode(const RunRecord &record)
{
    if (!record.seal.isSealed())
        return QString();
    // The run id, a colon, and the first 16 base32 characters of the seal hash.
    return record.runId + QLatin1Char(':') + base32(record.seal.hash).left(16);
}

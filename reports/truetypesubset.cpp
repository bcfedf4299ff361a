/*
 * Reads the TrueType tables that hold glyph outlines and metrics, and writes a smaller standalone
 * font in which unused glyphs have empty outlines but keep their ids. read copies the tables and
 * checks that their sizes agree with the glyph and metric counts; advance and glyphRange then read
 * hmtx and loca on demand. subset marks glyph 0, the requested glyphs and all components of
 * composites it reaches. It then rebuilds glyf and loca and writes a sorted table directory with
 * checksums.
 */
#include "truetypesubset.h"

#include <QtEndian>

#include <algorithm>
#include <map>

namespace {
// Big-endian reads return 0 past the end of data, so a truncated table yields zeros instead of
// reading out of bounds.
quint16 u16(const QByteArray &data, qsizetype at)
{
    if (at + 2 > data.size())
        return 0;
    return quint16(quint8(data.at(at)) << 8 | quint8(data.at(at + 1)));
}

qint16 s16(const QByteArray &data, qsizetype at)
{
    return qint16(u16(data, at));
}

quint32 u32(const QByteArray &data, qsizetype at)
{
    return quint32(u16(data, at)) << 16 | u16(data, at + 2);
}

// The writers check no bounds: the bytes at at..at+size must already exist.
void put16(QByteArray &data, qsizetype at, quint16 value)
{
    qToBigEndian(value, data.data() + at);
}

void put32(QByteArray &data, qsizetype at, quint32 value)
{
    qToBigEndian(value, data.data() + at);
}

void append32(QByteArray &data, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    data.append(bytes, 4);
}

// Sums big-endian 32-bit words, padding the last partial word with zeros and wrapping modulo 2^32.
quint32 checksum(const QByteArray &table)
{
    quint32 sum = 0;
    for (qsizetype at = 0; at < table.size(); at += 4) {
        quint32 word = 0;
        for (int i = 0; i < 4; ++i)
            word = (word << 8) | quint8(at + i < table.size() ? table.at(at + i) : 0);
        sum += word;
    }
    return sum;
}

// Composite glyph flags.
constexpr quint16 ArgsAreWords = 0x0001;
constexpr quint16 HasScale = 0x0008;
constexpr quint16 MoreComponents = 0x0020;
constexpr quint16 HasXYScale = 0x0040;
constexpr quint16 HasTwoByTwo = 0x0080;

// A glyph with a negative contour count is a composite. Its records start after the 10-byte
// header, and each holds flags and a component glyph id, followed by arguments and an optional
// transform whose sizes the flags fix. For example, flags 0x0009 step over 4 + 4 + 2 = 10 bytes.
// The loop stops when MoreComponents is clear or a record would run past the end.
std::vector<quint32> components(const QByteArray &glyph)
{
    std::vector<quint32> parts;
    if (glyph.size() < 10 || s16(glyph, 0) >= 0)
        return parts;
    qsizetype at = 10;
    for (quint16 flags = MoreComponents; (flags & MoreComponents) && at + 4 <= glyph.size();) {
        flags = u16(glyph, at);
        parts.push_back(u16(glyph, at + 2));
        at += 4 + ((flags & ArgsAreWords) ? 4 : 2);
        if (flags & HasScale)
            at += 2;
        else if (flags & HasXYScale)
            at += 4;
        else if (flags & HasTwoByTwo)
            at += 8;
    }
    return parts;
}
} // namespace

std::optional<TrueTypeSubset> TrueTypeSubset::read(const QRawFont &font)
{
    TrueTypeSubset f;
    f.m_glyf = font.fontTable("glyf");
    f.m_loca = font.fontTable("loca");
    f.m_head = font.fontTable("head");
    f.m_hhea = font.fontTable("hhea");
    f.m_hmtx = font.fontTable("hmtx");
    f.m_maxp = font.fontTable("maxp");
    // The minimum sizes of head, hhea and maxp cover the furthest offsets read from them below.
    if (f.m_glyf.isEmpty() || f.m_loca.isEmpty() || f.m_head.size() < 54 || f.m_hhea.size() < 36 ||
        f.m_maxp.size() < 6 || f.m_hmtx.isEmpty())
        return std::nullopt;
    // These hinting tables are optional; empty ones are left out of the subset.
    f.m_cvt = font.fontTable("cvt ");
    f.m_fpgm = font.fontTable("fpgm");
    f.m_prep = font.fontTable("prep");
    f.m_unitsPerEm = u16(f.m_head, 18);
    f.m_box = QRect(QPoint(s16(f.m_head, 36), s16(f.m_head, 38)), QPoint(s16(f.m_head, 40), s16(f.m_head, 42)));
    // A format of 1 means 4-byte loca entries; otherwise entries are 2 bytes holding half the
    // offset.
    f.m_longOffsets = s16(f.m_head, 50) == 1;
    f.m_ascent = s16(f.m_hhea, 4);
    f.m_descent = s16(f.m_hhea, 6);
    f.m_metricCount = u16(f.m_hhea, 34);
    f.m_glyphCount = u16(f.m_maxp, 4);
    const qsizetype locaNeeded = qsizetype(f.m_glyphCount + 1) * (f.m_longOffsets ? 4 : 2);
    // loca needs glyphCount + 1 entries: for example, 100 glyphs with short offsets need 202
    // bytes. hmtx needs 4 bytes per long metric.
    if (f.m_unitsPerEm == 0 || f.m_glyphCount == 0 || f.m_metricCount == 0 || f.m_loca.size() < locaNeeded ||
        f.m_hmtx.size() < qsizetype(f.m_metricCount) * 4)
        return std::nullopt;
    return f;
}

int TrueTypeSubset::advance(quint32 glyph) const
{
    // Glyphs past the last long metric share its advance, so the index is capped at metricCount -
    // 1.
    const quint32 metric = std::min<quint32>(glyph, quint32(m_metricCount - 1));
    return u16(m_hmtx, qsizetype(metric) * 4);
}

std::pair<quint32, quint32> TrueTypeSubset::glyphRange(quint32 glyph) const
{
    // Out-of-range or inconsistent entries give an empty range, so the glyph is treated as having
    // no outline.
    if (glyph >= quint32(m_glyphCount))
        return {0, 0};
    const quint32 from = m_longOffsets ? u32(m_loca, glyph * 4) : quint32(u16(m_loca, glyph * 2)) * 2;
    const quint32 to = m_longOffsets ? u32(m_loca, (glyph + 1) * 4) : quint32(u16(m_loca, (glyph + 1) * 2)) * 2;
    if (to < from || to > quint32(m_glyf.size()))
        return {0, 0};
    return {from, to};
}

QByteArray TrueTypeSubset::subset(std::vector<bool> used) const
{
    // Missing entries mean unused, entries past the glyph count are dropped, and glyph 0 is always
    // kept.
    used.resize(size_t(m_glyphCount), false);
    used[0] = true;
    std::vector<quint32> pending;
    for (quint32 glyph = 0; glyph < used.size(); ++glyph) {
        if (used[glyph])
            pending.push_back(glyph);
    }
    // Depth-first walk: each newly marked component is pushed, so components of components are
    // kept. A marked glyph is never pushed again, which also ends cycles.
    while (!pending.empty()) {
        const auto [from, to] = glyphRange(pending.back());
        pending.pop_back();
        for (const quint32 part : components(m_glyf.mid(from, to - from))) {
            if (part < used.size() && !used[part]) {
                used[part] = true;
                pending.push_back(part);
            }
        }
    }

    QByteArray glyf;
    QByteArray loca;
    loca.reserve(qsizetype(m_glyphCount + 1) * 4);
    for (quint32 glyph = 0; glyph < used.size(); ++glyph) {
        // Each glyph's entry is written before its data, so an unused glyph starts where the next
        // one does and has an empty outline. loca is always written in the long format.
        append32(loca, quint32(glyf.size()));
        if (!used[glyph])
            continue;
        const auto [from, to] = glyphRange(glyph);
        glyf.append(m_glyf.constData() + from, to - from);
        // Glyph data stays aligned to four bytes.
        while (glyf.size() % 4)
            glyf.append('\0');
    }
    append32(loca, quint32(glyf.size()));

    // The checksum adjustment is zeroed while the checksums are computed, and the loca format is
    // set to long to match the rebuilt loca.
    QByteArray head = m_head;
    put32(head, 8, 0);
    put16(head, 50, 1);

    // std::map keeps the tags sorted, which is the order the directory is written in.
    std::map<QByteArray, QByteArray> tables{{"glyf", glyf},   {"head", head}, {"hhea", m_hhea},
                                            {"hmtx", m_hmtx}, {"loca", loca}, {"maxp", m_maxp}};
    for (const auto &[tag, table] : {std::pair{"cvt ", m_cvt}, {"fpgm", m_fpgm}, {"prep", m_prep}}) {
        if (!table.isEmpty())
            tables.emplace(tag, table);
    }

    // The search fields come from the largest power of two not above the table count. For example,
    // 7 tables give power 4, log2 2, a search range of 64 and a range shift of 112 - 64 = 48.
    const auto count = quint16(tables.size());
    quint16 power = 1;
    quint16 log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    QByteArray file;
    append32(file, 0x00010000);
    file.append(char(count >> 8)).append(char(count & 0xFF));
    file.append(char((power * 16) >> 8)).append(char((power * 16) & 0xFF));
    file.append(char(log2 >> 8)).append(char(log2 & 0xFF));
    const quint16 rangeShift = count * 16 - power * 16;
    file.append(char(rangeShift >> 8)).append(char(rangeShift & 0xFF));
    // Tables start after the 12-byte header and 16 bytes per directory entry, and each is padded
    // to four bytes.
    quint32 offset = 12 + 16 * count;
    for (const auto &[tag, table] : tables) {
        file.append(tag.constData(), 4);
        append32(file, checksum(table));
        append32(file, offset);
        append32(file, quint32(table.size()));
        offset += quint32((table.size() + 3) & ~qsizetype(3));
    }
    qsizetype headAt = 0;
    for (const auto &[tag, table] : tables) {
        if (tag == "head")
            headAt = file.size();
        file.append(table);
        while (file.size() % 4)
            file.append('\0');
    }
    // With the adjustment still zero, the whole file's sum is subtracted from this constant, so
    // the finished file sums to it.
    put32(file, headAt + 8, 0xB1B0AFBA - checksum(file));
    return file;
}

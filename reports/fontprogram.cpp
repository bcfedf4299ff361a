/*
 * Reads the metrics a PDF font description needs straight from a font's sfnt tables and builds a
 * reduced font file for embedding. read checks the head, hhea, maxp and hmtx tables, picks
 * TrueType or CFF outlines, fills in defaults for metrics the font leaves out, and records only
 * the names of the tables to copy. subset fetches those tables again, joins them into an sfnt file
 * with fontFile, and passes that file to the HarfBuzz subsetter together with the used glyph ids.
 * The big-endian readers return zero past the end of their data.
 */
#include "fontprogram.h"

#include <QtEndian>

#include <hb-subset.h>

#include <algorithm>
#include <memory>

namespace {
// Big-endian unsigned 16-bit read; an offset outside the data gives 0.
quint16 u16(const QByteArray &data, qsizetype at)
{
    if (at < 0 || at + 2 > data.size())
        return 0;
    return quint16(quint8(data.at(at)) << 8 | quint8(data.at(at + 1)));
}

qint16 s16(const QByteArray &data, qsizetype at)
{
    return qint16(u16(data, at));
}

// Two 16-bit reads with the high half first; either half lying past the end reads as 0.
quint32 u32(const QByteArray &data, qsizetype at)
{
    return quint32(u16(data, at)) << 16 | u16(data, at + 2);
}

void append16(QByteArray &data, quint16 value)
{
    char bytes[2];
    qToBigEndian(value, bytes);
    data.append(bytes, 2);
}

void append32(QByteArray &data, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    data.append(bytes, 4);
}

// Packs a four-character name as a big-endian number, the same value u32 reads from those four
// bytes.
constexpr quint32 tag(const char (&name)[5])
{
    return quint32(quint8(name[0])) << 24 | quint32(quint8(name[1])) << 16 | quint32(quint8(name[2])) << 8 |
           quint8(name[3]);
}

// Sums the table as big-endian 32-bit words, zero-padding the last one and wrapping in quint32.
// For example, a 5-byte table adds its first four bytes as one word, then its fifth byte followed
// by three zeros.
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

// An sfnt file of the tables, sorted by tag as the format wants.
QByteArray fontFile(std::vector<std::pair<quint32, QByteArray>> tables, bool cff)
{
    std::sort(tables.begin(), tables.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    const auto count = quint16(tables.size());
    // power is the largest power of two not above count, and log is its exponent. With 13 tables,
    // power is 8 and log is 3, so the header holds 128 and a range shift of 13*16-128 = 80.
    quint16 power = 1;
    quint16 log = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    QByteArray out;
    append32(out, cff ? tag("OTTO") : 0x00010000);
    append16(out, count);
    append16(out, quint16(power * 16));
    append16(out, log);
    append16(out, quint16(count * 16 - power * 16));
    // Table data starts after the 12-byte header and one 16-byte record per table, which is 220
    // bytes for 13 tables.
    quint32 offset = 12 + 16 * quint32(count);
    for (const auto &[name, data] : tables) {
        append32(out, name);
        append32(out, checksum(data));
        append32(out, offset);
        append32(out, quint32(data.size()));
        // Each offset steps by the table length rounded up to four, matching the padding written
        // below; a 5-byte table advances it by 8.
        offset += (quint32(data.size()) + 3) & ~3u;
    }
    for (const auto &table : tables) {
        out += table.second;
        out.append((4 - table.second.size() % 4) % 4, '\0');
    }
    return out;
}

// Deleter with one overload per HarfBuzz type, so HbPointer releases each object with its own
// destroy call.
struct HbDelete
{
    void operator()(hb_blob_t *blob) const { hb_blob_destroy(blob); }
    void operator()(hb_face_t *face) const { hb_face_destroy(face); }
    void operator()(hb_subset_input_t *input) const { hb_subset_input_destroy(input); }
};
template <typename T> using HbPointer = std::unique_ptr<T, HbDelete>;
} // namespace

std::optional<FontProgram> FontProgram::read(const QRawFont &font)
{
    FontProgram f;
    const QByteArray head = font.fontTable("head");
    const QByteArray hhea = font.fontTable("hhea");
    const QByteArray maxp = font.fontTable("maxp");
    f.m_hmtx = font.fontTable("hmtx");
    // A font whose metric tables are missing or too short is refused.
    if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 || f.m_hmtx.isEmpty())
        return std::nullopt;
    f.m_unitsPerEm = u16(head, 18);
    f.m_box = QRect(QPoint(s16(head, 36), s16(head, 38)), QPoint(s16(head, 40), s16(head, 42)));
    f.m_ascent = s16(hhea, 4);
    f.m_descent = s16(hhea, 6);
    f.m_metricCount = u16(hhea, 34);
    f.m_glyphCount = u16(maxp, 4);
    // A font with no units per em, no glyphs or no long metrics is refused, and hmtx must hold
    // four bytes for each long metric that advance reads.
    if (f.m_unitsPerEm == 0 || f.m_glyphCount == 0 || f.m_metricCount == 0 ||
        f.m_hmtx.size() < qsizetype(f.m_metricCount) * 4)
        return std::nullopt;

    static const char *const trueType[] = {"glyf", "loca", "cvt ", "fpgm", "prep"};
    static const char *const cff[] = {"CFF "};
    static const char *const shared[] = {"head", "hhea", "hmtx", "maxp", "OS/2", "post", "cmap", "name"};
    // TrueType outlines need both glyf and loca; otherwise a CFF table is required.
    const bool glyf = !font.fontTable("glyf").isEmpty() && !font.fontTable("loca").isEmpty();
    if (!glyf && font.fontTable("CFF ").isEmpty())
        return std::nullopt;
    f.m_outlines = glyf ? Outlines::TrueType : Outlines::Cff;
    f.m_font = font;
    // Only the table names are kept here; subset reads their data from m_font when it is called.
    const auto add = [&](const char *name) { f.m_tables.push_back(name); };
    for (const char *name : shared)
        add(name);
    if (glyf) {
        for (const char *name : trueType)
            add(name);
    } else {
        for (const char *name : cff)
            add(name);
    }

    const QByteArray os2 = font.fontTable("OS/2");
    const QByteArray post = font.fontTable("post");
    // sCapHeight exists only from OS/2 version 2. Without it, the cap height is taken as 0.7 of
    // the ascent, for example 1330 for an ascent of 1900.
    f.m_capHeight = os2.size() >= 90 && u16(os2, 0) >= 2 ? s16(os2, 88) : 0;
    if (f.m_capHeight <= 0)
        f.m_capHeight = int(f.m_ascent * 0.7);
    f.m_weight = os2.size() >= 6 ? u16(os2, 4) : 400;
    // sFamilyClass: classes 1 to 5 and 7 are serif faces.
    const int familyClass = os2.size() >= 32 ? u16(os2, 30) >> 8 : 0;
    f.m_serif = (familyClass >= 1 && familyClass <= 5) || familyClass == 7;
    f.m_strikeOutThickness = os2.size() >= 30 ? s16(os2, 26) : 0;
    f.m_strikeOutPosition = os2.size() >= 30 ? s16(os2, 28) : 0;
    if (post.size() >= 16) {
        // italicAngle is 16.16 fixed point read as signed, so 0xFFF40000 gives -12 degrees.
        f.m_italicAngle = qint32(u32(post, 4)) / 65536.0;
        f.m_underlinePosition = s16(post, 8);
        f.m_underlineThickness = s16(post, 10);
        f.m_fixedPitch = u32(post, 12) != 0;
    }
    // fsSelection: italic 1, oblique 0x200; macStyle: italic 2.
    const quint16 selection = os2.size() >= 64 ? u16(os2, 62) : 0;
    // Any of the OS/2 bits, the head macStyle italic bit or a non-zero angle marks the face as
    // italic.
    f.m_italicFace = (selection & 0x201) != 0 || (u16(head, 44) & 2) != 0 || f.m_italicAngle != 0;
    // Fonts that leave them out get the usual places: a twentieth of the em thick, the strike-out at half
    // the height of a small letter, the underline a tenth of the em below the baseline.
    const int thickness = std::max(1, f.m_unitsPerEm / 20);
    // With 2048 units per em, the thickness is 102 and the underline sits 204 units below the
    // baseline; the strike-out takes the underline's thickness.
    if (f.m_underlineThickness <= 0)
        f.m_underlineThickness = thickness;
    if (f.m_underlinePosition == 0)
        f.m_underlinePosition = -f.m_unitsPerEm / 10;
    if (f.m_strikeOutThickness <= 0)
        f.m_strikeOutThickness = f.m_underlineThickness;
    // For example, a cap height of 1466 puts the strike-out at 586.
    if (f.m_strikeOutPosition <= 0)
        f.m_strikeOutPosition = f.m_capHeight * 2 / 5;
    return f;
}

int FontProgram::advance(quint32 glyph) const
{
    // Glyphs past the last long metric share its advance: with 3 metrics, glyph 10 reads entry 2
    // at byte 8.
    const quint32 metric = std::min<quint32>(glyph, quint32(m_metricCount - 1));
    return u16(m_hmtx, qsizetype(metric) * 4);
}

QByteArray FontProgram::subset(const std::vector<bool> &used) const
{
    std::vector<std::pair<quint32, QByteArray>> tables;
    for (const char *name : m_tables) {
        // Tables the font lacks, such as cvt or fpgm, are left out of the file.
        QByteArray data = m_font.fontTable(name);
        if (!data.isEmpty())
            tables.emplace_back(u32(QByteArray(name, 4), 0), std::move(data));
    }
    const QByteArray file = fontFile(std::move(tables), m_outlines == Outlines::Cff);
    // The read-only blob uses file's bytes without copying them; file is declared first, so it
    // outlives blob and face.
    HbPointer<hb_blob_t> blob(
        hb_blob_create(file.constData(), unsigned(file.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr));
    HbPointer<hb_face_t> face(hb_face_create(blob.get(), 0));
    HbPointer<hb_subset_input_t> input(hb_subset_input_create_or_fail());
    if (!input)
        return {};
    hb_set_t *glyphs = hb_subset_input_glyph_set(input.get());
    // Glyph 0 is always kept, whatever `used` holds.
    hb_set_add(glyphs, 0);
    for (size_t glyph = 0; glyph < used.size(); ++glyph) {
        if (used[glyph])
            hb_set_add(glyphs, hb_codepoint_t(glyph));
    }
    // Text names glyphs by their ids.
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS);
    // A failed subset gives an empty array, as does a failed input allocation above.
    HbPointer<hb_face_t> reduced(hb_subset_or_fail(face.get(), input.get()));
    if (!reduced)
        return {};
    // The subset face's bytes are copied into the returned array before result releases its blob.
    HbPointer<hb_blob_t> result(hb_face_reference_blob(reduced.get()));
    unsigned length = 0;
    const char *data = hb_blob_get_data(result.get(), &length);
    return QByteArray(data, qsizetype(length));
}

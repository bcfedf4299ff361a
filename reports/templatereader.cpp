/*
 * Parses a report template held as XML into a ReportLayout, or says why it cannot be used.
 * readFile checks the path, size and readability, then passes the bytes to readBytes. readBytes
 * requires a TfrxReport root and reads only its first TfrxReportPage through readPage, then reads
 * to the end so a broken tail is still caught. readPage reads paper and margins, the first band of
 * each fixed kind and the first master data band bound to TemplateReader::DataSetName. After that,
 * checkDataRoom tests that the data still fits on a page. Each failure becomes a
 * TemplateReadResult with a status and a message naming the file.
 */
#include "templatereader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace {
// Far beyond any real paper, small enough that sums of them stay exact.
constexpr qreal MaxCoordinatePx = 100000;
// readPaper refuses a paper width or height outside this range, and margins are clamped to the
// upper bound.
constexpr qreal MinPaperMm = 10;
constexpr qreal MaxPaperMm = 5000;
// Below this the data band could need thousands of pages per record.
constexpr qreal MinDataRoomMm = 1;
// Real templates hold a few dozen; every memo of the data band is laid out for every record.
constexpr int MaxMemoViews = 1000;
// A text row (character height and line spacing) must fit this many times in the room for data; beyond
// that, each record could take pages of its own.
constexpr int MinRowsPerPage = 2;
// The character cell is a little taller than the character.
constexpr qreal RowPerCharacterHeight = 1.25;

// Carries a refusal reason up from the page readers; readBytes turns it into a message through
// refused().
struct Failure
{
    QString reason;
};

// Reads a decimal attribute, accepting a comma as the decimal separator, so " 12,5 " gives 12.5.
// An absent, unparsable, infinite or NaN value gives nothing, so callers can fall back.
std::optional<qreal> number(const QXmlStreamAttributes &attributes, QLatin1String name)
{
    if (!attributes.hasAttribute(name))
        return std::nullopt;
    QString text = attributes.value(name).toString().trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Absent or bad values take the fallback, and any result is clamped to [low, high]. For example, a
// Height of 1e9 becomes MaxCoordinatePx.
qreal number(const QXmlStreamAttributes &attributes, QLatin1String name, qreal fallback, qreal low, qreal high)
{
    return std::clamp(number(attributes, name).value_or(fallback), low, high);
}

// An absent attribute gives an empty view, which fails to parse and yields nothing, as text such
// as "12.5" does.
std::optional<qint64> integer(const QXmlStreamAttributes &attributes, QLatin1String name)
{
    bool ok = false;
    const qint64 value = attributes.value(name).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Accepts True or False in any case, or 1 or 0, after trimming; anything else, including absence,
// gives the fallback.
bool boolean(const QXmlStreamAttributes &attributes, QLatin1String name, bool fallback)
{
    const QStringView value = attributes.value(name).trimmed();
    if (value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || value == QLatin1String("1"))
        return true;
    if (value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || value == QLatin1String("0"))
        return false;
    return fallback;
}

// 0x00BBGGRR; negative values are system colours, which have no meaning on paper.
QColor colour(qint64 value)
{
    if (value < 0)
        return Qt::black;
    // The bytes from low to high are red, green and blue: 255 gives pure red and 0xFF0000 pure
    // blue. Bits above the third byte are masked away.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// With ParentFont true, or absent while parentFontByDefault is set, the parent font is returned
// whole and no Font.* attribute is read. Otherwise a fresh FontSpec starts from its own defaults,
// so the parent's name is not inherited.
FontSpec font(const QXmlStreamAttributes &attributes, const FontSpec &parent, bool parentFontByDefault)
{
    if (boolean(attributes, QLatin1String("ParentFont"), parentFontByDefault))
        return parent;
    FontSpec font;
    const QString name = attributes.value(QLatin1String("Font.Name")).trimmed().toString();
    if (!name.isEmpty())
        font.name = name;
    // Negative: character height; positive: cell height, close enough for print.
    const qint64 height = integer(attributes, QLatin1String("Font.Height")).value_or(-13);
    // A height of 0 keeps the FontSpec default. Other values use their magnitude clamped to
    // 1..1000 px, so -13 and 13 both give 13.
    if (height != 0)
        font.heightPx = int(std::clamp<qint64>(height < 0 ? -height : height, 1, 1000));
    font.color = colour(integer(attributes, QLatin1String("Font.Color")).value_or(0));
    // Style bits: 1 bold, 2 italic, 4 underline, 8 strike-out. For example, 5 gives bold,
    // underlined text.
    const qint64 style = integer(attributes, QLatin1String("Font.Style")).value_or(0);
    font.bold = style & 1;
    font.italic = style & 2;
    font.underline = style & 4;
    font.strikeOut = style & 8;
    return font;
}

// Frame.Typ is a bit set, written either as a number or as a set of names.
int frameSides(const QXmlStreamAttributes &attributes)
{
    const QLatin1String name("Frame.Typ");
    // A numeric value keeps only its low four bits, returned as they stand. Names are matched as
    // substrings, so a set such as "[ftLeft,ftTop]" sets two sides.
    if (const auto bits = integer(attributes, name))
        return int(*bits & 15);
    const QStringView text = attributes.value(name);
    int sides = 0;
    if (text.contains(QLatin1String("ftLeft")))
        sides |= MemoView::FrameLeft;
    if (text.contains(QLatin1String("ftRight")))
        sides |= MemoView::FrameRight;
    if (text.contains(QLatin1String("ftTop")))
        sides |= MemoView::FrameTop;
    if (text.contains(QLatin1String("ftBottom")))
        sides |= MemoView::FrameBottom;
    return sides;
}

// Unknown or absent values fall back to Left; vAlign and stretchMode likewise fall back to Top and
// None.
MemoView::HAlign hAlign(QStringView value)
{
    if (value == QLatin1String("haRight"))
        return MemoView::HAlign::Right;
    if (value == QLatin1String("haCenter"))
        return MemoView::HAlign::Center;
    if (value == QLatin1String("haBlock"))
        return MemoView::HAlign::Block;
    return MemoView::HAlign::Left;
}

MemoView::VAlign vAlign(QStringView value)
{
    if (value == QLatin1String("vaCenter"))
        return MemoView::VAlign::Center;
    if (value == QLatin1String("vaBottom"))
        return MemoView::VAlign::Bottom;
    return MemoView::VAlign::Top;
}

MemoView::StretchMode stretchMode(QStringView value)
{
    if (value == QLatin1String("smActualHeight"))
        return MemoView::StretchMode::ActualHeight;
    if (value == QLatin1String("smMaxHeight"))
        return MemoView::StretchMode::MaxHeight;
    return MemoView::StretchMode::None;
}

// Left and Top may be negative. Width and Height are clamped to 0..MaxCoordinatePx, and absent
// ones give 0.
QRectF pictureBox(const QXmlStreamAttributes &attributes)
{
    const qreal left = number(attributes, QLatin1String("Left"), 0, -MaxCoordinatePx, MaxCoordinatePx);
    const qreal top = number(attributes, QLatin1String("Top"), 0, -MaxCoordinatePx, MaxCoordinatePx);
    const qreal width = number(attributes, QLatin1String("Width"), 0, 0, MaxCoordinatePx);
    const qreal height = number(attributes, QLatin1String("Height"), 0, 0, MaxCoordinatePx);
    return QRectF(left, top, width, height);
}

// Defaults for absent attributes: the band font, word wrap on, GapX 2, GapY 1 and line spacing 2,
// each clamped to 0..1000.
MemoView readMemo(const QXmlStreamAttributes &attributes, const FontSpec &bandFont)
{
    MemoView memo;
    memo.name = attributes.value(QLatin1String("Name")).toString();
    memo.box = pictureBox(attributes);
    memo.text = MemoText::parse(attributes.value(QLatin1String("Text")).toString());
    memo.font = font(attributes, bandFont, true);
    memo.hAlign = hAlign(attributes.value(QLatin1String("HAlign")));
    memo.vAlign = vAlign(attributes.value(QLatin1String("VAlign")));
    memo.frameSides = frameSides(attributes);
    memo.wordWrap = boolean(attributes, QLatin1String("WordWrap"), true);
    memo.gapX = number(attributes, QLatin1String("GapX"), 2, 0, 1000);
    memo.gapY = number(attributes, QLatin1String("GapY"), 1, 0, 1000);
    memo.lineSpacing = number(attributes, QLatin1String("LineSpacing"), 2, 0, 1000);
    memo.stretchMode = stretchMode(attributes.value(QLatin1String("StretchMode")));
    return memo;
}

// Bands at fixed places (title, headers, footers) keep their height, so only flowing bands may stretch.
// memoViews counts the memos read so far in the page; past the limit the rest are only counted.
ReportBand readBand(QXmlStreamReader &xml, const FontSpec &pageFont, qreal pageHeightPx, bool flows, int &memoViews)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    ReportBand band;
    band.name = attributes.value(QLatin1String("Name")).toString();
    band.left = number(attributes, QLatin1String("Left"), 0, -MaxCoordinatePx, MaxCoordinatePx);
    band.width = number(attributes, QLatin1String("Width"), 0, 0, MaxCoordinatePx);
    // Height is capped at the paper height in pixels, so no band is taller than the page.
    band.height = number(attributes, QLatin1String("Height"), 0, 0, pageHeightPx);
    band.allowSplit = boolean(attributes, QLatin1String("AllowSplit"), false);
    band.stretched = flows && boolean(attributes, QLatin1String("Stretched"), false);
    band.printOnFirstPage = boolean(attributes, QLatin1String("PrintOnFirstPage"), true);
    band.printOnLastPage = boolean(attributes, QLatin1String("PrintOnLastPage"), true);
    // Memos inherit this font unless they set ParentFont to false; the band itself inherits the
    // page font the same way.
    const FontSpec bandFont = font(attributes, pageFont, true);
    while (xml.readNextStartElement()) {
        // memoViews is incremented only after the element name matched, so only memo views and
        // VerificationCode pictures count toward the limit. Past the limit they are still counted,
        // so readPage can report the total.
        if (xml.name() == QLatin1String("TfrxMemoView") && ++memoViews <= MaxMemoViews)
            band.memos.append(readMemo(xml.attributes(), bandFont));
        else if (xml.name() == QLatin1String("TfrxPictureView") &&
                 xml.attributes().value(QLatin1String("Name")) == QLatin1String("VerificationCode") &&
                 ++memoViews <= MaxMemoViews)
            band.codePictures.append(pictureBox(xml.attributes()));
        // Each child, read or not, is skipped to its end so the loop resumes at the next sibling.
        // Only attributes are read, so nested content is ignored.
        xml.skipCurrentElement();
    }
    return band;
}

// DataSetName wins; a blank one falls back to DataSet, and both absent give an empty string.
QString boundDataSet(const QXmlStreamAttributes &attributes)
{
    const QString name = attributes.value(QLatin1String("DataSetName")).trimmed().toString();
    return name.isEmpty() ? attributes.value(QLatin1String("DataSet")).trimmed().toString() : name;
}

// page arrives with its defaults. PaperSize 1 replaces the whole setup with a 215.9 x 279.4 mm
// sheet and 10 mm margins, and then PaperWidth and PaperHeight, if present, override either
// dimension.
std::optional<Failure> readPaper(const QXmlStreamAttributes &attributes, PageSetup &page)
{
    const qint64 paperSize = integer(attributes, QLatin1String("PaperSize")).value_or(9);
    if (paperSize == 1)
        page = PageSetup{215.9, 279.4, 10, 10, 10, 10};
    page.widthMm = number(attributes, QLatin1String("PaperWidth")).value_or(page.widthMm);
    page.heightMm = number(attributes, QLatin1String("PaperHeight")).value_or(page.heightMm);
    const auto inRange = [](qreal mm) { return mm >= MinPaperMm && mm <= MaxPaperMm; };
    if (!inRange(page.widthMm) || !inRange(page.heightMm))
        return Failure{QStringLiteral("the paper size %1 x %2 mm is outside %3 to %4 mm")
                           .arg(page.widthMm)
                           .arg(page.heightMm)
                           .arg(MinPaperMm)
                           .arg(MaxPaperMm)};
    // Margins are read only after the paper passed its range check, and are clamped before the
    // room test below.
    page.leftMm = number(attributes, QLatin1String("LeftMargin"), 10, 0, MaxPaperMm);
    page.rightMm = number(attributes, QLatin1String("RightMargin"), 10, 0, MaxPaperMm);
    page.topMm = number(attributes, QLatin1String("TopMargin"), 10, 0, MaxPaperMm);
    page.bottomMm = number(attributes, QLatin1String("BottomMargin"), 10, 0, MaxPaperMm);
    // For example, on a 210 mm wide sheet, margins of 100 and 110 mm sum to 210 and are refused,
    // because no content width would be left.
    if (page.leftMm + page.rightMm >= page.widthMm || page.topMm + page.bottomMm >= page.heightMm)
        return Failure{QStringLiteral("the margins leave no room on the paper")};
    return std::nullopt;
}

// The tallest text row of the flowing bands, with its memo's name.
std::pair<qreal, QString> tallestRow(const ReportLayout &layout)
{
    std::pair<qreal, QString> tallest{0, QString()};
    const auto measure = [&tallest](const ReportBand &band) {
        for (const MemoView &memo : band.memos) {
            // For example, a 13 px font with line spacing 2 gives 13 x 1.25 + 2 = 18.25 px.
            const qreal row = memo.font.heightPx * RowPerCharacterHeight + memo.lineSpacing;
            if (row > tallest.first)
                tallest = {row, memo.name};
        }
    };
    // Only the master data and the summary are measured, the bands that repeat or flow with the
    // data.
    measure(layout.masterData);
    if (layout.reportSummary)
        measure(*layout.reportSummary);
    return tallest;
}

// The room for data is the content height in pixels, less the taller top area of any page and less
// the page footer.
std::optional<Failure> checkDataRoom(const ReportLayout &layout)
{
    const qreal contentPx =
        (layout.page.heightMm - layout.page.topMm - layout.page.bottomMm) * ReportLayout::PixelsPerMm;
    const auto height = [](const std::optional<ReportBand> &band) { return band ? band->height : 0.0; };
    const bool headerOnFirst = layout.pageHeader && layout.pageHeader->printOnFirstPage;
    // The first page holds the title, plus the page header only if it prints there; later pages
    // hold just the header. The larger of the two therefore bounds every page. For example, with a
    // title of 100 and a header of 40 printed on page one, top is 140; without that header on page
    // one, top is max(100, 40) = 100.
    const qreal firstPageTop = height(layout.reportTitle) + (headerOnFirst ? height(layout.pageHeader) : 0.0);
    const qreal top = std::max(firstPageTop, height(layout.pageHeader));
    const qreal room = contentPx - top - height(layout.pageFooter);
    if (room < MinDataRoomMm * ReportLayout::PixelsPerMm)
        return Failure{QStringLiteral("the title, page header and page footer leave no room for the data")};
    const auto [row, memo] = tallestRow(layout);
    // For example, with 18.25 px rows, room must be at least 36.5 px.
    if (row * MinRowsPerPage > room)
        return Failure{QStringLiteral("the text rows of memo view \"%1\" (font height and line spacing, %2 px) "
                                      "leave room for fewer than %3 on a page")
                           .arg(memo)
                           .arg(row, 0, 'f', 1)
                           .arg(MinRowsPerPage)};
    return std::nullopt;
}

// Fills layout from one TfrxReportPage element and returns the first reason it cannot print, or
// nothing.
std::optional<Failure> readPage(QXmlStreamReader &xml, ReportLayout &layout)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    // On bad paper the page element is skipped whole, so readBytes keeps its place among the
    // siblings and can still detect XML errors after it.
    if (auto failure = readPaper(attributes, layout.page)) {
        xml.skipCurrentElement();
        return failure;
    }
    const qreal pageHeightPx = layout.page.heightMm * ReportLayout::PixelsPerMm;
    // ParentFont defaults to false here; if it is explicitly true, the page font is a default
    // FontSpec.
    const FontSpec pageFont = font(attributes, FontSpec{}, false);
    bool haveMaster = false;
    int memoViews = 0;
    // Keeps the binding of the first master band seen, to name it when no master band is bound to
    // DataSetName.
    QString firstMasterBinding;
    bool sawMaster = false;
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (name == QLatin1String("TfrxMasterData")) {
            const QString bound = boundDataSet(xml.attributes());
            if (!sawMaster)
                firstMasterBinding = bound;
            sawMaster = true;
            // The binding match ignores case. Later matching master bands, and master bands bound
            // elsewhere, fall through and are skipped below.
            const bool ours = bound.compare(TemplateReader::DataSetName, Qt::CaseInsensitive) == 0;
            if (ours && !haveMaster) {
                layout.masterData = readBand(xml, pageFont, pageHeightPx, true, memoViews);
                haveMaster = true;
                // readBand has already consumed the element, so skipping it again would swallow
                // the next sibling.
                continue;
            }
        }
        std::optional<ReportBand> *slot = nullptr;
        if (name == QLatin1String("TfrxReportTitle"))
            slot = &layout.reportTitle;
        else if (name == QLatin1String("TfrxPageHeader"))
            slot = &layout.pageHeader;
        else if (name == QLatin1String("TfrxPageFooter"))
            slot = &layout.pageFooter;
        else if (name == QLatin1String("TfrxReportSummary"))
            slot = &layout.reportSummary;
        // Only the first band of each kind is read, and duplicates are skipped. The summary is the
        // only fixed kind passed as flowing, so it alone of these may stretch.
        if (slot && !*slot)
            *slot = readBand(xml, pageFont, pageHeightPx, slot == &layout.reportSummary, memoViews);
        else
            xml.skipCurrentElement();
    }
    // On an XML error nothing is reported here; readBytes reads on and reports the parse error,
    // which outranks any other reason.
    if (xml.hasError())
        return std::nullopt;
    if (!sawMaster)
        return Failure{QStringLiteral("its page has no master data band (TfrxMasterData)")};
    if (!haveMaster)
        return Failure{QStringLiteral("its master data band is bound to the data set \"%1\", not to \"%2\"")
                           .arg(firstMasterBinding, TemplateReader::DataSetName)};
    if (memoViews > MaxMemoViews)
        return Failure{
            QStringLiteral("it has %1 memo views in its bands, more than %2").arg(memoViews).arg(MaxMemoViews)};
    // Room is checked last, once every band that affects it is known.
    return checkDataRoom(layout);
}

QString displayName(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Refused is a status canFallBack rejects. The message is prefixed with the file name in native
// form.
TemplateReadResult refused(const QString &source, const QString &reason)
{
    TemplateReadResult result;
    result.status = TemplateReadResult::Status::Refused;
    result.error = QStringLiteral("Report template %1 refused: %2").arg(displayName(source), reason);
    return result;
}

// Used for the Missing and Unreadable statuses, whose messages already name the file.
TemplateReadResult notRead(TemplateReadResult::Status status, const QString &message)
{
    TemplateReadResult result;
    result.status = status;
    result.error = message;
    return result;
}
} // namespace

TemplateReadResult TemplateReader::readFile(const QString &path)
{
    const QFileInfo info(path);
    // A missing file gets its own status, so the caller can fall back to another layout.
    if (!info.exists())
        return notRead(TemplateReadResult::Status::Missing,
                       QStringLiteral("Report template %1 not found").arg(displayName(path)));
    // Folders, and pipes that could block the window, are not templates.
    if (!info.isFile())
        return notRead(TemplateReadResult::Status::Unreadable,
                       QStringLiteral("Report template %1 cannot be read: it is not a file").arg(displayName(path)));
    // The size is checked before opening and again after reading, since the file may change in
    // between.
    if (info.size() > MaxFileSize)
        return refused(path, QStringLiteral("it is larger than %1 bytes").arg(MaxFileSize));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return notRead(
            TemplateReadResult::Status::Unreadable,
            QStringLiteral("Report template %1 cannot be read: %2").arg(displayName(path), file.errorString()));
    // Reading one byte past the limit detects an oversized file without reading all of it.
    const QByteArray data = file.read(MaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return notRead(
            TemplateReadResult::Status::Unreadable,
            QStringLiteral("Report template %1 cannot be read: %2").arg(displayName(path), file.errorString()));
    if (data.size() > MaxFileSize)
        return refused(path, QStringLiteral("it is larger than %1 bytes").arg(MaxFileSize));
    return readBytes(data, path);
}

TemplateReadResult TemplateReader::readBytes(const QByteArray &data, const QString &sourceName)
{
    // The XML is parsed straight from the bytes. sourceName only labels messages and the layout.
    QXmlStreamReader xml(data);
    ReportLayout layout;
    layout.source = sourceName;
    std::optional<Failure> failure;
    bool havePage = false;
    // An empty document or one with no element finds no start element, and the error check below
    // then refuses it.
    if (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("TfrxReport"))
            return refused(sourceName, QStringLiteral("its root element is <%1>, not <TfrxReport>").arg(xml.name()));
        while (xml.readNextStartElement()) {
            // Only the first TfrxReportPage is read; later pages and all other children are
            // skipped.
            if (xml.name() == QLatin1String("TfrxReportPage") && !havePage) {
                havePage = true;
                failure = readPage(xml, layout);
                continue;
            }
            xml.skipCurrentElement();
        }
    }
    // Read to the end: a template cut short after its page is still broken.
    while (!xml.atEnd())
        xml.readNext();
    // A parse error outranks every other reason, including a failure already returned by readPage.
    if (xml.hasError())
        return refused(sourceName, QStringLiteral("it is not well-formed XML (line %1, column %2: %3)")
                                       .arg(xml.lineNumber())
                                       .arg(xml.columnNumber())
                                       .arg(xml.errorString()));
    if (!havePage)
        return refused(sourceName, QStringLiteral("it has no report page (TfrxReportPage)"));
    // readPage's reason is used only when the XML was well-formed and a page existed.
    if (failure)
        return refused(sourceName, failure->reason);
    TemplateReadResult result;
    result.status = TemplateReadResult::Status::Loaded;
    result.layout = layout;
    return result;
}

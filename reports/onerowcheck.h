#pragma once

#include <QRawFont>

#include <optional>

class QFont;
class QPaintDevice;
class QString;
class QTextOption;

// Counting pages needs the height of every stretching memo, but shaping each record's text to learn it
// would double the work. Plain Latin text whose unshaped advances leave a clear margin in the row can only
// take one row of the memo's first font, whose height is measured once here.
class OneRowCheck
{
public:
    OneRowCheck(const QFont &font, const QTextOption &option, qreal rowWidth, QPaintDevice *device);

    // The height of the one row `text` takes, or nothing when only a real layout can tell.
    std::optional<qreal> rowHeight(const QString &text) const;

private:
    QRawFont m_font;
    qreal m_limit = 0;
    std::optional<qreal> m_rowHeight;
};

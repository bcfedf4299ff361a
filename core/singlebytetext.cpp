/*
 * Converts text to one byte per character, writing '?' for each character whose code is above the
 * given limit.
 */
#include "singlebytetext.h"

QByteArray toSingleByte(QStringView text, char32_t highest)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A surrogate pair is one character and becomes one '?'.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        // A paired or lone surrogate becomes 0xFFFFFFFF, which is above any limit, so U+1F600
        // gives one '?'.
        const char32_t code = c.isSurrogate() ? 0xFFFFFFFF : c.unicode();
        out.append(code <= highest ? static_cast<char>(code) : '?');
    }
    return out;
}

/*
 * Splits a memo's raw text into literal runs and bracketed expressions, and later joins them back
 * together with one record's values. parse scans the text once: a '[' that has a matching ']'
 * becomes an expression segment, which kindOf classifies. Any other character stays literal,
 * including unmatched brackets. evaluate walks the segments in order and never parses again, so
 * the values it inserts appear exactly as given.
 */
#include "memotext.h"

namespace {
// Names are compared after trimming and without regard to case, so " page# " is PageNumber; every
// other name is Unknown.
MemoText::Kind kindOf(const QString &expression)
{
    const QString name = expression.trimmed();
    if (name.compare(QLatin1String("SingleLine"), Qt::CaseInsensitive) == 0)
        return MemoText::Kind::SingleLine;
    if (name.compare(QLatin1String("Page#"), Qt::CaseInsensitive) == 0)
        return MemoText::Kind::PageNumber;
    if (name.compare(QLatin1String("TotalPages#"), Qt::CaseInsensitive) == 0)
        return MemoText::Kind::TotalPages;
    if (name.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0)
        return MemoText::Kind::Date;
    if (name.compare(QLatin1String("Time"), Qt::CaseInsensitive) == 0)
        return MemoText::Kind::Time;
    if (name.compare(QLatin1String("VerificationCode"), Qt::CaseInsensitive) == 0)
        return MemoText::Kind::VerificationCode;
    return MemoText::Kind::Unknown;
}

// Index of the bracket that closes the one at `open`, counting nested pairs; -1 when it never closes.
qsizetype closingBracket(const QString &raw, qsizetype open)
{
    // Depth counts the bracket at `open` itself. In "[a[b]c]" starting at 0, depth goes 1, 2, 1,
    // 0, and index 6 is returned.
    int depth = 0;
    for (qsizetype i = open; i < raw.size(); ++i) {
        if (raw.at(i) == QLatin1Char('['))
            ++depth;
        else if (raw.at(i) == QLatin1Char(']') && --depth == 0)
            return i;
    }
    return -1;
}
} // namespace

MemoText MemoText::parse(const QString &raw)
{
    MemoText result;
    QString literal;
    qsizetype i = 0;
    while (i < raw.size()) {
        // A '[' that never closes yields -1 and is kept as a literal character, like any ']' met
        // outside an expression.
        const qsizetype close = raw.at(i) == QLatin1Char('[') ? closingBracket(raw, i) : -1;
        if (close < 0) {
            literal += raw.at(i);
            ++i;
            continue;
        }
        // The pending literal is flushed first so segments stay in text order; between two
        // adjacent expressions it is empty and adds nothing.
        if (!literal.isEmpty())
            result.m_segments.append({Kind::Literal, literal});
        literal.clear();
        // The expression leaves out both outer brackets. "[]" gives an empty name and "[a[b]]"
        // gives "a[b]", both Unknown.
        const QString expression = raw.mid(i + 1, close - i - 1);
        result.m_segments.append({kindOf(expression), expression});
        i = close + 1;
    }
    if (!literal.isEmpty())
        result.m_segments.append({Kind::Literal, literal});
    return result;
}

QString MemoText::evaluate(const Values &values) const
{
    QString out;
    for (const Segment &segment : m_segments) {
        switch (segment.kind) {
        case Kind::Literal:
            out += segment.text;
            break;
        case Kind::SingleLine:
            out += values.singleLine;
            break;
        case Kind::PageNumber:
            out += QString::number(values.page);
            break;
        case Kind::TotalPages:
            out += QString::number(values.totalPages);
            break;
        case Kind::Date:
            out += values.date;
            break;
        case Kind::Time:
            out += values.time;
            break;
        case Kind::VerificationCode:
            out += values.verificationCode;
            break;
        // An Unknown expression prints nothing, not even its bracketed text.
        case Kind::Unknown:
            break;
        }
    }
    return out;
}

/*
 * Collects the texts a program can show from its C++ source and readies them for searching prose.
 * fromFolders passes each .cpp and .h file of the given folders to fromSource, which skips files
 * with a main function, strips comments and preprocessor lines, unescapes each literal and keeps
 * new ones that read as words and don't end in a line feed. pattern turns such a text into a
 * regular expression, and plain reduces Markdown to the simplified text those expressions are run
 * on.
 */
#include "programtexts.h"

#include <QDir>
#include <QFile>

namespace ProgramTexts {
namespace {
// A backslash before n or r gives a line feed or carriage return, before anything else the
// character itself, so an escaped quote becomes a plain quote; a backslash at the very end stays.
QString unescape(const QString &literal)
{
    QString text;
    for (int i = 0; i < literal.size(); ++i) {
        if (literal[i] != QLatin1Char('\\') || i + 1 == literal.size()) {
            text += literal[i];
            continue;
        }
        const QChar next = literal[++i];
        text += next == QLatin1Char('n') ? QChar('\n') : next == QLatin1Char('r') ? QChar('\r') : next;
    }
    return text;
}

// Needs two letters in a row, a blank later and a letter after it, so PanelTop fails; once n't is
// removed no apostrophe may remain, so Can't open passes.
bool readsAsWords(const QString &text)
{
    static const QRegularExpression words(QStringLiteral("[A-Za-z]{2,}.* .*[A-Za-z]"));
    // Date-time pictures quote their separators; an apostrophe elsewhere belongs to a word ("Can't").
    QString withoutContractions = text;
    withoutContractions.remove(QStringLiteral("n't"));
    return words.match(text).hasMatch() && !withoutContractions.contains(QLatin1Char('\''));
}
// Line comments and preprocessor lines go; a "//" inside a string literal stays.
QString withoutComments(const QString &source)
{
    QStringList kept;
    // Character literals such as '"' would open a string that never closes.
    static const QRegularExpression character(QStringLiteral("'(?:\\\\.|[^'\\\\])'"));
    for (QString line : source.split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        line.replace(character, QStringLiteral("' '"));
        bool inString = false;
        qsizetype end = line.size();
        for (qsizetype i = 0; i < line.size(); ++i) {
            // A backslash inside a string skips the next character, so an escaped quote does not
            // end the string.
            if (inString && line[i] == QLatin1Char('\\')) {
                ++i;
                continue;
            }
            if (line[i] == QLatin1Char('"'))
                inString = !inString;
            if (!inString && line.mid(i, 2) == QStringLiteral("//")) {
                end = i;
                break;
            }
        }
        kept << line.left(end);
    }
    return kept.join(QLatin1Char('\n'));
}
} // namespace

QStringList fromSource(const QString &source)
{
    if (source.contains(QStringLiteral("int main(")))
        return {};
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
    const QString code = withoutComments(source);
    QStringList texts;
    for (auto it = literal.globalMatch(code); it.hasNext();) {
        const QString text = unescape(it.next().captured(1));
        if (readsAsWords(text) && !text.endsWith(QLatin1Char('\n')) && !texts.contains(text))
            texts.append(text);
    }
    return texts;
}

QStringList fromFolders(const QString &root, const QStringList &folders)
{
    QStringList texts;
    for (const QString &folder : folders) {
        const QDir dir(root + QLatin1Char('/') + folder);
        for (const QString &name : dir.entryList({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files)) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QString &text : fromSource(QString::fromUtf8(file.readAll())))
                if (!texts.contains(text))
                    texts.append(text);
        }
    }
    return texts;
}

QRegularExpression pattern(const QString &text)
{
    static const QRegularExpression placeholder(QStringLiteral("%(?:\\d+|[0-9.]*[sdu])"));
    QString expression;
    int from = 0;
    // %% becomes % before matching, so %%z ends in a literal %z, since z is none of s, d or u.
    const QString simple = QString(text).replace(QStringLiteral("%%"), QStringLiteral("%")).simplified();
    for (auto it = placeholder.globalMatch(simple); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        expression += QRegularExpression::escape(simple.mid(from, match.capturedStart() - from));
        // Each placeholder needs one non-blank character, then lazily up to 80 more, so Lap %1 of
        // %2 does not match the simplified Lap of.
        expression += QStringLiteral("\\S.{0,80}?");
        from = match.capturedEnd();
    }
    expression += QRegularExpression::escape(simple.mid(from));
    // escape turns blanks into backslash-blank; plain blanks match the single spaces left in
    // simplified prose.
    expression.replace(QStringLiteral("\\ "), QStringLiteral(" "));
    // A line may end after a hyphen or a slash; the text then reads with a blank there.
    expression.replace(QStringLiteral("\\-"), QStringLiteral("\\- ?"));
    expression.replace(QStringLiteral("\\/"), QStringLiteral("\\/ ?"));
    return QRegularExpression(expression);
}

QString plain(const QString &markdownOrText)
{
    // Escaped asterisks are text; the others mark emphasis.
    static const QRegularExpression escaped(QStringLiteral("\\\\([!-/:-@\\[-`{-~])"));
    QString text = markdownOrText;
    // Escaped asterisks are parked as \x01 so removing ** leaves them, and are restored
    // afterwards.
    text.replace(QStringLiteral("\\*"), QStringLiteral("\x01"));
    text.replace(QStringLiteral("\\\n"), QStringLiteral(" "));
    text.remove(QLatin1Char('`'));
    text.remove(QStringLiteral("**"));
    // A backslash before ASCII punctuation goes, so \<NAME\> reads <NAME>.
    text.replace(escaped, QStringLiteral("\\1"));
    text.replace(QChar(0x01), QLatin1Char('*'));
    return text.simplified();
}
} // namespace ProgramTexts

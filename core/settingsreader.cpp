/*
 * Parses the settings file into calls on a SettingsTarget. The content is split into Latin-1 lines
 * once, and each section is found by searching for its marker lines anywhere in the file, so
 * sections may stand in any order. run() applies them in a fixed order and stops at the first
 * malformed one, so later sections are not applied. A missing section is skipped and leaves the
 * target's value alone, except the report folder, which falls back to the default.
 */
#include "settingsreader.h"

#include "settingskeys.h"
#include "settingssnapshot.h"

#include <QLatin1StringView>
#include <QStringList>

#include <optional>

namespace {

// CR, LF and CR LF each end one line; a line end at the very end adds no empty line, so
// "A\r\n\r\nB" gives "A", "", "B".
QStringList splitLines(const QByteArray &content)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = content.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = content.at(i);
        if (c != '\r' && c != '\n')
            continue;
        lines.append(QString::fromLatin1(content.constData() + start, i - start));
        if (c == '\r' && i + 1 < size && content.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(QString::fromLatin1(content.constData() + start, size - start));
    return lines;
}

// Spaces and tabs around the number are dropped and one sign is allowed; anything else, an empty
// text or a value outside int gives no number: " -12\t" is -12, while "1.0" and "+" are none.
std::optional<int> toWholeNumber(QStringView text)
{
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text = text.mid(1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    const QStringView digits = !text.isEmpty() && (text.front() == u'-' || text.front() == u'+') ? text.mid(1) : text;
    if (digits.isEmpty())
        return std::nullopt;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

class SettingsReader
{
public:
    SettingsReader(const QByteArray &content, const QString &defaultReportFolder, SettingsTarget &target)
        : m_lines(splitLines(content)), m_defaultReportFolder(defaultReportFolder), m_target(target)
    {}

    bool run()
    {
        if (!cmu212Testing() || !model())
            return false;
        for (int box = 0; box < historyBoxCount; ++box) {
            if (!history(static_cast<HistoryBox>(box)))
                return false;
        }
        return notes() && testType() && cabinetKey() && diagnosticTests() && dateFormat() && timeFormat() &&
               reportView() && testReportDir();
    }

private:
    // -1 when no line equals the marker.
    int find(const char *key, const char *word) const
    {
        const QString marker = QLatin1StringView(key) + QLatin1Char(' ') + QLatin1StringView(word);
        for (int i = 0; i < m_lines.size(); ++i) {
            // The whole line must equal the marker, case aside, with no trimming; the first match
            // wins, so of two identical markers only the first counts.
            if (m_lines.at(i).compare(marker, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
    int start(const char *key) const { return find(key, "START"); }
    int end(const char *key) const { return find(key, "END"); }

    std::optional<QString> line(int index) const
    {
        if (index < 0 || index >= m_lines.size())
            return std::nullopt;
        return m_lines.at(index);
    }
    std::optional<int> number(int index) const
    {
        const std::optional<QString> text = line(index);
        return text ? toWholeNumber(*text) : std::nullopt;
    }

    // Sections of one number right after START.
    template <typename Apply> bool single(const char *key, Apply apply)
    {
        // A missing section is not an error; a START line with nothing after it, or with no number
        // after it, is.
        const int at = start(key);
        if (at < 0)
            return true;
        const std::optional<int> value = number(at + 1);
        if (!value)
            return false;
        apply(*value);
        return true;
    }

    bool cmu212Testing()
    {
        return single(SettingsKeys::cmu212Testing, [this](int v) { m_target.setCmu212Entry(v == 1); });
    }
    bool model()
    {
        return single(SettingsKeys::model, [this](int v) { m_target.selectModel(v); });
    }
    bool history(HistoryBox box)
    {
        const char *key = SettingsKeys::history[static_cast<int>(box)];
        const int first = start(key);
        const int last = end(key);
        if (first < 0 || last < 0)
            return true;
        // Entries lie between the selection line and END, and none are added when END comes right
        // after the selection. They are added before the selection is checked, so a bad selection
        // fails after the entries were applied.
        if (first + 2 < last)
            m_target.addHistoryEntries(box, m_lines.mid(first + 2, last - first - 2));
        const std::optional<int> selected = number(first + 1);
        if (!selected)
            return false;
        m_target.selectHistory(box, *selected);
        return true;
    }
    bool notes()
    {
        const int at = start(SettingsKeys::notes);
        if (at < 0)
            return true;
        // Both note lines must exist, even if empty; a START among the last two lines fails the
        // file.
        const std::optional<QString> first = line(at + 1);
        const std::optional<QString> second = line(at + 2);
        if (!first || !second)
            return false;
        m_target.setNotes(*first, *second);
        return true;
    }
    // For example 5 becomes 1 and -7 becomes -1.
    bool testType()
    {
        // A radio group clamps: above its last item to the last, below zero to none.
        return single(SettingsKeys::testType, [this](int v) { m_target.selectTestType(qBound(-1, v, 1)); });
    }
    bool cabinetKey()
    {
        return single(SettingsKeys::cabinetKey, [this](int v) { m_target.setCabinetKey(v == 1); });
    }
    bool diagnosticTests()
    {
        const int first = start(SettingsKeys::diagnosticTests);
        const int last = end(SettingsKeys::diagnosticTests);
        if (first < 0 || last < 0)
            return true;
        // Reads one value per line until the END line or until diagnosticCount values, whichever
        // comes first.
        for (int k = 0; k < SettingsSnapshot::diagnosticCount && first + 1 + k != last; ++k) {
            const std::optional<int> value = number(first + 1 + k);
            if (!value)
                return false;
            m_target.setDiagnosticCheck(k, *value == 1);
        }
        return true;
    }
    bool dateFormat()
    {
        return single(SettingsKeys::dateFormat, [this](int v) { m_target.selectDateFormat(v); });
    }
    bool timeFormat()
    {
        return single(SettingsKeys::timeFormat, [this](int v) { m_target.selectTimeFormat(v); });
    }
    bool reportView()
    {
        return single(SettingsKeys::reportView, [this](int v) { m_target.setReportViewTerse(v == 1); });
    }
    bool testReportDir()
    {
        const int at = start(SettingsKeys::testReportDir);
        if (at < 0) {
            m_target.setReportFolder(m_defaultReportFolder);
            return true;
        }
        const std::optional<QString> folder = line(at + 1);
        if (!folder)
            return false;
        // An empty line after the marker counts as no folder and gives the default too.
        m_target.setReportFolder(folder->isEmpty() ? m_defaultReportFolder : *folder);
        return true;
    }

    const QStringList m_lines;
    const QString m_defaultReportFolder;
    SettingsTarget &m_target;
};

} // namespace

bool applySettings(const QByteArray &content, const QString &defaultReportFolder, SettingsTarget &target)
{
    return SettingsReader(content, defaultReportFolder, target).run();
}

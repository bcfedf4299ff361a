/*
 * Builds the settings file bytes from a snapshot. SectionWriter collects lines that each end in CR
 * LF. serializeSettings wraps each section in "<key> START" and "<key> END" lines around its
 * values, in one fixed order. Numbers are written in decimal, flags as 1 or 0, and texts as 7-bit
 * ASCII.
 */
#include "settingswriter.h"

#include "settingskeys.h"
#include "singlebytetext.h"

namespace {

// Remembers the key of the open section so that end() writes the matching marker. begin() must
// come before end(), and m_key points at a key string that has to outlive the section.
class SectionWriter
{
public:
    void begin(const char *key)
    {
        m_key = key;
        line(QByteArray(key) + " START");
    }
    void end() { line(QByteArray(m_key) + " END"); }
    void number(int value) { line(QByteArray::number(value)); }
    void flag(bool value) { line(value ? "1" : "0"); }
    void text(const QString &value)
    {
        QByteArray bytes = toSingleByte(value, asciiHighest);
        bytes.replace('\r', '?').replace('\n', '?');
        line(bytes);
    }
    QByteArray content() const { return m_content; }

private:
    void line(const QByteArray &bytes) { m_content += bytes + "\r\n"; }

    QByteArray m_content;
    const char *m_key = "";
};

} // namespace

QByteArray serializeSettings(const SettingsSnapshot &settings)
{
    SectionWriter w;
    w.begin(SettingsKeys::model);
    w.number(settings.model);
    w.end();
    // A history section holds its selected position first, then one line per entry. An empty list
    // gives the position line alone.
    for (int box = 0; box < historyBoxCount; ++box) {
        const HistoryList &history = settings.histories[box];
        w.begin(SettingsKeys::history[box]);
        w.number(history.selected);
        for (const QString &entry : history.entries)
            w.text(entry);
        w.end();
    }
    w.begin(SettingsKeys::notes);
    w.text(settings.notes1);
    w.text(settings.notes2);
    w.end();
    w.begin(SettingsKeys::testType);
    w.number(settings.testType);
    w.end();
    w.begin(SettingsKeys::cabinetKey);
    w.flag(settings.cabinetKey);
    w.end();
    w.begin(SettingsKeys::diagnosticTests);
    for (bool checked : settings.diagnostics)
        w.flag(checked);
    w.end();
    w.begin(SettingsKeys::dateFormat);
    w.number(settings.dateFormat);
    w.end();
    w.begin(SettingsKeys::timeFormat);
    w.number(settings.timeFormat);
    w.end();
    w.begin(SettingsKeys::reportView);
    w.flag(settings.reportViewTerse);
    w.end();
    // This section is written near the end, although loading applies it first. That works because
    // the reader finds each section by its marker, not by its place in the file.
    w.begin(SettingsKeys::cmu212Testing);
    w.flag(settings.cmu212Entry);
    w.end();
    w.begin(SettingsKeys::testReportDir);
    w.text(settings.reportFolder);
    w.end();
    return w.content();
}

/*
 * Holds everything the views show of one run: a verbose report at slot 0 and a terse one at slot
 * 1, plus the verdicts, lap status, failure count, end state and verification code. Each setter
 * stores its value first and then emits the matching signal, so an observer that reads the
 * document from a slot already sees the new state. A live run calls start, then startReport for
 * each report, then write, open, finish and markEnded in that order. load rebuilds the same state
 * from stored report bytes instead. Every written piece of text is kept twice: as coloured lines
 * and as UTF-8 bytes, each line followed by CR LF.
 */
#include "rundocument.h"

#include <QRegularExpression>

#include <algorithm>

namespace {
// Besides line ends, the characters a text document takes as paragraph ends: a view splits a line at each.
bool endsParagraph(QChar c)
{
    const char16_t code = c.unicode();
    // These are the same characters the lineEnd expression in append splits on, so a line without
    // any of them can skip the regular expression.
    return code == u'\r' || code == u'\n' || code == 0x2029 || code == 0xFDD0 || code == 0xFDD1;
}

// This is the same text as ReportText::FailMarker. load relies on it to make red again the lines a
// run wrote in red.
const QString FailureMarker = QStringLiteral("Fail**");
} // namespace

RunDocument::RunDocument(QObject *parent) : QObject(parent) {}

void RunDocument::start(const RunPlan &plan)
{
    m_plan = plan;
    // A default Text has no header, no lines, no bytes and the black writing colour.
    m_reports[0] = Text();
    m_reports[1] = Text();
    m_checks.clear();
    m_lapStatus.clear();
    m_failures = 0;
    m_end = RunEnd();
    m_finished = false;
    m_verificationCode.clear();
    emit started(plan);
}

void RunDocument::startReport(Report report, const RunHeader &header)
{
    // Replacing the whole Text drops every line written to this report before it, such as the
    // "Calling" line that prepare writes before the headers.
    m_reports[index(report)] = Text{header, {}, {}, Ink::Black};
    emit reportStarted(report);
}

void RunDocument::write(Report report, const ReportLine &line)
{
    Text &text = m_reports[index(report)];
    // The line's own colours bracket it. For example, testerLost() is {text, Red, Black}: the
    // colour turns red, the line is written red, and the colour goes back to black for the lines
    // after it.
    setWritingColour(report, line.before);
    // Only lines at or past this index are new. A text that split into several lines emits
    // lineAdded once for each piece.
    const qsizetype first = text.lines.size();
    append(text, line.text, text.writingColour);
    for (qsizetype i = first; i < text.lines.size(); ++i)
        emit lineAdded(report, text.lines.at(i));
    setWritingColour(report, line.after);
}

void RunDocument::setWritingColour(Report report, Ink ink)
{
    // Unchanged keeps the current colour and emits nothing.
    if (ink == Ink::Unchanged)
        return;
    m_reports[index(report)].writingColour = ink;
    emit writingColourChanged(report, ink);
}

void RunDocument::append(Text &text, const QString &line, Ink ink)
{
    // "\r\n" is tried first, so a CR LF pair counts as one break rather than two.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|[\r\n\\x{2029}\\x{fdd0}\\x{fdd1}]"));
    const QStringList parts =
        std::none_of(line.begin(), line.end(), endsParagraph) ? QStringList{line} : line.split(lineEnd);
    for (const QString &part : parts) {
        text.lines.append(Line{part, ink});
        text.text += part.toUtf8();
        // Appending CR LF after each piece gives the byte layout that load and the last-report
        // files expect.
        text.text += "\r\n";
    }
}

void RunDocument::setLapStatus(const QString &text)
{
    m_lapStatus = text;
    emit lapStatusChanged(text);
}

void RunDocument::countFailure()
{
    ++m_failures;
    emit failuresChanged(m_failures);
}

void RunDocument::addVerdict(const CheckResult &result)
{
    m_checks << result;
    emit checkFinished(result);
}

void RunDocument::open(const RunEnd &start)
{
    m_end = start;
    emit opened(start);
}

void RunDocument::finish(const RunEnd &end)
{
    m_end = end;
    m_finished = true;
    emit finished(end);
}

void RunDocument::markEnded()
{
    emit ended(m_end);
}

void RunDocument::setVerificationCode(const QString &code)
{
    m_verificationCode = code;
    emit verificationCodeChanged(code);
}

void RunDocument::load(const QByteArray &verbose, const QByteArray &terse, int failures,
                       const QString &verificationCode)
{
    m_plan = RunPlan();
    m_checks.clear();
    m_lapStatus.clear();
    m_end = RunEnd();
    // A loaded run has only its failure count in m_end; the outcome, times, laps and checks keep
    // their defaults.
    m_end.failures = failures;
    m_failures = failures;
    m_finished = true;
    m_verificationCode = verificationCode;
    for (Report report : {Report::Verbose, Report::Terse}) {
        Text &text = m_reports[index(report)];
        text = Text();
        // The stored bytes end with CR LF, so splitting leaves an empty last element. For example,
        // "a\r\nb\r\n" gives ["a","b",""], and the next step turns that into ["a","b"]; empty
        // input gives [""], which becomes no lines at all.
        QStringList lines = QString::fromUtf8(report == Report::Terse ? terse : verbose).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        // The stored text has no colours; a failed check's line is red as the run wrote it.
        for (const QString &line : lines)
            append(text, line, line.contains(FailureMarker) ? Ink::Red : Ink::Black);
    }
    emit loaded();
}

QStringList RunDocument::lineTexts(Report report) const
{
    QStringList texts;
    // lineTexts returns the text of each line with its colour dropped, in report order.
    for (const Line &line : lines(report))
        texts << line.text;
    return texts;
}

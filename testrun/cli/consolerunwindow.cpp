#include "consolerunwindow.h"

#include "core/eventlog.h"

#include <QRegularExpression>

#include <poll.h>
#include <unistd.h>

ConsoleRunWindow::ConsoleRunWindow(const RunSetup &setup, bool keyInserted, std::FILE *progress)
    : m_setup(setup), m_progress(progress), m_keyAnsweredBeforehand(keyInserted)
{}

void ConsoleRunWindow::interrupt()
{
    ++m_interrupts;
    if (m_interrupts > 1) {
        m_closeRequested = true;
        return;
    }
    m_progress.say(QStringLiteral("Interrupted: cancelling the test (interrupt again to stop at once)"));
    // As the Cancel question's Yes: its log entry, then the flag the run reads inside a check.
    EventLog(logFileName()).append("Test Canceled\r\n", {});
    m_cancelFlag = 1;
    // A key prompt waiting for Enter lets the run go on to the check, where it sees the flag.
    m_keyInserted = true;
}

bool ConsoleRunWindow::diagnosticTicked(int item) const
{
    return item >= 0 && item < int(m_setup.diagnosticsTicked.size()) && m_setup.diagnosticsTicked[item];
}

QString ConsoleRunWindow::logFileName() const
{
    return EventLog::defaultFileName();
}

void ConsoleRunWindow::clearReport(Report report)
{
    text(report) = Text();
}

void ConsoleRunWindow::addReportLine(Report report, const QString &line)
{
    // A text with line ends shows as several lines in a view, and is kept so.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|[\r\n\\x{2029}\\x{fdd0}\\x{fdd1}]"));
    Text &t = text(report);
    for (const QString &part : line.split(lineEnd)) {
        t.lines << part;
        t.inks << t.writingColour;
        t.utf8 += part.toUtf8() + "\r\n";
    }
}

void ConsoleRunWindow::setCancelFlag(int value)
{
    // An interrupt before the run's own reset of the flag still cancels: the terminal has no question to
    // ask again.
    m_cancelFlag = m_interrupts > 0 ? 1 : value;
}

void ConsoleRunWindow::showConnectionFailure()
{
    m_progress.say(text(Report::Verbose).lines.value(1));
}

void ConsoleRunWindow::showKeyPrompt()
{
    if (m_keyAnsweredBeforehand) {
        m_keyInserted = true;
        return;
    }
    m_keyInserted = m_interrupts > 0;
    m_keyPromptShown = true;
    m_progress.say(QStringLiteral("Insert Cabinet Memory Key, then press Enter"));
}

bool ConsoleRunWindow::keyInserted() const
{
    if (!m_keyInserted && m_keyPromptShown)
        readKeyAnswer();
    return m_keyInserted;
}

void ConsoleRunWindow::readKeyAnswer() const
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, 0) <= 0)
        return;
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) == 1) {
        if (byte == '\n') {
            m_keyInserted = true;
            return;
        }
        if (::poll(&input, 1, 0) <= 0)
            return;
    }
    // Standard input has ended: nobody is left to answer, as with a window that was closed.
    m_closeRequested = true;
    m_progress.say(QStringLiteral("Standard input ended at the key prompt: the test is stopped"));
}

void ConsoleRunWindow::askPowerDown()
{
    m_progress.say(QStringLiteral("Removing power from the CMU"));
}

void ConsoleRunWindow::runStarted(const RunPlan &plan)
{
    m_progress.setTotal(int(plan.checks.size()) * plan.laps);
}

void ConsoleRunWindow::runFinished(const RunEnd &end)
{
    m_end = end;
    m_progress.say(
        m_stateText + QStringLiteral(", ") +
        (end.failures == 0 ? QStringLiteral("no failures") : QStringLiteral("failure count = %1").arg(end.failures)));
}

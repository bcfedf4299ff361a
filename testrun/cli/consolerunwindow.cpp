#include "consolerunwindow.h"

#include "core/eventlog.h"
#include "testrun/document/rundocument.h"

#include <poll.h>
#include <unistd.h>

ConsoleRunWindow::ConsoleRunWindow(const RunSetup &setup, bool keyInserted, RunDocument &document, std::FILE *progress)
    : m_setup(setup), m_document(document), m_progress(progress), m_keyAnsweredBeforehand(keyInserted)
{
    QObject::connect(&document, &RunDocument::started, &document,
                     [this](const RunPlan &plan) { m_progress.setTotal(int(plan.checks.size()) * plan.laps); });
    QObject::connect(&document, &RunDocument::lapStatusChanged, &document,
                     [this](const QString &text) { m_progress.say(text); });
    QObject::connect(&document, &RunDocument::checkFinished, &document,
                     [this] { m_progress.checkDone(m_document.failures()); });
    QObject::connect(&document, &RunDocument::finished, &document, [this](const RunEnd &end) {
        m_progress.say(m_stateText + QStringLiteral(", ") +
                       (end.failures == 0 ? QStringLiteral("no failures")
                                          : QStringLiteral("failure count = %1").arg(end.failures)));
    });
}

void ConsoleRunWindow::interrupt()
{
    ++m_interrupts;
    if (m_interrupts > 1) {
        m_closeRequested = true;
        return;
    }
    m_progress.say(QStringLiteral(
        "Interrupted: cancelling the test at the next reply of a check (interrupt again to end it sooner)"));
    // As the Cancel question's Yes: its log entry, then the flag the run reads inside a check.
    EventLog(m_setup.inputs.logFileName).append("Test Canceled\r\n", {});
    m_cancelFlag = 1;
    // A key prompt waiting for Enter lets the run go on to the check, where it sees the flag.
    m_keyInserted = true;
}

void ConsoleRunWindow::setCancelFlag(int value)
{
    // An interrupt before the run's own reset of the flag still cancels: the terminal has no question to
    // ask again.
    m_cancelFlag = m_interrupts > 0 ? 1 : value;
}

void ConsoleRunWindow::showConnectionFailure()
{
    m_progress.say(m_document.lines(Report::Verbose).value(1).text);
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

/*
 * Drives the real main window through whole runs for tests. The constructor sets process-wide
 * state first: date formats reset to the C locale, then either the simulated tester driver with a
 * clock on the virtual pump's elapsed time, or no driver with a fixed clock. It then records
 * dialogs, creates and shows the window on a temporary or given folder, and hooks every pump to
 * play the operator. The destructor unhooks the pump before the window goes, then clears the
 * global clock and driver. Helpers click buttons by object name, read the driver's received
 * commands, dump reports as tagged lines and read program files.
 */
#include "runfixture.h"
#include "forms/ui/testsettingsscreen.h"
#include "history/seal/benchkey.h"
#include "tests/ui/controlfinder.h"

#include "app/tformmain.h"
#include "core/datetimeformats.h"
#include "reports/ui/reportview.h"
#include "testrun/runclock.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

RunFixture::RunFixture(const Scenario &scenario, Tester tester, const QString &folder) : m_givenFolder(folder)
{
    DateTimeFormats::instance().reset();
    DateTimeFormats::instance().setLocale(QLocale::c());
    if (tester == Tester::InProcess) {
        m_scopedPump = std::make_unique<ScopedEventPump>(&m_pump);
        m_driver = std::make_unique<SimulatedTesterDriver>(scenario);
        setFtdiDriver(m_driver.get());
        // The clock advances only as the pump's virtual time does: after 1500 ms pumped it reads
        // the start moment plus 1.5 s.
        setRunClock([this] { return startMoment().addMSecs(m_pump.elapsedMs()); });
    } else {
        setFtdiDriver(nullptr);
        // Without the simulated tester the clock stays at the start moment, so timestamps in
        // reports and files do not depend on real time.
        setRunClock([] { return startMoment(); });
    }
    // Every dialog is answered with 1 at once, keeping the command list and frame geometry of that
    // moment for later checks.
    m_dialogs.execAnswer = [this](QDialog *dialog) {
        ++powerDownDialogs;
        commandsAtDialog = commands();
        dialogGeometry = dialog->frameGeometry();
        return 1;
    };
    // A bench that has started before: its key is there, so the log holds the run's entries alone.
    if (m_givenFolder.isEmpty())
        BenchKey::open(m_folder.path() + QLatin1Char('/'));
    m_window = std::make_unique<TFormMain>(m_givenFolder.isEmpty() ? m_folder.path() : m_givenFolder);
    m_window->show();
    m_pump.onProcessEvents = [this] {
        if (operatorAction)
            operatorAction();
        // A hidden prompt resets the count, so only consecutive pumps with the prompt shown are
        // counted.
        if (control<QFrame>(m_window, "PanelCabinetMemoryKeyPrompt")->isHidden()) {
            m_promptPumps = 0;
            return;
        }
        // A prompt nobody can answer (its window closed) must not hold a test for ever.
        if (++m_promptPumps > MaxUnansweredPromptPumps) {
            mistakes << QStringLiteral("key prompt left waiting");
            control<QToolButton>(m_window, "SpeedButtonCabinetMemoryKeyInserted")->click();
            return;
        }
        // With answerKeyPrompt false the prompt is left to operatorAction, but the waiting count
        // still runs.
        if (answerKeyPrompt) {
            ++keyPrompts;
            click(control<QToolButton>(m_window, "SpeedButtonCabinetMemoryKeyInserted"));
        }
    };
}

RunFixture::~RunFixture()
{
    // Cleared before the window is reset, because the hook looks up controls through m_window.
    m_pump.onProcessEvents = nullptr;
    m_window.reset();
    // The clock lambda captures this and the driver is a member, so both globals are cleared
    // before the members are destroyed.
    setRunClock(nullptr);
    setFtdiDriver(nullptr);
    DateTimeFormats::instance().reset();
}

QDateTime RunFixture::startMoment()
{
    return QDateTime(QDate(2021, 3, 5), QTime(14, 7, 0));
}

QString RunFixture::folder() const
{
    if (!m_givenFolder.isEmpty())
        return m_givenFolder;
    return m_folder.path() + QLatin1Char('/');
}

void RunFixture::enterUnit(int modelIndex, const QString &serialNumber)
{
    click(control<QToolButton>(m_window, "SpeedButtonMainMenu"));
    click(control<QToolButton>(m_window, "SpeedButtonCMUInfo"));
    control<QComboBox>(m_window, "ComboBoxModel")->setCurrentIndex(modelIndex);
    control<QLineEdit>(m_window, "EditSerialNumber")->clear();
    QTest::keyClicks(control<QLineEdit>(m_window, "EditSerialNumber"), serialNumber);
}

void RunFixture::runTest()
{
    click(control<QToolButton>(m_window, "SpeedButtonStartTest"));
    click(control<QToolButton>(m_window, "SpeedButtonCMUInfoYes"));
    click(control<QToolButton>(m_window, "SpeedButtonTestSettingsYes"));
}

void RunFixture::click(QAbstractButton *button)
{
    // The name gets " hidden" and/or " disabled", e.g. "SpeedButtonStartTest disabled"; the test
    // goes on and checks mistakes at the end.
    if (!button->isVisible() || !button->isEnabled()) {
        mistakes << button->objectName() + (button->isVisible() ? "" : " hidden") +
                        (button->isEnabled() ? "" : " disabled");
        return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

QStringList RunFixture::commands() const
{
    // With the program's own driver there is no record of received commands.
    if (!m_driver)
        return {};
    QStringList lines = QString::fromLatin1(m_driver->received()).split(QLatin1Char('\n'));
    // Each command ends in '\n': ">9002\n>1007\n" gives [">9002", ">1007"] once the trailing empty
    // entry is dropped.
    lines.removeLast();
    return lines;
}

QStringList RunFixture::commandsAfterIdentification() const
{
    const QStringList all = commands();
    const int identified = all.indexOf(QStringLiteral(">9002"));
    // Uses the first ">9002"; without one the result is empty.
    return identified < 0 ? QStringList() : all.mid(identified + 1);
}

QStringList RunFixture::dump(const ReportView *view)
{
    QStringList lines;
    for (int i = 0; i < view->lineCount(); ++i) {
        const QColor colour = view->lineColour(i);
        // Pure red becomes "R" and pure black "K"; any other colour is written as its name.
        const QString tag = colour == QColor(255, 0, 0) ? QStringLiteral("R")
                            : colour == QColor(0, 0, 0) ? QStringLiteral("K")
                                                        : colour.name();
        lines << tag + QLatin1Char(' ') + view->lineText(i);
    }
    return lines;
}

QStringList RunFixture::reports() const
{
    // Section headers match what goldenReportFile looks for.
    return QStringList{QStringLiteral("== verbose")} + dump(control<ReportView>(m_window, "RichEditVerboseReport")) +
           QStringList{QStringLiteral("== terse")} + dump(control<ReportView>(m_window, "RichEditCondensedReport"));
}

QByteArray RunFixture::fileBytes(const QString &name) const
{
    QFile file(folder() + name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

QByteArray RunFixture::runLog() const
{
    const QByteArray log = fileBytes(QStringLiteral("log.txt"));
    // The start entry ends at the first blank line; skipping its 4 bytes leaves the run's entries,
    // and without one the whole log is returned.
    const int startEntryEnd = log.indexOf("\r\n\r\n");
    return startEntryEnd < 0 ? log : log.mid(startEntryEnd + 4);
}

void tickDiagnostics(TFormMain &w, const QList<int> &items)
{
    w.testSettings().setTestTypeIndex(1);
    // Every item is set, so items left over from earlier checks are unticked.
    for (int i = 0; i < control<QListWidget>(&w, "CheckListBoxDiagnosticTests")->count(); ++i)
        control<QListWidget>(&w, "CheckListBoxDiagnosticTests")
            ->item(i)
            ->setCheckState(items.contains(i) ? Qt::Checked : Qt::Unchecked);
}

Scenario failingSevenAndTwentyTwo()
{
    Scenario scenario;
    scenario.failures = {1007, 1022};
    return scenario;
}

void enterDiagnosticsTwoLaps(RunFixture &f)
{
    TFormMain &w = f.window();
    control<QComboBox>(&w, "ComboBoxModel")->setCurrentIndex(0);
    tickDiagnostics(w, {0, 5, 20});
    control<QLineEdit>(&w, "EditLaps")->setText("2");
    control<QComboBox>(&w, "ComboBoxDateFormat")->setCurrentIndex(0);
    control<QComboBox>(&w, "ComboBoxTimeFormat")->setCurrentIndex(1);
    f.enterUnit(0, "D-99");
}

std::function<void()> once(RunFixture &f, const QString &command, std::function<void()> action)
{
    // Shared so that copies of the returned function see one flag and act at most once between
    // them; f is held by reference and must outlive it.
    auto done = std::make_shared<bool>(false);
    return [&f, command, action, done] {
        // The command must equal one whole received entry.
        if (*done || !f.commands().contains(command))
            return;
        *done = true;
        action();
    };
}

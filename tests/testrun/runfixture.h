#pragma once

#include "core/eventpump.h"
#include "sim/scenario.h"
#include "sim/simulatedtesterdriver.h"
#include "tests/ui/recordingdialogs.h"

#include <QColor>
#include <QDateTime>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class QAbstractButton;
class ReportView;
class TFormMain;

// The real main window in a fresh program folder, an in-process simulated tester on the virtual clock, and
// an operator who acts on the window whenever the run pumps messages: by default they answer the key prompt.
// With the program's own driver and pump instead, the window reaches whatever tester the driver finds, in
// real time, and nobody acts during the run.
class RunFixture
{
public:
    enum class Tester { InProcess, ProgramDriver };

    // `folder` (ending in '/'): the program folder to use instead of a fresh one, as a restarted program would.
    explicit RunFixture(const Scenario &scenario = Scenario(), Tester tester = Tester::InProcess,
                        const QString &folder = QString());
    ~RunFixture();
    RunFixture(const RunFixture &) = delete;
    RunFixture &operator=(const RunFixture &) = delete;

    // The run's clock: this moment plus the virtual time that has passed.
    static QDateTime startMoment();

    TFormMain &window() { return *m_window; }
    SimulatedTesterDriver &driver() { return *m_driver; }
    VirtualEventPump &pump() { return m_pump; }
    RecordingDialogs &dialogs() { return m_dialogs; }
    QString folder() const;

    // Opens the CMU information screen from the menu, picks the model and types a serial number.
    void enterUnit(int modelIndex, const QString &serialNumber = QStringLiteral("SN-4711"));
    // Start, Yes, Yes; returns once the run's handler has returned.
    void runTest();
    // Clicks a button as the operator would; one that is hidden or disabled is recorded as a mistake.
    void click(QAbstractButton *button);

    // Called on every message pump of the run, before the key prompt is answered.
    std::function<void()> operatorAction;
    bool answerKeyPrompt = true;
    int keyPrompts = 0;
    QStringList mistakes;
    int powerDownDialogs = 0;
    // The commands the tester received, one per entry, without line ends; "" for a bare line feed.
    QStringList commands() const;
    // The received commands after the tester's identification (">9002").
    QStringList commandsAfterIdentification() const;
    // What the tester had received when the power-down dialog was shown, and where it was shown.
    QStringList commandsAtDialog;
    QRect dialogGeometry;

    // "K text" or "R text" per line: colour, blank, text.
    static QStringList dump(const ReportView *view);
    // Both reports: "== verbose", its dump, "== terse", its dump.
    QStringList reports() const;
    QByteArray fileBytes(const QString &name) const;
    // Every log entry appended after the program's own start entry.
    QByteArray runLog() const;

private:
    static constexpr int MaxUnansweredPromptPumps = 100000;

    QTemporaryDir m_folder;
    QString m_givenFolder;
    RecordingDialogs m_dialogs;
    VirtualEventPump m_pump;
    std::unique_ptr<ScopedEventPump> m_scopedPump;
    std::unique_ptr<SimulatedTesterDriver> m_driver;
    std::unique_ptr<TFormMain> m_window;
    int m_promptPumps = 0;
};

// Diagnostics with only the given items of the check list ticked.
void tickDiagnostics(TFormMain &w, const QList<int> &items);

// The run of golden/diagnostics-fail-two-laps.txt: a tester failing checks 7 and 22, and the window set to run
// checks 2, 7 and 22 over two laps of unit "D-99".
Scenario failingSevenAndTwentyTwo();
void enterDiagnosticsTwoLaps(RunFixture &f);

// Acts once, on the first pump after the tester has received `command`.
std::function<void()> once(RunFixture &f, const QString &command, std::function<void()> action);

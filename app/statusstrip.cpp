/*
 * Builds the status frame at the window's foot and updates it as a run goes on. The form calls
 * clearForRun when a run's screen opens, startProgress when testing begins, blinkTesting over and
 * over using the delay it returns, showFailureCount, showStopped and showSaved as results come in,
 * and showRecorded for a run taken from the history. The two failure labels share one place, and
 * showTerseFailures decides which of them shows. Both labels are kept current in every method that
 * writes failures, so switching between reports never shows stale text.
 */
#include "statusstrip.h"

#include "uicontrols/controls.h"

#include <QLabel>
#include <QLineEdit>

namespace {
const QString NoFailures = QStringLiteral("No failures");
// One blink cycle lasts 1000 ms: "Testing" shows for 750 ms, then the blank for 250 ms.
constexpr int TestingShownMs = 750;
constexpr int TestingBlankMs = 250;
} // namespace

StatusStrip::StatusStrip(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("PanelStatus"));
    setFrameShape(QFrame::StyledPanel);
    // Placed for the designed 670-pixel width; the form moves it and calls layOut as the window
    // resizes.
    setGeometry(0, 580, 670, 32);
    setTextColour(this, Qt::black);
    QFont font;
    font.setFamilies(tahomaFamilies());
    font.setPixelSize(13);
    setFont(font);

    StaticTextTestStatus = makeLabel(this, "StaticTextTestStatus", QString(), 4, 7, 74, 18);
    // Without its own background fill, the green set while blinking would not be painted.
    StaticTextTestStatus->setAutoFillBackground(true);
    StaticTextVerboseFailureStatus = makeLabel(this, "StaticTextVerboseFailureStatus", QString(), 82, 7, 118, 18);
    StaticTextLapStatus = makeLabel(this, "StaticTextLapStatus", QString(), 205, 7, 97, 18);
    EditTerseSavedStatus = makeEdit(this, "EditTerseSavedStatus", 306, 4, 170);
    EditTerseSavedStatus->setReadOnly(true);
    EditVerboseSavedStatus = makeEdit(this, "EditVerboseSavedStatus", 480, 4, 170);
    EditVerboseSavedStatus->setReadOnly(true);
    // Status fields only show; taking the focus when the views hide would show their text selected.
    EditTerseSavedStatus->setFocusPolicy(Qt::NoFocus);
    EditVerboseSavedStatus->setFocusPolicy(Qt::NoFocus);
    // Same place and size as the verbose failure label; hidden until the terse report is the one
    // showing.
    StaticTextTerseFailureStatus = makeLabel(this, "StaticTextTerseFailureStatus", QString(), 82, 7, 118, 18);
    StaticTextTerseFailureStatus->hide();
    // Hidden until a report is on screen.
    hide();
}

void StatusStrip::layOut()
{
    // Splits the room right of the first field into two equal fields 4 pixels apart: at width 670,
    // (670 - 306 - 20) / 2 - 2 = 170, and the second field moves to 306 + 170 + 4 = 480, which is
    // the designed layout.
    const int v = (width() - EditTerseSavedStatus->x() - 20) / 2 - 2;
    EditTerseSavedStatus->resize(v, EditTerseSavedStatus->height());
    EditVerboseSavedStatus->move(EditTerseSavedStatus->x() + v + 4, EditVerboseSavedStatus->y());
    EditVerboseSavedStatus->resize(v, EditVerboseSavedStatus->height());
}

void StatusStrip::clearForRun()
{
    // Fields are set to runs of spaces rather than emptied, one length per field.
    StaticTextTestStatus->setText(QString(5, QLatin1Char(' ')));
    StaticTextLapStatus->setText(QString(6, QLatin1Char(' ')));
    for (QLabel *status : {StaticTextVerboseFailureStatus, StaticTextTerseFailureStatus}) {
        setTextColour(status, Qt::black);
        status->setText(QString(7, QLatin1Char(' ')));
    }
    for (QLineEdit *saved : {EditTerseSavedStatus, EditVerboseSavedStatus})
        saved->setText(QString(14, QLatin1Char(' ')));
}

void StatusStrip::startProgress()
{
    for (QLabel *status : {StaticTextVerboseFailureStatus, StaticTextTerseFailureStatus}) {
        setTextColour(status, Qt::black);
        status->setText(NoFailures);
    }
    for (QLineEdit *saved : {EditTerseSavedStatus, EditVerboseSavedStatus})
        saved->setText(QString(14, QLatin1Char(' ')));
}

// The shown text decides the phase: "Testing" turns into a blank on the button colour and returns
// 250; anything else, such as a blank or a stopped state, becomes "Testing" on green and returns
// 750.
int StatusStrip::blinkTesting()
{
    setTextColour(StaticTextTestStatus, Qt::white);
    if (StaticTextTestStatus->text() == QLatin1String("Testing")) {
        setBackgroundColour(StaticTextTestStatus, palette().color(QPalette::Button));
        StaticTextTestStatus->setText(QStringLiteral(" "));
        return TestingBlankMs;
    }
    setBackgroundColour(StaticTextTestStatus, QColor(0, 128, 0));
    StaticTextTestStatus->setText(QStringLiteral("Testing"));
    return TestingShownMs;
}

void StatusStrip::setLapStatus(const QString &text)
{
    StaticTextLapStatus->setText(text);
}

void StatusStrip::showFailureCount(int count)
{
    setTextColour(StaticTextVerboseFailureStatus, Qt::red);
    StaticTextVerboseFailureStatus->setText(QStringLiteral("Failure count = %1").arg(count));
    setTextColour(StaticTextTerseFailureStatus, Qt::red);
    StaticTextTerseFailureStatus->setText(QStringLiteral("Failures found"));
}

void StatusStrip::showStopped(const QString &stateText)
{
    // A stopped run has saved nothing yet; showSaved then replaces these texts one report at a
    // time.
    EditTerseSavedStatus->setText(QStringLiteral("Terse report not saved"));
    EditVerboseSavedStatus->setText(QStringLiteral("Verbose report not saved"));
    setTextColour(StaticTextTestStatus, Qt::black);
    setBackgroundColour(StaticTextTestStatus, palette().color(QPalette::Button));
    StaticTextTestStatus->setText(stateText);
}

void StatusStrip::showSaved(bool terse, const QString &text)
{
    (terse ? EditTerseSavedStatus : EditVerboseSavedStatus)->setText(text);
}

void StatusStrip::showTerseFailures(bool terse)
{
    if (terse) {
        // Moved to wherever the verbose label stands now, so it truly takes that label's place.
        StaticTextTerseFailureStatus->move(StaticTextVerboseFailureStatus->pos());
        StaticTextVerboseFailureStatus->hide();
        StaticTextTerseFailureStatus->show();
        return;
    }
    StaticTextVerboseFailureStatus->show();
    StaticTextTerseFailureStatus->hide();
}

// Zero failures give "No failures" in black on both labels; 3 gives "Failure count = 3" and
// "Failures found" in red. The saved-report fields are left as they were.
void StatusStrip::showRecorded(int failures)
{
    StaticTextTestStatus->setText(QStringLiteral("History"));
    StaticTextLapStatus->setText(QString(6, QLatin1Char(' ')));
    StaticTextVerboseFailureStatus->setText(failures == 0 ? NoFailures
                                                          : QStringLiteral("Failure count = %1").arg(failures));
    StaticTextTerseFailureStatus->setText(failures == 0 ? NoFailures : QStringLiteral("Failures found"));
    for (QLabel *status : {StaticTextVerboseFailureStatus, StaticTextTerseFailureStatus})
        setTextColour(status, failures == 0 ? Qt::black : Qt::red);
}

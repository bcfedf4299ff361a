/*
 * Builds the white, frameless panels shown over the main window. styleQuestionFrame gives every
 * panel the same look and leaves it hidden. QuestionPanel lays out the text lines, a green Yes and
 * a red No, and their keys. The four factory functions set each question's text, size and object
 * names. Each returned panel is owned by its Qt parent, and the window shows and places it.
 */
#include "questionpanel.h"

#include "uicontrols/controls.h"

#include <QLabel>
#include <QToolButton>

namespace {
const QColor Green(0, 128, 0);
const QColor Red(255, 0, 0);
// Every Yes and No button has the same size; only their positions differ from one question to the
// next.
constexpr int ButtonWidth = 85;
constexpr int ButtonHeight = 30;
} // namespace

void styleQuestionFrame(QFrame *panel, const char *name, int width, int height)
{
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::NoFrame);
    panel->resize(width, height);
    setBackgroundColour(panel, Qt::white);
    setTextColour(panel, Qt::black);
    // Hidden from the start, so a panel appears only when the window shows it.
    panel->hide();
}

QuestionPanel::QuestionPanel(QWidget *parent, const char *name, QSize size, const QList<QuestionLine> &lines,
                             const QuestionButtons &buttons)
    : QFrame(parent)
{
    styleQuestionFrame(this, name, size.width(), size.height());
    for (const QuestionLine &line : lines) {
        QLabel *label = makeLabel(this, line.name, line.text, line.geometry.x(), line.geometry.y(),
                                  line.geometry.width(), line.geometry.height());
        // Only lines marked as warnings change colour; the others keep the black set by
        // styleQuestionFrame.
        if (line.warning)
            setTextColour(label, Red);
    }
    m_yes = makeSpeedButton(this, buttons.yesName, QStringLiteral("Yes"), buttons.yesAt.x(), buttons.yesAt.y(),
                            ButtonWidth, ButtonHeight, Green, QStyle::SP_DialogYesButton);
    m_no = makeSpeedButton(this, buttons.noName, QStringLiteral("No"), buttons.noAt.x(), buttons.noAt.y(), ButtonWidth,
                           ButtonHeight, Red, QStyle::SP_DialogNoButton);
    // Y clicks Yes, while N and Escape both click No, so Escape can never confirm a question.
    giveKeys(m_yes, {QKeySequence(Qt::Key_Y)});
    giveKeys(m_no, {QKeySequence(Qt::Key_N), QKeySequence(Qt::Key_Escape)});
    connect(m_yes, &QToolButton::clicked, this, &QuestionPanel::yesClicked);
    connect(m_no, &QToolButton::clicked, this, &QuestionPanel::noClicked);
}

QuestionPanel *makeCmuInfoQuestion(QWidget *parent)
{
    // The model warning is the second line and is marked true, so it is red; the buttons sit at y
    // 90, below both lines.
    return new QuestionPanel(
        parent, "PanelCMUInfoQuestion", QSize(360, 150),
        {{"StaticTextCMUInfoQuestion", QStringLiteral("Is the CMU Information correct?"), QRect(16, 12, 330, 22)},
         {"StaticTextModelWarning", QStringLiteral("If model is incorrect unit may be damaged."),
          QRect(16, 40, 330, 22), true}},
        {"SpeedButtonCMUInfoYes", QPoint(80, 90), "SpeedButtonCMUInfoNo", QPoint(195, 90)});
}

QuestionPanel *makeTestSettingsQuestion(QWidget *parent)
{
    return new QuestionPanel(
        parent, "PanelTestSettingsQuestion", QSize(320, 120),
        {{"StaticTextTestSettingsQuestion", QStringLiteral("Are the Test Settings correct?"), QRect(16, 12, 290, 22)}},
        {"SpeedButtonTestSettingsYes", QPoint(60, 60), "SpeedButtonTestSettingsNo", QPoint(175, 60)});
}

QuestionPanel *makeAbortTestQuestion(QWidget *parent)
{
    return new QuestionPanel(parent, "PanelAbortTestQuestion", QSize(340, 110),
                             {{"StaticTextAbortTestQuestion",
                               QStringLiteral("Are you sure you want to cancel the test?"), QRect(12, 12, 320, 22)}},
                             {"SpeedButtonAbortTestYes", QPoint(70, 60), "SpeedButtonAbortTestNo", QPoint(185, 60)});
}

QuestionPanel *makeSaveReportQuestion(QWidget *parent)
{
    // Here the first line is the warning, so the notice that the report is unsaved is red, above
    // the question.
    return new QuestionPanel(
        parent, "PanelSaveReportQuestion", QSize(320, 130),
        {{"StaticTextReportNotSaved", QStringLiteral("Report is not saved!"), QRect(16, 12, 290, 22), true},
         {"StaticTextSureToClose", QStringLiteral("Are you sure you want to close?"), QRect(16, 40, 290, 22)}},
        {"SpeedButtonReportSavedYes", QPoint(60, 84), "SpeedButtonReportSavedNo", QPoint(175, 84)});
}

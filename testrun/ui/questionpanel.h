#pragma once

#include <QFrame>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

class QToolButton;

// The look every question and prompt over the window shares: white, black text, no frame, hidden until asked.
void styleQuestionFrame(QFrame *panel, const char *name, int width, int height);

// One line of a question's text; a warning line is red.
struct QuestionLine
{
    const char *name;
    QString text;
    QRect geometry;
    bool warning = false;
};

// Where a question's Yes and No lie, and their objectNames.
struct QuestionButtons
{
    const char *yesName;
    QPoint yesAt;
    const char *noName;
    QPoint noAt;
};

// A question over the window with a Yes and a No; Y and N (or Escape) click them while the question shows.
class QuestionPanel : public QFrame
{
    Q_OBJECT
public:
    QuestionPanel(QWidget *parent, const char *name, QSize size, const QList<QuestionLine> &lines,
                  const QuestionButtons &buttons);

signals:
    void yesClicked();
    void noClicked();

private:
    QToolButton *m_yes = nullptr;
    QToolButton *m_no = nullptr;
};

// The questions of a run and of closing an unsaved report, under the names the window has always used.
QuestionPanel *makeCmuInfoQuestion(QWidget *parent);
QuestionPanel *makeTestSettingsQuestion(QWidget *parent);
QuestionPanel *makeAbortTestQuestion(QWidget *parent);
QuestionPanel *makeSaveReportQuestion(QWidget *parent);

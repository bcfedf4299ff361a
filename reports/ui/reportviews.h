#pragma once

#include <QObject>
#include <QRect>
#include <QStringList>

class QColor;
class ReportView;

// The verbose and the terse report of the run on show, one above the other on the window: they show what the
// run document holds, the operator reads one at a time, steps through its failures and saves it. Each keeps whether it
// is saved. Whatever moves, shows, hides or disables a view is announced as areaChanged().
class ReportViews : public QObject
{
    Q_OBJECT
public:
    // The views are made on `window` at their designed place, hidden and unsaved.
    explicit ReportViews(QWidget *window);

    void clear(bool terse);
    void addLine(bool terse, const QString &text);
    void setWritingColour(bool terse, const QColor &colour);
    bool saved(bool terse) const;
    void setSaved(bool terse, bool saved);
    bool anySaved() const;

    // Where both lie: from `top` (the top bar's foot) across the window's width down to `bottom`.
    void place(int width, int bottom);
    // Stretches both to `width` and down to `bottom`, keeping their top.
    void stretch(int width, int bottom);
    QRect area() const;
    int top() const;
    void setEnabled(bool enabled);

    void show(bool terse);
    // Shows the one, focused, and hides the other.
    void showOnly(bool terse);
    void hide();
    // Hides both and has the window repaint their area at once.
    void hideAndRepaint();
    bool terseVisible() const;
    bool anyShown() const;
    // The visible view takes the focus.
    void focusShown();

    // Selects the next failure marker after the caret in each visible view, from the top after the last.
    void findNextFailure();
    // Selects `count` verbose lines from `first` (at least one), the last brought into view first.
    void selectVerboseLines(int first, int count);

signals:
    void areaChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ReportView *view(bool terse) const;

    QWidget *m_window;
    ReportView *RichEditVerboseReport = nullptr;
    ReportView *RichEditCondensedReport = nullptr;
};

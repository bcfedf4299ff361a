#pragma once

#include <QColor>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>

// A report on screen: read-only plain text in a monospaced font, never wrapped, both scroll bars, one colour
// per line. Lines are written in the view's current writing colour, which stays until it is set again, so a
// red line colours the lines written after it until black is set.
class ReportView : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit ReportView(QWidget *parent = nullptr);

    void setWritingColour(const QColor &colour) { m_writingColour = colour; }
    QColor writingColour() const { return m_writingColour; }

    // Adds one line; a text holding CR LF (or a lone CR or LF) becomes several lines.
    void addLine(const QString &text);
    // Empties the view and resets the writing colour to black.
    void clearLines();

    int lineCount() const;
    QString lineText(int index) const;
    QColor lineColour(int index) const;
    QStringList lines() const;

private:
    void holdRepaints();

    QColor m_writingColour = Qt::black;
    bool m_empty = true;
    // A run appends lines far faster than anyone reads them: the view is repainted a few times a second
    // while lines keep coming, not once per line.
    QTimer m_repaintTimer;
};

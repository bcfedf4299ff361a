#pragma once

#include "overview/checkgrid.h"

#include <QTimer>
#include <QWidget>

class GridGeometry;

// The run overview on screen: checks by laps, painted from a CheckGrid. A click on a cell reports the check
// and the lap it stands for; hovering shows the check and, for merged columns, the range of laps.
class CheckGridView : public QWidget
{
    Q_OBJECT
public:
    explicit CheckGridView(QWidget *parent = nullptr);

    const CheckGrid &grid() const { return m_grid; }
    // A whole grid at once, e.g. a stored run's.
    void setGrid(const CheckGrid &grid);
    void reset(int laps, const QList<PlannedCheck> &checks);
    // One verdict of a running test; the view repaints a few times a second while verdicts keep coming.
    void record(const CheckResult &result);

    GridGeometry geometryNow() const;
    QSize sizeHint() const override;

signals:
    // A cell was clicked: the check's row and the lap it opens (the first failed lap of a merged column).
    void cellClicked(int row, int lap);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    CheckGrid m_grid;
    QTimer m_repaintTimer;
};

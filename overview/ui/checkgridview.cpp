/*
 * Shows a CheckGrid in a widget and turns presses and tooltip events into grid positions. The
 * widget owns its copy of the grid. setGrid and reset repaint at once, while record batches
 * repaints through a single-shot timer. Every paint, press and tooltip builds its geometry afresh
 * with geometryNow from the current size and grid, so hit testing uses the same layout as
 * painting.
 */
#include "checkgridview.h"

#include "overview/gridgeometry.h"
#include "overview/gridpainter.h"
#include "overview/gridpicture.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

namespace {
constexpr int RepaintIntervalMs = 100;
}

CheckGridView::CheckGridView(QWidget *parent) : QWidget(parent)
{
    // The widget's background is not erased first; paintCheckGrid fills the exposed area white
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    m_repaintTimer.setSingleShot(true);
    m_repaintTimer.setInterval(RepaintIntervalMs);
    // qOverload selects the argument-free update() for the timer's timeout.
    connect(&m_repaintTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void CheckGridView::setGrid(const CheckGrid &grid)
{
    m_grid = grid;
    update();
}

void CheckGridView::reset(int laps, const QList<PlannedCheck> &checks)
{
    m_grid.reset(laps, checks);
    update();
}

void CheckGridView::record(const CheckResult &result)
{
    m_grid.record(result);
    // The first verdict starts the timer, and later ones before it fires only change the grid, so
    // there is at most one repaint per 100 ms. A hidden view schedules none.
    if (isVisible() && !m_repaintTimer.isActive())
        m_repaintTimer.start();
}

GridGeometry CheckGridView::geometryNow() const
{
    // The names take what they need, up to half the width; the cells keep the rest.
    const GridGeometry plain(size(), m_grid.rowCount(), m_grid.lapCount());
    return GridGeometry(size(), m_grid.rowCount(), m_grid.lapCount(),
                        metricsForNames(m_grid, font(), plain.rowHeight(), GridMetrics(), width() / 2));
}

QSize CheckGridView::sizeHint() const
{
    // The preferred size is the saved picture's size, holding every name whole.
    return GridGeometry::pictureSize(m_grid.rowCount(), m_grid.lapCount(), pictureMetrics(m_grid));
}

void CheckGridView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    paintCheckGrid(painter, m_grid, geometryNow(), event->rect());
}

void CheckGridView::mousePressEvent(QMouseEvent *event)
{
    // Other buttons go to QWidget's handling.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const GridGeometry geometry = geometryNow();
    const GridGeometry::Hit hit = geometry.hit(event->position().toPoint());
    if (!hit.valid())
        return;
    const LapColumns &columns = geometry.columns();
    const int lap = lapToOpen(m_grid, hit.row, columns.firstLap(hit.column), columns.lastLap(hit.column));
    // lapToOpen gives -1 when no lap of the column ran, and then no signal is sent.
    if (lap >= 0)
        emit cellClicked(hit.row, lap);
}

bool CheckGridView::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto *help = static_cast<QHelpEvent *>(event);
    const GridGeometry geometry = geometryNow();
    const GridGeometry::Hit hit = geometry.hit(help->pos());
    if (!hit.valid()) {
        QToolTip::hideText();
        // Off the cells the tip is hidden and the event ignored; returning true keeps
        // QWidget::event from handling it again.
        event->ignore();
        return true;
    }
    const LapColumns &columns = geometry.columns();
    QToolTip::showText(help->globalPos(),
                       columnToolTip(m_grid, hit.row, columns.firstLap(hit.column), columns.lastLap(hit.column)), this,
                       geometry.cellRect(hit.row, hit.column));
    return true;
}

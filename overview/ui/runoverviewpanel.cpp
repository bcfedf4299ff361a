/*
 * Builds the overview panel: a header strip holding the Save Picture button, the colour legend and
 * a label for the last saved path, with a CheckGridView below it. The grid methods pass straight
 * to the view, which holds the grid. The panel re-emits the view's cellClicked and the button's
 * click, so saving is left to whoever listens. The panel starts hidden, and place sets both its
 * own and the view's geometry.
 */
#include "runoverviewpanel.h"

#include "checkgridview.h"
#include "overview/gridpainter.h"
#include "uicontrols/controls.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>

namespace {
constexpr int PanelHeaderHeight = 36;

// "■ Pass  ■ Fail  ■ Not run", each square in its cells' colour.
QString legendText()
{
    // Each entry is a square in the hex name of cellColour's colour, so the legend follows any
    // change to the cell colours.
    const auto entry = [](CellState state, const char *text) {
        return QStringLiteral("<span style=\"color:%1\">&#9632;</span>&nbsp;%2")
            .arg(cellColour(state).name(), QString::fromLatin1(text));
    };
    return entry(CellState::Passed, "Pass") + QStringLiteral("&nbsp;&nbsp;&nbsp;") + entry(CellState::Failed, "Fail") +
           QStringLiteral("&nbsp;&nbsp;&nbsp;") + entry(CellState::NotRun, "Not run");
}
} // namespace

QIcon overviewGlyph()
{
    // The pixmap is 16 by 16 and starts transparent. Its 3 by 3 squares are 4 pixels wide at a
    // 5-pixel pitch from 1, so the last square ends at pixel 15.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Only the middle row's right-hand square is painted as failed.
            const bool failed = row == 1 && column == 2;
            painter.fillRect(1 + column * 5, 1 + row * 5, 4, 4,
                             cellColour(failed ? CellState::Failed : CellState::Passed));
        }
    }
    return QIcon(pixmap);
}

RunOverviewPanel::RunOverviewPanel(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("PanelRunOverview"));
    setFrameShape(QFrame::NoFrame);
    setBackgroundColour(this, Qt::white);
    setTextColour(this, Qt::black);
    SpeedButtonSavePicture = makeSpeedButton(this, "SpeedButtonSavePicture", QStringLiteral("Save Picture"), 4, 4, 120,
                                             27, QColor(0, 128, 0), QStyle::SP_DialogSaveButton);
    auto *legend = makeLabel(this, "StaticTextOverviewLegend", legendText(), 132, 9, 190, 18);
    legend->setTextFormat(Qt::RichText);
    StaticTextPictureSaved = makeLabel(this, "StaticTextPictureSaved", QString(), 330, 9, 500, 18);
    CheckGridRunOverview = new CheckGridView(this);
    CheckGridRunOverview->setObjectName(QStringLiteral("CheckGridRunOverview"));
    hide();
    giveKeys(SpeedButtonSavePicture, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)});
    // Both signals are forwarded signal to signal, with no handling in the panel.
    connect(SpeedButtonSavePicture, &QToolButton::clicked, this, &RunOverviewPanel::savePictureClicked);
    connect(CheckGridRunOverview, &CheckGridView::cellClicked, this, &RunOverviewPanel::cellClicked);
}

void RunOverviewPanel::place(const QRect &area)
{
    setGeometry(area);
    // The view fills the panel below the 36-pixel header; its height is kept at 0 when the area is
    // shorter than the header.
    CheckGridRunOverview->setGeometry(0, PanelHeaderHeight, width(), std::max(height() - PanelHeaderHeight, 0));
}

const CheckGrid &RunOverviewPanel::grid() const
{
    return CheckGridRunOverview->grid();
}

void RunOverviewPanel::setGrid(const CheckGrid &grid)
{
    CheckGridRunOverview->setGrid(grid);
}

void RunOverviewPanel::reset(int laps, const QList<PlannedCheck> &checks)
{
    CheckGridRunOverview->reset(laps, checks);
}

void RunOverviewPanel::record(const CheckResult &result)
{
    CheckGridRunOverview->record(result);
}

void RunOverviewPanel::showPictureSaved(const QString &path)
{
    StaticTextPictureSaved->setText(QStringLiteral("Picture saved: ") + path);
}

void RunOverviewPanel::clearPictureSaved()
{
    StaticTextPictureSaved->clear();
}

// The run overview: checks by laps as a third view of a run beside the two reports, its toggle, the way
// from a cell to the check's lines, and saving it as a picture.
#include "tformmain.h"

#include "checkgridview.h"
#include "checkselection.h"
#include "cmuinfoscreen.h"
#include "controls.h"
#include "datetimepicture.h"
#include "diagnosticchecks.h"
#include "dialogs.h"
#include "gridpainter.h"
#include "gridpicture.h"
#include "reportformatscreen.h"
#include "reportview.h"

#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace {
constexpr int PanelHeaderHeight = 36;

// The overview lies over the report views: it follows their place and whether one of them is shown, and the
// report button's enabled state.
class OverviewFollower : public QObject
{
public:
    OverviewFollower(QObject *parent, std::function<void()> follow) : QObject(parent), m_follow(std::move(follow)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::EnabledChange:
            m_follow();
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::function<void()> m_follow;
};

// A small grid of passed cells with one failed, as the toggle's face.
QIcon overviewGlyph()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const bool failed = row == 1 && column == 2;
            painter.fillRect(1 + column * 5, 1 + row * 5, 4, 4,
                             cellColour(failed ? CellState::Failed : CellState::Passed));
        }
    }
    return QIcon(pixmap);
}

// "■ Pass  ■ Fail  ■ Not run", each square in its cells' colour.
QString legendText()
{
    const auto entry = [](CellState state, const char *text) {
        return QStringLiteral("<span style=\"color:%1\">&#9632;</span>&nbsp;%2")
            .arg(cellColour(state).name(), QString::fromLatin1(text));
    };
    return entry(CellState::Passed, "Pass") + QStringLiteral("&nbsp;&nbsp;&nbsp;") + entry(CellState::Failed, "Fail") +
           QStringLiteral("&nbsp;&nbsp;&nbsp;") + entry(CellState::NotRun, "Not run");
}
} // namespace

void TFormMain::buildOverview()
{
    SpeedButtonOverview = makeSpeedButton(PanelTop, "SpeedButtonOverview", QStringLiteral("Overview"), 640, 6, 27, 27);
    SpeedButtonOverview->setIcon(overviewGlyph());
    SpeedButtonOverview->setIconSize(QSize(16, 16));
    SpeedButtonOverview->setToolButtonStyle(Qt::ToolButtonIconOnly);
    SpeedButtonOverview->setToolTip(QStringLiteral("Overview: checks by laps"));
    SpeedButtonOverview->setCheckable(true);
    SpeedButtonOverview->setEnabled(false);

    PanelRunOverview = new QFrame(this);
    PanelRunOverview->setObjectName(QStringLiteral("PanelRunOverview"));
    PanelRunOverview->setFrameShape(QFrame::NoFrame);
    setBackgroundColour(PanelRunOverview, Qt::white);
    setTextColour(PanelRunOverview, Qt::black);
    SpeedButtonSavePicture = makeSpeedButton(PanelRunOverview, "SpeedButtonSavePicture", QStringLiteral("Save Picture"),
                                             4, 4, 120, 27, QColor(0, 128, 0), QStyle::SP_DialogSaveButton);
    auto *legend = makeLabel(PanelRunOverview, "StaticTextOverviewLegend", legendText(), 132, 9, 190, 18);
    legend->setTextFormat(Qt::RichText);
    StaticTextPictureSaved = makeLabel(PanelRunOverview, "StaticTextPictureSaved", QString(), 330, 9, 500, 18);
    CheckGridRunOverview = new CheckGridView(PanelRunOverview);
    CheckGridRunOverview->setObjectName(QStringLiteral("CheckGridRunOverview"));
    PanelRunOverview->hide();
    // Above the report views it stands for, below the status strip and every question panel.
    PanelRunOverview->stackUnder(PanelStatus);

    connect(SpeedButtonOverview, &QToolButton::clicked, this, &TFormMain::SpeedButtonOverviewClick);
    connect(SpeedButtonSavePicture, &QToolButton::clicked, this, &TFormMain::SpeedButtonSavePictureClick);
    connect(CheckGridRunOverview, &CheckGridView::cellClicked, this, &TFormMain::CheckGridRunOverviewCellClick);
    // Asking for a report or its failures leaves the overview.
    for (QToolButton *button : {SpeedButtonReportView, SpeedButtonFailures}) {
        connect(button, &QToolButton::clicked, this, [this] {
            SpeedButtonOverview->setChecked(false);
            placeOverview();
        });
    }
    connect(this, &TFormMain::runStarted, this, [this](const RunPlan &plan) {
        // Checks not run yet show the names the test settings list gives them, until the tester names them.
        QList<PlannedCheck> checks = plan.checks;
        for (PlannedCheck &check : checks) {
            if (check.name.isEmpty())
                check.name = diagnosticCheckNames().value(check.checkIndex - FirstCheck);
        }
        CheckGridRunOverview->reset(plan.laps, checks);
        StaticTextPictureSaved->clear();
    });
    connect(this, &TFormMain::checkFinished, CheckGridRunOverview, &CheckGridView::record);

    auto *follower = new OverviewFollower(this, [this] { placeOverview(); });
    for (QWidget *watched :
         {static_cast<QWidget *>(RichEditVerboseReport), static_cast<QWidget *>(RichEditCondensedReport),
          static_cast<QWidget *>(SpeedButtonReportView), static_cast<QWidget *>(PanelTop)})
        watched->installEventFilter(follower);
    placeOverview();
}

void TFormMain::placeOverview()
{
    SpeedButtonOverview->move(PanelTop->width() - SpeedButtonOverview->width() - 3, SpeedButtonOverview->y());
    SpeedButtonOverview->setEnabled(SpeedButtonReportView->isEnabledTo(PanelTop));
    PanelRunOverview->setGeometry(RichEditVerboseReport->geometry());
    CheckGridRunOverview->setGeometry(0, PanelHeaderHeight, PanelRunOverview->width(),
                                      std::max(PanelRunOverview->height() - PanelHeaderHeight, 0));
    const bool reportShown = !RichEditVerboseReport->isHidden() || !RichEditCondensedReport->isHidden();
    PanelRunOverview->setVisible(SpeedButtonOverview->isChecked() && reportShown);
}

void TFormMain::SpeedButtonOverviewClick()
{
    placeOverview();
}

void TFormMain::CheckGridRunOverviewCellClick(int row, int lap)
{
    const LineSpan span = CheckGridRunOverview->grid().lines(row, lap);
    SpeedButtonOverview->setChecked(false);
    SpeedButtonReportView->setChecked(false);
    SpeedButtonReportViewClick();
    placeOverview();

    ReportView *view = RichEditVerboseReport;
    if (span.first < 0 || span.first >= view->lineCount())
        return;
    const int last = std::min(span.first + std::max(span.count, 1), view->lineCount()) - 1;
    const int lastEnd = view->lineStart(last) + int(view->lineText(last).size());
    // The last line is brought into view first, then the first, so a check that fits is shown whole.
    view->setCursorPosition(lastEnd);
    view->setSelection(lastEnd, view->lineStart(span.first));
    RichEditVerboseReport->setFocus();
}

QString TFormMain::proposedPictureFileName(const QDateTime &now) const
{
    const auto picture = pickDateTimePicture(m_reportFormat->dateFormatIndex(), m_reportFormat->timeFormatIndex(),
                                             PictureForm::FileName);
    const QString dateTime = picture ? formatDateTime(*picture, now) : QString();
    return QStringLiteral("SN_") + m_cmuInfo->serialNumber() + QStringLiteral("_") + dateTime +
           QStringLiteral("_overview.png");
}

void TFormMain::SpeedButtonSavePictureClick()
{
    QString filter = QStringLiteral("PNG Image (*.png)");
    if (svgPicturesAvailable())
        filter += QStringLiteral(";;SVG Image (*.svg)");
    const QString path =
        dialogs().saveFileName(this, QStringLiteral("Save Picture"),
                               m_reportFormat->reportFolder() + proposedPictureFileName(QDateTime::currentDateTime()),
                               filter, QStringLiteral("png"));
    if (path.isEmpty())
        return;
    QString error;
    if (!saveGridPicture(CheckGridRunOverview->grid(), path, &error)) {
        dialogs().message(this, QStringLiteral("Can't save picture: ") + error);
        return;
    }
    StaticTextPictureSaved->setText(QStringLiteral("Picture saved: ") + path);
}

// The run overview: checks by laps as a third view of a run beside the two reports, its toggle, the way
// from a cell to the check's lines, and saving it as a picture.
#include "tformmain.h"

#include "core/datetimepicture.h"
#include "forms/ui/cmuinfoscreen.h"
#include "forms/ui/diagnosticchecks.h"
#include "forms/ui/reportformatscreen.h"
#include "overview/gridpicture.h"
#include "overview/ui/runoverviewpanel.h"
#include "reports/ui/reportviews.h"
#include "statusstrip.h"
#include "testrun/checkselection.h"
#include "testrun/document/rundocument.h"
#include "uicontrols/controls.h"
#include "uicontrols/dialogs.h"

#include <QDateTime>
#include <QEvent>
#include <QFrame>
#include <QToolButton>

#include <functional>

namespace {
// The overview follows the report button's enabled state and the top bar's width.
class OverviewFollower : public QObject
{
public:
    // Holds the callback that re-places the overview.
    OverviewFollower(QObject *parent, std::function<void()> follow) : QObject(parent), m_follow(std::move(follow)) {}

protected:
    // Returns false, so every watched widget still gets all of its events; the filter only
    // listens.
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        // Showing, hiding, moving, resizing or enabling a watched widget can change where the
        // overview goes or whether its toggle is usable.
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
} // namespace

// Needs the top bar, the status strip, the report views and the run document to exist already,
// since it connects to all of them. The toggle is built at x 640; placeOverview keeps it at the
// right end afterwards.
void TFormMain::buildOverview()
{
    SpeedButtonOverview = makeSpeedButton(PanelTop, "SpeedButtonOverview", QStringLiteral("Overview"), 640, 6, 27, 27);
    SpeedButtonOverview->setIcon(overviewGlyph());
    SpeedButtonOverview->setIconSize(QSize(16, 16));
    SpeedButtonOverview->setToolButtonStyle(Qt::ToolButtonIconOnly);
    SpeedButtonOverview->setToolTip(QStringLiteral("Overview: checks by laps"));
    SpeedButtonOverview->setCheckable(true);
    SpeedButtonOverview->setEnabled(false);

    m_overview = new RunOverviewPanel(this);
    // Above the report views it stands for, below the status strip and every question panel.
    m_overview->stackUnder(m_status);

    connect(SpeedButtonOverview, &QToolButton::clicked, this, &TFormMain::SpeedButtonOverviewClick);
    connect(m_overview, &RunOverviewPanel::savePictureClicked, this, &TFormMain::SpeedButtonSavePictureClick);
    connect(m_overview, &RunOverviewPanel::cellClicked, this, &TFormMain::CheckGridRunOverviewCellClick);
    // Asking for a report or its failures leaves the overview.
    for (QToolButton *button : {SpeedButtonReportView, SpeedButtonFailures}) {
        // Unchecks the overview toggle, then re-places, which hides the overview.
        connect(button, &QToolButton::clicked, this, [this] {
            SpeedButtonOverview->setChecked(false);
            placeOverview();
        });
    }
    connect(m_document, &RunDocument::started, this, [this](const RunPlan &plan) {
        // Checks not run yet show the names the test settings list gives them, until the tester names them.
        QList<PlannedCheck> checks = plan.checks;
        for (PlannedCheck &check : checks) {
            // Names come by offset from FirstCheck: a check with index FirstCheck + 2 takes the
            // third name. QList::value gives an empty string when the index is past the list, so
            // the name then stays empty.
            if (check.name.isEmpty())
                check.name = diagnosticCheckNames().value(check.checkIndex - FirstCheck);
        }
        // A new run gets a fresh grid and loses the saved-picture mark of the last one.
        m_overview->reset(plan.laps, checks);
        m_overview->clearPictureSaved();
    });
    // Each finished check goes straight into the grid as the run goes.
    connect(m_document, &RunDocument::checkFinished, m_overview, &RunOverviewPanel::record);

    connect(m_reports, &ReportViews::areaChanged, this, &TFormMain::placeOverview);
    // Parented to the window, so it lives as long as the window. It is installed on the
    // report-view toggle, for its enabled state, and on the top bar, for its size.
    auto *follower = new OverviewFollower(this, [this] { placeOverview(); });
    for (QWidget *watched : {static_cast<QWidget *>(SpeedButtonReportView), static_cast<QWidget *>(PanelTop)})
        watched->installEventFilter(follower);
    placeOverview();
}

void TFormMain::placeOverview()
{
    // Keeps the toggle 3 pixels from the bar's right end: with the 670-wide bar and the 27-wide
    // button, x = 670 − 27 − 3 = 640.
    SpeedButtonOverview->move(PanelTop->width() - SpeedButtonOverview->width() - 3, SpeedButtonOverview->y());
    // isEnabledTo(PanelTop) ignores the top bar's own state, so disabling the whole bar while a
    // question shows doesn't change the toggle's own enabled state.
    SpeedButtonOverview->setEnabled(SpeedButtonReportView->isEnabledTo(PanelTop));
    m_overview->place(m_reports->area());
    // Shown only while toggled on and a report view is showing, so hiding the reports for a
    // question hides the overview too.
    m_overview->setVisible(SpeedButtonOverview->isChecked() && m_reports->anyShown());
}

// The click has already flipped the checked state; placing applies it.
void TFormMain::SpeedButtonOverviewClick()
{
    placeOverview();
}

void TFormMain::CheckGridRunOverviewCellClick(int row, int lap)
{
    // The span is read from the grid before the views change. The overview and the report-view
    // toggle are then unchecked and the view handler run, after which the check's lines are
    // selected in the verbose view.
    const LineSpan span = m_overview->grid().lines(row, lap);
    SpeedButtonOverview->setChecked(false);
    SpeedButtonReportView->setChecked(false);
    SpeedButtonReportViewClick();
    placeOverview();
    m_reports->selectVerboseLines(span.first, span.count);
}

// Built as "SN_" + serial + "_" + date/time + "_overview.png". With serial 1234 and a date/time
// text D, that gives SN_1234_D_overview.png. If no picture fits the chosen format indexes, the
// date/time is empty: SN_1234__overview.png.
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
    // SVG is offered only where svgPicturesAvailable says it can be written.
    if (svgPicturesAvailable())
        filter += QStringLiteral(";;SVG Image (*.svg)");
    // The report folder is joined to the name with no separator added.
    const QString path =
        dialogs().saveFileName(this, QStringLiteral("Save Picture"),
                               m_reportFormat->reportFolder() + proposedPictureFileName(QDateTime::currentDateTime()),
                               filter, QStringLiteral("png"));
    // An empty path means the dialog was cancelled; nothing is written and the saved mark is left
    // alone.
    if (path.isEmpty())
        return;
    QString error;
    // On failure the error is shown and the panel keeps whatever saved mark it had.
    if (!saveGridPicture(m_overview->grid(), path, &error)) {
        dialogs().message(this, QStringLiteral("Can't save picture: ") + error);
        return;
    }
    m_overview->showPictureSaved(path);
}

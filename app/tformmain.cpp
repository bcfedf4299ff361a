/*
 * The main window builds its parts, lays them out as it resizes, and ends the program's session
 * when it closes. The constructor creates the top bar, menu, screens, report views, run document,
 * status strip, question panels and timers, then FormCreate sizes and places them, writes the
 * start to the log and loads the settings. Every screen's Back signal goes to one of two handlers.
 * A resize runs through FormResize, which places the foot line, top bar, status strip, panels,
 * logo and question markers from contentHeight. A close runs through FormClose, which ends any run
 * and writes the log and the settings only once no run is still going.
 */
#include "tformmain.h"

#include "core/eventlog.h"
#include "core/filereplacement.h"
#include "core/programfolder.h"
#include "core/settingsfile.h"
#include "firmware/ui/firmwarescreen.h"
#include "forms/ui/aboutscreen.h"
#include "forms/ui/cmuinfoscreen.h"
#include "forms/ui/reportformatscreen.h"
#include "forms/ui/testsettingsscreen.h"
#include "mainmenu.h"
#include "reports/ui/reportviews.h"
#include "sidemodifiertracker.h"
#include "statusstrip.h"
#include "submit/ui/submitscreen.h"
#include "tester/ui/testerinfoscreen.h"
#include "testrun/document/rundocument.h"
#include "testrun/ui/questionpanel.h"
#include "tformtestcomplete.h"
#include "uicontrols/controls.h"
#include "uicontrols/dialogs.h"
#include "windowsettings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

namespace {
constexpr int DesignedWidth = 670;
// The window's area inside its frame: the frame is the window manager's, drawn around it.
constexpr int DesignedHeight = 612;
constexpr int StatusStripHeight = 32;
constexpr int FootLineHeight = 24;

int half(int x)
{
    return x / 2;
}
} // namespace

TFormMain::TFormMain(const QString &programFolderOverride, QWidget *parent) : QWidget(parent)
{
    // Set before anything below reads programFolder(), including FormCreate's log, settings and
    // report folder.
    if (!programFolderOverride.isEmpty())
        setProgramFolderOverride(programFolderOverride);
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("VEKO-5000 Test Manager"));
    setBackgroundColour(this, Qt::white);
    QFont font;
    font.setFamilies(tahomaFamilies());
    font.setPixelSize(15);
    setFont(font);
    setTextColour(this, Qt::blue);

    m_modifiers = new SideModifierTracker(this);
    // On the application, so key events for every widget pass through the tracker; the destructor
    // takes it off again.
    qApp->installEventFilter(m_modifiers);

    buildTopBar();
    buildMainMenu();
    m_cmuInfo = new CmuInfoScreen(this);
    m_testSettings = new TestSettingsScreen(this);
    m_reportFormat = new ReportFormatScreen(this);
    connect(m_cmuInfo, &CmuInfoScreen::backClicked, this, &TFormMain::SpeedButtonTestSettingsBackClick);
    connect(m_testSettings, &TestSettingsScreen::backClicked, this, &TFormMain::SpeedButtonTestSettingsBackClick);
    connect(m_reportFormat, &ReportFormatScreen::backClicked, this, &TFormMain::SpeedButtonTestSettingsBackClick);
    // Start Test is enabled or disabled whenever the CMU information screen says a start is
    // allowed or not.
    connect(m_cmuInfo, &CmuInfoScreen::startAllowedChanged, SpeedButtonStartTest, &QWidget::setEnabled);
    m_testerInfo = new TesterInfoScreen(this);
    m_about = new AboutScreen(this, *m_cmuInfo);
    m_submit = new SubmitScreen(this);
    connect(m_testerInfo, &TesterInfoScreen::backClicked, this, &TFormMain::SpeedButtonTestSettingsBackClick);
    connect(m_about, &AboutScreen::backClicked, this, &TFormMain::SpeedButtonTestSettingsBackClick);
    connect(m_submit, &SubmitScreen::backClicked, this, &TFormMain::SpeedButtonTestSettingsBackClick);
    m_firmware = new FirmwareScreen(this);
    connect(m_firmware, &FirmwareScreen::backClicked, this, &TFormMain::SpeedButtonFirmwarePanelBackClick);
    m_reports = new ReportViews(this);
    m_document = new RunDocument(this);
    buildTestHistory();
    m_status = new StatusStrip(this);
    observeRunDocument();
    buildQuestionPanels();
    connectReportViewing();

    TimerTesting = new QTimer(this);
    TimerTesting->setObjectName(QStringLiteral("TimerTesting"));
    TimerTesting->setInterval(750);
    TimerBeeper = new QTimer(this);
    TimerBeeper->setObjectName(QStringLiteral("TimerBeeper"));
    TimerBeeper->setInterval(1000);
    connectTestRun();
    buildOverview();
    giveShortcuts();

    // Runs after every part exists, since it resizes and moves them.
    FormCreate();
    m_formTestComplete = new TFormTestComplete(this);
}

TFormMain::~TFormMain()
{
    qApp->removeEventFilter(m_modifiers);
}

void TFormMain::FormCreate()
{
    m_logFileName = programFolder() + QStringLiteral("log.txt");
    EventLog(m_logFileName).appendStarted();
    m_testerInfo->setLogFileName(m_logFileName);
    m_firmware->setLogFileName(m_logFileName);
    removeLeftoverTemporaryFiles(programFolder());

    // The window can never be smaller than the designed layout.
    setMinimumSize(DesignedWidth, DesignedHeight);
    resize(DesignedWidth, DesignedHeight);

    // The status strip ends at the window's bottom edge.
    m_status->setGeometry(0, height() - StatusStripHeight, width(), StatusStripHeight);

    m_mainMenu->resize(177, m_mainMenu->height());
    m_about->resize(243, m_about->height());
    m_submit->resize(290, m_submit->height());
    m_testerInfo->resize(264, m_testerInfo->height());
    m_reportFormat->resize(264, m_reportFormat->height());
    m_cmuInfo->resize(264, m_cmuInfo->height());
    m_testSettings->resize(264, m_testSettings->height());
    m_firmware->resize(448, m_firmware->height());

    PanelTop->move(0, 0);
    showPanel(PanelTop);
    for (QWidget *panel :
         {static_cast<QWidget *>(m_mainMenu), static_cast<QWidget *>(m_cmuInfo), static_cast<QWidget *>(m_testSettings),
          static_cast<QWidget *>(m_reportFormat), static_cast<QWidget *>(m_testerInfo), static_cast<QWidget *>(m_about),
          static_cast<QWidget *>(m_submit), static_cast<QWidget *>(m_firmware)}) {
        // Each screen sits just below the top bar, 40 pixels down, matching the 40 that
        // placeStretchedControls subtracts.
        panel->move(0, 40);
        closePanel(panel);
    }
    hideServiceCommandRow();

    WindowSettings settings(*this);
    // Only a Failed load is reported; any other result goes on silently.
    if (SettingsFile().load(settings) == SettingsLoadResult::Failed)
        dialogs().message(this, QStringLiteral("Can't read user settings"));

    const QString defaultReportFolder = programFolder() + QStringLiteral("testreports");
    // QDir::mkdir creates only the last folder, so this relies on the program folder existing.
    if (!QDir(defaultReportFolder).exists())
        QDir().mkdir(defaultReportFolder);
}

void TFormMain::FormActivate()
{
    setFocus(Qt::ActiveWindowFocusReason);
}

void TFormMain::setFootLine(QWidget *line)
{
    m_footLine = line;
}

int TFormMain::contentHeight() const
{
    // Height minus the foot line when it is shown: a 636-pixel window with its foot line shown
    // leaves 612.
    return height() - (m_footLine && !m_footLine->isHidden() ? FootLineHeight : 0);
}

void TFormMain::footLineChanged()
{
    // With the foot line shown the window needs 612 + 24 = 636. A shorter window is resized, which
    // calls FormResize through resizeEvent; otherwise no resize event would come, so FormResize is
    // called directly.
    const int needed = DesignedHeight + height() - contentHeight();
    setMinimumHeight(needed);
    if (height() < needed)
        resize(width(), needed);
    else
        FormResize();
}

void TFormMain::FormResize()
{
    const int w = width();
    const int h = contentHeight();
    // The foot line fills the strip below the content, 6 pixels in from each side and 20 pixels
    // high.
    if (m_footLine)
        m_footLine->setGeometry(6, h + 2, w - 12, FootLineHeight - 4);
    PanelTop->resize(w, PanelTop->height());
    m_status->setGeometry(0, h - StatusStripHeight, w, StatusStripHeight);
    placeStretchedControls();
    placeLogo();
    m_status->layOut();

    // Centres the marker horizontally on x = half(w - panel width) + panel width, which is the
    // right edge the panel would have if it were centred; with w 670, a panel 264 wide and a
    // marker 20 wide, that is x = 457.
    m_cmuInfoQuestion->move(half(w - m_cmuInfo->width()) + m_cmuInfo->width() - half(m_cmuInfoQuestion->width()),
                            m_cmuInfoQuestion->y());
    m_testSettingsQuestion->move(half(w - m_testSettings->width()) + m_testSettings->width() -
                                     half(m_testSettingsQuestion->width()),
                                 m_testSettingsQuestion->y());
}

void TFormMain::placeStretchedControls()
{
    // The main menu and the screens are anchored to the top and bottom; the report views to all four sides.
    const int panelHeight = contentHeight() - 40;
    for (QWidget *panel :
         {static_cast<QWidget *>(m_mainMenu), static_cast<QWidget *>(m_cmuInfo), static_cast<QWidget *>(m_testSettings),
          static_cast<QWidget *>(m_reportFormat), static_cast<QWidget *>(m_testerInfo), static_cast<QWidget *>(m_about),
          static_cast<QWidget *>(m_submit), static_cast<QWidget *>(m_firmware)})
        panel->resize(panel->width(), panelHeight);
    // The report views take the full width and reach down to the top of the status strip.
    m_reports->stretch(width(), m_status->y());
}

void TFormMain::placeLogo()
{
    // Centred in the whole window, the foot line included.
    ImageNILOLogo->move(half(width() - ImageNILOLogo->width()), half(height() - ImageNILOLogo->height()));
}

void TFormMain::FormClose()
{
    // The run is ended first, so the checks below see its state after ending.
    endRunOnClose();
    // A run in progress keeps the log and the settings as they are.
    if (TimerTesting->isActive() || m_runEnding)
        return;
    EventLog(m_logFileName).appendClosed();
    if (!SettingsFile().save(WindowSettings(*this).snapshot()))
        dialogs().message(this, QStringLiteral("Can't save user settings"));
}

void TFormMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TFormMain::closeEvent(QCloseEvent *event)
{
    FormClose();
    // Accepted whatever FormClose did; closing the window is never refused here.
    event->accept();
}

bool TFormMain::event(QEvent *event)
{
    // Each activation gives the form the focus again.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QWidget::event(event);
}

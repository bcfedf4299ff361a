// The tester information screen: its controls and the query behind Call VEKO.
#include "testerinfoscreen.h"

#include "core/datetimeformats.h"
#include "core/eventlog.h"
#include "tester/calibrationdate.h"
#include "tester/testerport.h"
#include "tester/testerreply.h"
#include "uicontrols/controls.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {
// The colour passed to the Call VEKO button.
const QColor Navy(0, 0, 128);
// One reply line holds at most 127 characters plus the terminator.
constexpr int LineSize = 128;
// Eight empty reads in a row end a line.
constexpr int EmptyReadLimit = 8;

QString readLine(char *buffer)
{
    // A failed read leaves what it stored; a silent tester leaves the buffer empty.
    ReadTesterLine(buffer, LineSize, EmptyReadLimit);
    // Latin-1 turns each byte into exactly one character.
    return QString::fromLatin1(buffer);
}
} // namespace

TesterInfoScreen::TesterInfoScreen(QWidget *parent) : QFrame(parent)
{
    makeScreenFrame(this, "PanelVEKOInfo", 264);
    // Returns the title button and stores the title label through the last argument.
    SpeedButton3 = makeScreenTitle(this, "SpeedButton3", "StaticTextVEKOInfo", QStringLiteral("VEKO Information"),
                                   &StaticTextVEKOInfo);

    SpeedButtonCallVEKO =
        makeSpeedButton(this, "SpeedButtonCallVEKO", "Call VEKO", 16, 50, 110, 28, Navy, QStyle::SP_ComputerIcon);
    makeLabel(this, "StaticTextVEKOResponse", QStringLiteral("VEKO Response:"), 16, 86, 232, 18);
    MemoVEKOresponse = new QPlainTextEdit(this);
    MemoVEKOresponse->setObjectName(QStringLiteral("MemoVEKOresponse"));
    MemoVEKOresponse->setReadOnly(true);
    MemoVEKOresponse->setGeometry(16, 106, 232, 48);
    makeLabel(this, "StaticTextVEKOSerialNumber", QStringLiteral("Serial Number:"), 16, 162, 232, 18);
    EditVEKOSerialNumber = makeEdit(this, "EditVEKOSerialNumber", 16, 182, 232, 128);
    makeLabel(this, "StaticTextVEKOFirmwareVer", QStringLiteral("Firmware Version:"), 16, 214, 232, 18);
    EditVEKOFirmwareVer = makeEdit(this, "EditVEKOFirmwareVer", 16, 234, 232, 128);
    makeLabel(this, "StaticTextVEKOLastCalibration", QStringLiteral("Last Calibration:"), 16, 266, 232, 18);
    EditVEKOLastCalibration = makeEdit(this, "EditVEKOLastCalibration", 16, 286, 232, 128);
    // The fields are filled only by the query; being read-only, they can be copied but not typed
    // into.
    for (QLineEdit *edit : {EditVEKOSerialNumber, EditVEKOFirmwareVer, EditVEKOLastCalibration})
        edit->setReadOnly(true);
    ImageCalibrationWarning = new QLabel(this);
    ImageCalibrationWarning->setObjectName(QStringLiteral("ImageCalibrationWarning"));
    ImageCalibrationWarning->setGeometry(16, 320, 26, 26);
    ImageCalibrationWarning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(26, 26));
    // Both warning controls stay hidden until a query finds the calibration overdue.
    ImageCalibrationWarning->hide();
    StaticTextCalibrationWarning =
        makeLabel(this, "StaticTextCalibrationWarning", QStringLiteral("Overdue for calibration!"), 48, 324, 200, 20);
    setTextColour(StaticTextCalibrationWarning, QColor(255, 0, 0));
    StaticTextCalibrationWarning->hide();

    // Escape goes to the title button, which emits backClicked through the connection below; Alt+C
    // triggers Call VEKO.
    giveKeys(SpeedButton3, {QKeySequence(Qt::Key_Escape)});
    giveKeys(SpeedButtonCallVEKO, {QKeySequence(Qt::ALT | Qt::Key_C)});
    // The whole query runs inside this click handler; the screen only keeps responding because the
    // port functions pump events while they wait.
    connect(SpeedButtonCallVEKO, &QToolButton::clicked, this, &TesterInfoScreen::SpeedButtonCallVEKOClick);
    connect(SpeedButton3, &QToolButton::clicked, this, &TesterInfoScreen::backClicked);
}

// Unlike the query, this also clears the firmware version and hides the warning.
void TesterInfoScreen::clearAnswers()
{
    MemoVEKOresponse->clear();
    EditVEKOSerialNumber->clear();
    EditVEKOFirmwareVer->clear();
    EditVEKOLastCalibration->clear();
    ImageCalibrationWarning->hide();
    StaticTextCalibrationWarning->hide();
}

void TesterInfoScreen::SpeedButtonCallVEKOClick()
{
    // Events are pumped during reads, so the button stays disabled until the exchange ends, which
    // keeps a second click from starting another session on the shared port; each exit path
    // enables it again.
    SpeedButtonCallVEKO->setEnabled(false);
    MemoVEKOresponse->clear();
    EditVEKOSerialNumber->clear();
    EditVEKOLastCalibration->clear();
    MemoVEKOresponse->appendPlainText(QStringLiteral("Calling the VEKO ....."));

    // Zeroed, so the buffer is terminated before the first read.
    char buffer[LineSize] = {};
    if (OpenTesterPort() != 0) {
        MemoVEKOresponse->clear();
        MemoVEKOresponse->appendPlainText(QStringLiteral("Could not connect to VEKO!"));
        // Closing is harmless even though the open failed.
        CloseTesterPort();
        // The log file is the one given through setLogFileName.
        EventLog(m_logFileName).append("Could not open USB on Call VEKO button\r\n", {});
        SpeedButtonCallVEKO->setEnabled(true);
        return;
    }
    // The probe leaves its last line in buffer; that line is overwritten by the first answer
    // below.
    if (!ProbeTesterPresence(buffer, LineSize)) {
        MemoVEKOresponse->clear();
        MemoVEKOresponse->appendPlainText(QStringLiteral("VEKO not responding!"));
        CloseTesterPort();
        EventLog(m_logFileName).append("VEKO did not respond with %%z on Get VEKO Info\r\n", {});
        SpeedButtonCallVEKO->setEnabled(true);
        return;
    }
    MemoVEKOresponse->clear();
    MemoVEKOresponse->appendPlainText(QStringLiteral("VEKO found."));

    WriteTesterText(">9000\n");
    // The reply line to >9000 becomes the serial number, shown after the fixed prefix.
    EditVEKOSerialNumber->setText(QStringLiteral("5000-") + readLine(buffer));
    // This second read takes the next line of the reply and discards it, so the next command's
    // read does not pick it up.
    readLine(buffer);

    WriteTesterText(">9001\n");
    // Kept as bytes so trailing blanks and line ends can be trimmed before parsing.
    const QByteArray dateLine = readLine(buffer).toLatin1();
    // This changes the date format shared by the whole program, not just this screen.
    DateTimeFormats::instance().setShortDate(QStringLiteral("mm'/'dd'/'yy'"));
    const QDate today = QDate::currentDate();
    // The same today is passed later to the overdue check, so the parsing and the warning use one
    // date.
    const QDate calibration = parseCalibrationDate(trimTesterReply(dateLine), today);
    readLine(buffer);
    // A date that could not be parsed is shown as an error text, not as an empty field.
    EditVEKOLastCalibration->setText(calibration.isValid() ? formatCalibrationDate(calibration)
                                                           : QStringLiteral("Error: Invalid date!"));

    WriteTesterText(">9002\n");
    EditVEKOFirmwareVer->setText(readLine(buffer));
    readLine(buffer);

    CloseTesterPort();

    // Runs after the port is closed; the image and the text are shown or hidden together.
    const bool overdue = calibrationOverdue(calibration, today);
    ImageCalibrationWarning->setVisible(overdue);
    StaticTextCalibrationWarning->setVisible(overdue);
    SpeedButtonCallVEKO->setEnabled(true);
}

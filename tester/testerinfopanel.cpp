// The tester information screen's query: identity, firmware version and calibration state.
#include "tformmain.h"

#include "calibrationdate.h"
#include "datetimeformats.h"
#include "eventlog.h"
#include "testerport.h"
#include "testerreply.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {
// One reply line holds at most 127 characters plus the terminator; anything longer is left for the
// next read.
constexpr int LineSize = 128;
// Eight empty reads in a row end a line.
constexpr int EmptyReadLimit = 8;

QString readLine(char *buffer)
{
    // A failed read leaves what it stored; a silent tester leaves the buffer empty.
    ReadTesterLine(buffer, LineSize, EmptyReadLimit);
    return QString::fromLatin1(buffer);
}
} // namespace

void TFormMain::SpeedButtonCallVEKOClick()
{
    // The port functions pump events while they wait, so the button stays disabled for the whole
    // exchange to keep a second click from starting a second session on the shared port; each exit
    // path enables it again.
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
        EventLog(LogFileName).append("Could not open USB on Call VEKO button\r\n", {});
        SpeedButtonCallVEKO->setEnabled(true);
        return;
    }
    if (!ProbeTesterPresence(buffer, LineSize)) {
        MemoVEKOresponse->clear();
        MemoVEKOresponse->appendPlainText(QStringLiteral("VEKO not responding!"));
        CloseTesterPort();
        EventLog(LogFileName).append("VEKO did not respond with %%z on Get VEKO Info\r\n", {});
        SpeedButtonCallVEKO->setEnabled(true);
        return;
    }
    MemoVEKOresponse->clear();
    MemoVEKOresponse->appendPlainText(QStringLiteral("VEKO found."));

    WriteTesterText(">9000\n");
    EditVEKOSerialNumber->setText(QStringLiteral("5000-") + readLine(buffer));
    // This second read takes the next line of the reply and discards it, so the next command's
    // read does not pick it up.
    readLine(buffer);

    WriteTesterText(">9001\n");
    const QByteArray dateLine = readLine(buffer).toLatin1();
    // This changes the date format shared by the whole program, not just this panel.
    DateTimeFormats::instance().setShortDate(QStringLiteral("mm'/'dd'/'yy'"));
    const QDate today = QDate::currentDate();
    // The same today is passed later to the overdue check, so the parsing and the warning use one
    // date.
    const QDate calibration = parseCalibrationDate(trimTesterReply(dateLine), today);
    readLine(buffer);
    EditVEKOLastCalibration->setText(calibration.isValid() ? formatCalibrationDate(calibration)
                                                           : QStringLiteral("Error: Invalid date!"));

    WriteTesterText(">9002\n");
    EditVEKOFirmwareVer->setText(readLine(buffer));
    readLine(buffer);

    CloseTesterPort();

    // Runs after the port is closed; the warning image and text are shown or hidden together.
    const bool overdue = calibrationOverdue(calibration, today);
    ImageCalibrationWarning->setVisible(overdue);
    StaticTextCalibrationWarning->setVisible(overdue);
    SpeedButtonCallVEKO->setEnabled(true);
}

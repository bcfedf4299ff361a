#include "historyrecording.h"

#include "controls.h"
#include "dialogs.h"
#include "eventlog.h"
#include "formrunwindow.h"
#include "historyrecorder.h"
#include "programfolder.h"
#include "pumpedjob.h"
#include "runrecordbuilder.h"
#include "tformmain.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QTimer>

HistoryRecording::HistoryRecording(TFormMain &form) : QObject(&form), m_form(form)
{
    m_status = makeLabel(&form, "StaticTextHistorySpool", QString(), 6, 0, 400, 20);
    setTextColour(m_status, QColor(128, 0, 0));
    m_status->hide();
    form.setFootLine(m_status);
    connect(&form, &TFormMain::runEnded, this, &HistoryRecording::record);
    // Records left from an earlier session go out once the window is up, not before it shows.
    QTimer::singleShot(0, this, &HistoryRecording::flushSpool);
}

HistoryRecording::~HistoryRecording() = default;

namespace {
// A database write can take a moment (a 999-lap run's record, a server far away or gone), so it runs beside
// the window, on a connection of its own, while the window keeps answering. history.conf is read again
// each time, so pointing a bench at a server needs no restart.
template <typename Use>
HistoryRecorder::Result withRecorder(Use use)
{
    const QString folder = programFolder();
    return runWhilePumping([folder, use] {
        HistoryRecorder recorder(historyConnection(folder), historySpoolFile(folder));
        return use(recorder);
    });
}
} // namespace

void HistoryRecording::flushSpool()
{
    const HistoryRecorder::Result result = withRecorder([](HistoryRecorder &recorder) {
        if (recorder.waiting() == 0)
            return HistoryRecorder::Result{true, true, 0, QString(), {}};
        return recorder.flush();
    });
    logSetAside(result.setAside);
    showWaiting(result.waiting, result.error);
}

void HistoryRecording::record(const RunEnd &end)
{
    FormRunWindow window(m_form);
    const RunRecord record =
        buildRunRecord(end, window.headerFields(), window.reportText(Report::Verbose),
                       window.reportText(Report::Terse), window.memoryKeyOption(), programFolder());
    const HistoryRecorder::Result result =
        withRecorder([record](HistoryRecorder &recorder) { return recorder.record(record); });
    if (!result.kept) {
        EventLog(m_form.LogFileName)
            .append("Test history: run of SN %s not recorded: %s\r\n", {record.serialNumber, result.error});
        dialogs().message(&m_form, QStringLiteral("Can't record the run in the test history"));
    }
    logSetAside(result.setAside);
    showWaiting(result.waiting, result.error);
}

void HistoryRecording::logSetAside(const QStringList &messages)
{
    for (const QString &message : messages)
        EventLog(m_form.LogFileName).append("Test history: %s\r\n", {message});
}

void HistoryRecording::showWaiting(int waiting, const QString &error)
{
    if (waiting <= 0) {
        if (m_loggedWaiting > 0)
            EventLog(m_form.LogFileName).append("Test history: every waiting run record was sent\r\n", {});
        m_loggedWaiting = 0;
        m_status->hide();
        m_form.footLineChanged();
        return;
    }
    if (waiting != m_loggedWaiting)
        EventLog(m_form.LogFileName)
            .append("Test history: %d run record(s) wait in the spool: %s\r\n", {waiting, error});
    m_loggedWaiting = waiting;
    m_status->setText(waiting == 1 ? QStringLiteral("1 run record waits to be sent to the test history")
                                   : QStringLiteral("%1 run records wait to be sent to the test history").arg(waiting));
    m_status->setToolTip(error);
    m_status->show();
    m_form.footLineChanged();
}


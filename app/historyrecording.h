#pragma once

#include "history/record/runrecord.h"
#include "history/store/historyrecorder.h"

#include <QDeadlineTimer>
#include <QObject>

#include <QString>
#include <memory>
#include <optional>

class BenchKey;
class QLabel;
class QTimer;
class RunJournal;
class TFormMain;

// Records every run of the window: its RunJournal writes the run document's record ahead into the spool and
// finishes it when the run ends. From the spool it is sent to the history database after the run, and whatever waits
// there once the window is up; a run a killed program left open is closed then as "interrupted". While records wait,
// one line at the foot of the window says how many. Once the window is closed a delivery waits a bounded time, then
// leaves what it did not send in the spool.
class HistoryRecording : public QObject
{
    Q_OBJECT
public:
    explicit HistoryRecording(TFormMain &form);
    ~HistoryRecording() override;

    // Sends what waits, after keeping a finished record the disk refused before.
    void flushSpool();
    // The fingerprint of the key that seals this window's records; empty before the window is up or without one.
    QString benchFingerprint() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openKey();
    void recover();
    void checkConf();
    void notKept(const RunRecord &record, const QString &error);
    void deliver(bool afterRun);
    void report(const HistoryRecorder::Result &result, const QString &justRecorded);
    void showWaiting(int waiting, const QString &error);
    void logSetAside(const QStringList &messages);
    void log(const char *format, const QVariantList &values);
    void updateFootLine();

    TFormMain &m_form;
    QString m_logFile;
    // Seals every record this window finishes; null when no key could be made (then records go unsealed).
    std::shared_ptr<const BenchKey> m_key;
    QString m_keyNote; // how a key made at this start came about; registered with the spool by recover()
    QWidget *m_footLine = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_confWarning = nullptr;
    QTimer *m_retry = nullptr;
    int m_loggedWaiting = 0;
    bool m_delivering = false;
    bool m_deliverAgain = false;
    QString m_lastFinished;
    // From the window's close on: how long a delivery may still wait for the database.
    std::optional<QDeadlineTimer> m_closeDeadline;

    RunJournal *m_journal = nullptr;
    // A finished record neither the spool nor the database took (a full disk): kept here and offered again.
    std::optional<RunRecord> m_unkept;
};

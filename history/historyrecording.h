#pragma once

#include <QObject>

class QLabel;
class TFormMain;
struct RunEnd;

// Records every run of the window when it has ended, and sends what waits in the spool once the window is
// up and after each run. While records wait, one line at the foot of the window says how many.
class HistoryRecording : public QObject
{
    Q_OBJECT
public:
    explicit HistoryRecording(TFormMain &form);
    ~HistoryRecording() override;

    void flushSpool();

private:
    void record(const RunEnd &end);
    void showWaiting(int waiting, const QString &error);
    void logSetAside(const QStringList &messages);

    TFormMain &m_form;
    QLabel *m_status = nullptr;
    int m_loggedWaiting = 0;
};

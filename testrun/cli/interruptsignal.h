#pragma once

#include <QObject>

class QSocketNotifier;

// SIGINT turned into a signal of the run's own thread: the handler only writes a byte into a pipe, and a
// notifier that the run's message pumping serves reads it. One instance at a time.
class InterruptSignal : public QObject
{
    Q_OBJECT
public:
    explicit InterruptSignal(QObject *parent = nullptr);
    ~InterruptSignal() override;

signals:
    void interrupted();

private:
    void drain();

    QSocketNotifier *m_notifier = nullptr;
};

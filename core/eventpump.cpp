#include "eventpump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {
EventPump *installed = nullptr;

qint64 monotonicNowMs()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}
} // namespace

EventPump &eventPump()
{
    static RealEventPump real;
    return installed ? *installed : real;
}

void setEventPump(EventPump *pump)
{
    installed = pump;
}

RealEventPump::RealEventPump() : m_origin(monotonicNowMs()) {}

void RealEventPump::processEvents()
{
    if (!QCoreApplication::instance())
        return;
    // The tester port pumps after every byte; one pass per millisecond keeps the window just as alive
    // and keeps the cost per byte far below the byte time.
    const qint64 now = monotonicNowMs();
    if (now == m_lastProcessed)
        return;
    m_lastProcessed = now;
    QCoreApplication::processEvents();
}

void RealEventPump::sleep(int ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

qint64 RealEventPump::elapsedMs() const
{
    return monotonicNowMs() - m_origin;
}

void VirtualEventPump::processEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    // A hook that itself pumps (clicks a button whose handler waits) must not recurse into itself.
    if (!onProcessEvents || m_inHook)
        return;
    m_inHook = true;
    onProcessEvents();
    m_inHook = false;
}

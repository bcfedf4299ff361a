#pragma once

#include <QtGlobal>

#include <functional>

// The one seam through which long operations on the UI thread pump window messages, sleep and read the
// clock. The program uses the real pump; tests install a VirtualEventPump so the same code runs on a
// virtual clock, with no real waits.
class EventPump
{
public:
    virtual ~EventPump() = default;
    // Process pending window messages once.
    virtual void processEvents() = 0;
    // Wait without processing window messages.
    virtual void sleep(int ms) = 0;
    // Monotonic milliseconds.
    virtual qint64 elapsedMs() const = 0;
};

EventPump &eventPump();
// Installs a pump; nullptr restores the real one. The caller keeps ownership.
void setEventPump(EventPump *pump);

class RealEventPump : public EventPump
{
public:
    RealEventPump();
    void processEvents() override;
    void sleep(int ms) override;
    qint64 elapsedMs() const override;

private:
    qint64 m_origin;
    qint64 m_lastProcessed = -1;
};

// Virtual time: sleep() only advances the clock. processEvents() still lets Qt deliver posted events,
// then calls the test's hook, which can act as an operator (answer a question that has appeared).
class VirtualEventPump : public EventPump
{
public:
    void processEvents() override;
    void sleep(int ms) override { m_now += ms; }
    qint64 elapsedMs() const override { return m_now; }
    void advance(qint64 ms) { m_now += ms; }

    std::function<void()> onProcessEvents;

private:
    qint64 m_now = 0;
    bool m_inHook = false;
};

// Installs a pump for the lifetime of a scope.
class ScopedEventPump
{
public:
    explicit ScopedEventPump(EventPump *pump) { setEventPump(pump); }
    ~ScopedEventPump() { setEventPump(nullptr); }
    ScopedEventPump(const ScopedEventPump &) = delete;
    ScopedEventPump &operator=(const ScopedEventPump &) = delete;
};

/*
 * Keeps one replaceable clock in a function-local static; runClockNow uses it when set, and the
 * system time otherwise.
 */
#include "runclock.h"

namespace {
std::function<QDateTime()> &installed()
{
    static std::function<QDateTime()> clock;
    return clock;
}
} // namespace

QDateTime runClockNow()
{
    return installed() ? installed()() : QDateTime::currentDateTime();
}

void setRunClock(std::function<QDateTime()> clock)
{
    installed() = std::move(clock);
}

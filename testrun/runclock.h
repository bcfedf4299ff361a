#pragma once

#include <QDateTime>

#include <functional>

// The wall clock behind a run's time stamps (report headers, completion lines, log lines). Tests put a
// clock of their own in its place so that whole reports can be compared byte for byte.
QDateTime runClockNow();
// An empty function restores the local time of the system.
void setRunClock(std::function<QDateTime()> clock);

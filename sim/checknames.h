#pragma once

#include <QByteArray>

// The name the simulated tester gives check i (2..23) in its result lines; empty outside that range.
QByteArray simulatedCheckName(int checkIndex);

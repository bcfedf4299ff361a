#pragma once

#include <QByteArray>

// Tester replies are used without their trailing characters of code 32 or below (blanks, CR, LF and other
// control characters); leading characters stay.
QByteArray trimTesterReply(const QByteArray &line);

#pragma once

#include <QStringList>

// The 22 checks of a run, by list position; position k is check k + 2 of the tester's command numbers.
const QStringList &diagnosticCheckNames();

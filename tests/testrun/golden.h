#pragma once

#include <QStringList>

// Whole reports kept under tests/testrun/golden/: "== verbose", the verbose report's lines as colour
// letter, blank and text, then "== terse" and the terse report's. With VEKO_UPDATE_GOLDEN=1 the file is
// first rewritten from `actual` (to be read over before it is committed).
QStringList goldenReport(const QString &name, const QStringList &actual);
// The text lines of one report of a golden file, colours dropped, each ended by CR LF: what the
// last-report file of that report holds.
QByteArray goldenReportFile(const QStringList &golden, const QString &report);

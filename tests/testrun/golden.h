#pragma once

#include <QStringList>

class RunFixture;

// Whole reports kept under tests/testrun/golden/: "== verbose", the verbose report's lines as colour
// letter, blank and text, then "== terse" and the terse report's. With VEKO_UPDATE_GOLDEN=1 the file is
// first rewritten from `actual` (to be read over before it is committed).
QStringList goldenReport(const QString &name, const QStringList &actual);
// The text lines of one report of a golden file, colours dropped, each ended by CR LF: what the
// last-report file of that report holds.
QByteArray goldenReportFile(const QStringList &golden, const QString &report);
// Both reports of the fixture's run equal the golden file, and so do the two last-report files. Reports
// failures through QTest; callers check QTest::currentTestFailed() before going on.
void compareWithGolden(const RunFixture &fixture, const QString &name);

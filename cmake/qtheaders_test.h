// Qt Test on top of the Core or Widgets headers, for the test programs and the tools built like them.
#include <QSignalSpy>
#include <QTest>

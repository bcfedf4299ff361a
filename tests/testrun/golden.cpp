/*
 * Golden-file checks for whole-run tests. goldenReport can rewrite a named file under the source
 * tree from the actual report lines, then always reads it back as the expected lines.
 * goldenReportFile cuts one "== " section out of those lines and turns it into the bytes a
 * last-report file should hold. compareWithGolden checks the fixture's on-screen reports and both
 * last-report files against that one golden file.
 */
#include "golden.h"

#include "runfixture.h"

#include <QFile>
#include <QTest>

namespace {
QString goldenPath(const QString &name)
{
    return qEnvironmentVariable("VEKO_SOURCE_DIR") + QStringLiteral("/tests/testrun/golden/") + name;
}
} // namespace

QStringList goldenReport(const QString &name, const QStringList &actual)
{
    QFile file(goldenPath(name));
    // Only the exact value 1 rewrites; if the file cannot be opened for writing, nothing is
    // written and the existing file is read instead.
    if (qEnvironmentVariableIntValue("VEKO_UPDATE_GOLDEN") == 1 && file.open(QIODevice::WriteOnly))
        file.write((actual.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    file.close();
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing golden file %1>").arg(name)};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The file ends with '\n', so split leaves a trailing empty entry: "a\nb\n" gives
    // ["a","b",""], then ["a","b"].
    lines.removeLast();
    return lines;
}

QByteArray goldenReportFile(const QStringList &golden, const QString &report)
{
    QByteArray bytes;
    bool inside = false;
    for (const QString &line : golden) {
        if (line.startsWith(QStringLiteral("== "))) {
            // Each header switches sections, so only lines under the matching "== name" are kept.
            inside = line.mid(3) == report;
            continue;
        }
        if (inside)
            bytes += line.mid(2).toLatin1() + "\r\n";
    }
    return bytes;
}

void compareWithGolden(const RunFixture &fixture, const QString &name)
{
    const QStringList golden = goldenReport(name, fixture.reports());
    // QCOMPARE returns on failure, so the file checks run only once the reports match.
    QCOMPARE(fixture.reports(), golden);
    QCOMPARE(fixture.fileBytes("lastreport_verbose.txt"), goldenReportFile(golden, "verbose"));
    QCOMPARE(fixture.fileBytes("lastreport_terse.txt"), goldenReportFile(golden, "terse"));
}

// The reports as a screen reader reads them: through the accessibility interface of the report views, line by
// line with each line's colour, the caret and the selection.
#include "app/tformmain.h"
#include "golden.h"
#include "reports/ui/reportview.h"
#include "runfixture.h"
#include "tests/ui/controlfinder.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {
// The colour of a "color:rgb(r,g,b);" attribute as the letter of the golden files: K black, R red.
QString colourLetter(const QString &attributes)
{
    for (const QString &attribute : attributes.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = attribute.section(QLatin1Char(':'), 0, 0).trimmed();
        const QString value = attribute.section(QLatin1Char(':'), 1).trimmed();
        if (name != QLatin1String("color"))
            continue;
        if (value == QLatin1String("rgb(0,0,0)"))
            return QStringLiteral("K");
        if (value == QLatin1String("rgb(255,0,0)"))
            return QStringLiteral("R");
        return value;
    }
    return QStringLiteral("?");
}

// Every line of a view as the reader walks it by line boundaries: colour letter, blank, text.
QStringList readByLines(QAccessibleTextInterface *text)
{
    QStringList read;
    const int count = text->characterCount();
    int offset = 0;
    while (offset < count) {
        int start = -1;
        int end = -1;
        QString line = text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
        if (start != offset || end <= start)
            return read << QStringLiteral("<line at %1 spans %2..%3>").arg(offset).arg(start).arg(end);
        int colourStart = -1;
        int colourEnd = -1;
        const QString attributes = text->attributes(start, &colourStart, &colourEnd);
        if (colourStart > start || colourEnd < end - 1)
            return read << QStringLiteral("<colour at %1 spans %2..%3>").arg(start).arg(colourStart).arg(colourEnd);
        if (line.endsWith(QLatin1Char('\n')))
            line.chop(1);
        read << colourLetter(attributes) + QLatin1Char(' ') + line;
        offset = end;
    }
    // An empty last line has no characters of its own.
    if (count > 0 && text->text(count - 1, count) == QLatin1String("\n"))
        read << colourLetter(text->attributes(count - 1, &offset, &offset)) + QLatin1Char(' ');
    return read;
}
} // namespace

class TestReportAccess : public QObject
{
    Q_OBJECT

private slots:
    // A finished run with failures in two checks over two laps: both reports read whole, colours and all, equal
    // the reports kept for that run.
    void aFinishedRunReadsAsItsReports()
    {
        RunFixture f(failingSevenAndTwentyTwo());
        TFormMain &w = f.window();
        enterDiagnosticsTwoLaps(f);
        f.runTest();
        f.click(control<QToolButton>(&w, "SpeedButtonTestCompleted"));

        const QStringList golden = goldenReport(QStringLiteral("diagnostics-fail-two-laps.txt"), {});
        const qsizetype terseAt = golden.indexOf(QStringLiteral("== terse"));
        QVERIFY(terseAt > 1);
        QAccessibleInterface *verbose =
            QAccessible::queryAccessibleInterface(control<ReportView>(&w, "RichEditVerboseReport"));
        QAccessibleInterface *terse =
            QAccessible::queryAccessibleInterface(control<ReportView>(&w, "RichEditCondensedReport"));
        QVERIFY(verbose && verbose->textInterface() && terse && terse->textInterface());
        QCOMPARE(readByLines(verbose->textInterface()), golden.mid(1, terseAt - 1));
        QCOMPARE(readByLines(terse->textInterface()), golden.mid(terseAt + 1));
        QVERIFY(verbose->state().readOnly && verbose->state().multiLine);
        QCOMPARE(verbose->text(QAccessible::Value),
                 control<ReportView>(&w, "RichEditVerboseReport")->lines().join('\n'));
    }

    // Failures moves the caret and the selection the reader follows; the reader's own selection reaches the view.
    void caretAndSelection()
    {
        Scenario scenario;
        scenario.failures = {1007};
        RunFixture f(scenario);
        TFormMain &w = f.window();
        tickDiagnostics(w, {0, 5});
        f.enterUnit(0);
        f.runTest();
        f.click(control<QToolButton>(&w, "SpeedButtonTestCompleted"));
        QAccessibleTextInterface *text =
            QAccessible::queryAccessibleInterface(control<ReportView>(&w, "RichEditVerboseReport"))->textInterface();
        f.click(control<QToolButton>(&w, "SpeedButtonFailures"));
        QCOMPARE(text->selectionCount(), 1);
        int start = -1;
        int end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(text->text(start, end), QStringLiteral("Fail**"));
        QCOMPARE(text->cursorPosition(), end);
        int lineStart = -1;
        int lineEnd = -1;
        const QString line = text->textAtOffset(start, QAccessible::LineBoundary, &lineStart, &lineEnd);
        QVERIFY2(line.contains(QLatin1String("LF Status Fault")) && line.endsWith(QLatin1String("Fail**\n")),
                 qPrintable(line));
        QCOMPARE(colourLetter(text->attributes(start, &lineStart, &lineEnd)), QStringLiteral("R"));

        text->setSelection(0, lineStart, lineEnd - 1);
        QCOMPARE(control<ReportView>(&w, "RichEditVerboseReport")->selectedText(),
                 line.endsWith(QLatin1Char('\n')) ? line.chopped(1) : line);
        text->removeSelection(0);
        QCOMPARE(text->selectionCount(), 0);
    }
};

QTEST_MAIN(TestReportAccess)
#include "tst_reportaccess.moc"

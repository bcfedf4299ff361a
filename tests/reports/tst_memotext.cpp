/*
 * Data-driven test of MemoText::parse(text).evaluate(values). Each row gives a memo text, the
 * value for SingleLine and the expected output. Every row uses the same fixed values: page 2 of 5,
 * date 5/15/18 and time 14:07:09.
 */
#include "reports/memotext.h"

#include <QTest>

class TestMemoText : public QObject
{
    Q_OBJECT

private slots:
    void evaluate_data();
    void evaluate();
};

void TestMemoText::evaluate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");

    QTest::newRow("record line") << "[SingleLine]"
                                 << "Model : CMU2212-LV"
                                 << "Model : CMU2212-LV";
    // Expects the bracketed name to match regardless of case and surrounding spaces, and the text
    // outside the brackets to stay as it is.
    QTest::newRow("name case and spaces") << "<[ singleline ]>"
                                          << "x"
                                          << "<x>";
    QTest::newRow("page footer") << "[Page#] of [TotalPages#]"
                                 << ""
                                 << "2 of 5";
    QTest::newRow("date and time") << "[Date] [Time]"
                                   << ""
                                   << "5/15/18 14:07:09";
    // The substituted line is not scanned again, so bracketed names inside the data stay literal.
    QTest::newRow("data is never evaluated") << "[SingleLine]"
                                             << "[Page#] of [TotalPages#] [Date]"
                                             << "[Page#] of [TotalPages#] [Date]";
    // A name the values don't supply is expected to evaluate to nothing, while the text around it
    // is kept.
    QTest::newRow("unknown prints empty") << "a[StringDS.\"Field\"]b"
                                          << ""
                                          << "ab";
    // The inner brackets belong to one outer expression, which is unknown, so the whole of
    // "[x[Page#]y]" disappears.
    QTest::newRow("nested brackets are one expression") << "a[x[Page#]y]b"
                                                        << ""
                                                        << "ab";
    // With no closing bracket, "[ok" is expected to stay as text.
    QTest::newRow("unclosed bracket is text") << "50% [ok"
                                              << ""
                                              << "50% [ok";
    // A "]" with no opening bracket is expected to stay as text, and the later [Page#] still
    // becomes 2.
    QTest::newRow("stray closing bracket is text") << "ok] [Page#]"
                                                   << ""
                                                   << "ok] 2";
    QTest::newRow("empty expression") << "[]x"
                                      << ""
                                      << "x";
    QTest::newRow("line breaks kept") << "Test\r\nReport"
                                      << ""
                                      << "Test\r\nReport";
}

void TestMemoText::evaluate()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QFETCH(QString, expected);
    // Values left unset here aren't used by any row.
    MemoText::Values values;
    values.singleLine = line;
    values.page = 2;
    values.totalPages = 5;
    values.date = QStringLiteral("5/15/18");
    values.time = QStringLiteral("14:07:09");
    QCOMPARE(MemoText::parse(text).evaluate(values), expected);
}

QTEST_APPLESS_MAIN(TestMemoText)
#include "tst_memotext.moc"

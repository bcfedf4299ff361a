/*
 * Checks the ReportText builders with fixed inputs and no window: each builder's output is
 * compared with the exact lines expected, including the ink each line sets before and after its
 * text. A report line is a text plus two Ink values, and ReportBlock columns travel through
 * data-driven rows. So the file registers both types as metatypes and gives QCOMPARE a readable
 * form for a line: its quoted text and both inks. Each data function builds rows of actual and
 * expected values, and the matching slot fetches and compares them. Blocks are compared length
 * first, then line by line, so a mismatch names the first differing line.
 */
#include "testrun/reporttext.h"

#include <QtTest>

// QTest::addColumn and QFETCH need these types known to the meta-type system before the data
// functions can use them as columns.
Q_DECLARE_METATYPE(ReportLine)
Q_DECLARE_METATYPE(ReportBlock)

namespace {
// Builds an expected line from a Latin-1 literal. Both inks default to Unchanged, so only lines
// that switch colour name an ink, as in line(" ", Ink::Black).
ReportLine line(const char *text, Ink before = Ink::Unchanged, Ink after = Ink::Unchanged)
{
    return {QString::fromLatin1(text), before, after};
}

// Gives the ink's name for failure messages. The final "?" covers a value outside the three
// enumerators, which the switch alone would leave without a return.
const char *inkName(Ink ink)
{
    switch (ink) {
    case Ink::Unchanged:
        return "unchanged";
    case Ink::Black:
        return "black";
    case Ink::Red:
        return "red";
    }
    return "?";
}
} // namespace

namespace QTest {
// QCOMPARE calls this to print a mismatched ReportLine, e.g. "Fail**" (red/unchanged). The string
// is made with qstrdup because QTest frees what toString returns with delete[].
template <> char *toString(const ReportLine &l)
{
    return qstrdup(QStringLiteral("\"%1\" (%2/%3)").arg(l.text, inkName(l.before), inkName(l.after)).toUtf8());
}
} // namespace QTest

class TestReportText : public QObject
{
    Q_OBJECT

private:
    // Comparing sizes first makes a short or long block fail with the two counts instead of a
    // reading past the end in the loop. The loop then reports the first unequal line through the
    // toString above.
    static void compareBlocks(const ReportBlock &actual, const ReportBlock &expected)
    {
        QCOMPARE(actual.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(actual.at(i), expected.at(i));
    }

private slots:
    // Every field but certification and the two notes is set. The expected title shows that the
    // default certification gives the Certification report, and the notes come out with nothing
    // after the colon. The tester's model and manufacturer lines are fixed text, not taken from h.
    void header()
    {
        RunHeader h;
        h.model = "CMU2212-HV";
        h.manufacturer = "Eberle";
        h.serialNumber = "SN-77";
        h.agency = "City of Springfield";
        h.location = "5th & Main";
        h.testedBy = "J. Doe";
        h.testerSerialNumber = "5000-1234";
        h.testerFirmwareVersion = "V2.14";
        h.softwareVersion = "VEKO-5000 Test Manager v1.4";
        h.startTime = "Mar 05 2021 02:07 pm";
        // Sections are separated by lines holding one blank, not empty strings. Labels are padded
        // so each group's colons line up: at column 14 for the unit ("Model" plus 9 blanks) and at
        // column 17 for the tester ("Firmware Version" plus 1 blank).
        const QStringList expected = {
            "ZAD Cabinet Monitor Unit (CMU) Certification Test Report",
            " ",
            "CMU INFORMATION",
            "Model         : CMU2212-HV",
            "Manufacturer  : Eberle",
            "Serial Number : SN-77",
            "Agency        : City of Springfield",
            "Location      : 5th & Main",
            "Tested By     : J. Doe",
            "Note1         : ",
            "Note2         : ",
            " ",
            "TESTER INFORMATION",
            "Model            : VEKO-5000",
            "Serial Number    : 5000-1234",
            "Firmware Version : V2.14",
            "Software Version : VEKO-5000 Test Manager v1.4",
            "Manufacturer     : NILO",
            " ",
            "Testing Started: Mar 05 2021 02:07 pm",
            " ",
        };
        QCOMPARE(ReportText::header(h), expected);

        // Only the title's wording depends on certification; the rest of the header is not checked
        // again here.
        h.certification = false;
        QCOMPARE(ReportText::header(h).constFirst(),
                 QStringLiteral("ZAD Cabinet Monitor Unit (CMU) Diagnostics Test Report"));
    }

    void fixedTexts()
    {
        // The verbose and terse forms differ only by a fourth dot.
        QCOMPARE(ReportText::callingTester(Report::Verbose), QStringLiteral("Calling the VEKO ..."));
        QCOMPARE(ReportText::callingTester(Report::Terse), QStringLiteral("Calling the VEKO ...."));
        QCOMPARE(ReportText::couldNotConnect(), QStringLiteral("Could not connect to VEKO!"));
        QCOMPARE(ReportText::notResponding(), QStringLiteral("VEKO not responding!"));
        // The lap total is passed as text and printed as given, so a zero-padded "005" stays
        // padded.
        QCOMPARE(ReportText::lapStatus(2, "005"), QStringLiteral("Lap 2 of 005"));
    }

    void resultLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("ink");

        // These rows fix the padding rule: the name is padded with blanks to 50 characters before
        // " : " and the result, and a longer name is written whole, not cut. "Test 7 LF Status"
        // has 16 characters, so 34 blanks follow it.
        const QString sixty = QString(60, 'N');
        QTest::newRow("short name, pass")
            << "Test 7 LF Status"
            << "Pass" << QString("Test 7 LF Status") + QString(34, ' ') + " : Pass" << int(Ink::Black);
        // An empty name still gets the full 50 blanks.
        QTest::newRow("no name: 50 blanks") << ""
                                            << "Pass" << QString(50, ' ') + " : Pass" << int(Ink::Black);
        // "Test 9" has 6 characters, hence 44 blanks. In these rows the "Fail**" result gets red
        // and the "Pass" results get black.
        QTest::newRow("failure in red") << "Test 9"
                                        << "Fail**" << QString("Test 9") + QString(44, ' ') + " : Fail**"
                                        << int(Ink::Red);
        // Sixty characters already exceed the width, so no padding is added and nothing is
        // truncated.
        QTest::newRow("60 characters written whole") << sixty << "Pass" << sixty + " : Pass" << int(Ink::Black);
        // At exactly 50 the pad is zero: the boundary between padded and whole names.
        QTest::newRow("exactly 50") << QString(50, 'x') << "Pass" << QString(50, 'x') + " : Pass" << int(Ink::Black);
    }
    // The ink column holds int(Ink), so the line's ink is cast before comparing. A result line
    // sets its ink before the text and leaves the ink after it unchanged.
    void resultLine()
    {
        QFETCH(QString, name);
        QFETCH(QString, result);
        QFETCH(QString, text);
        QFETCH(int, ink);
        const ReportLine l = ReportText::resultLine(name, result);
        QCOMPARE(l.text, text);
        QCOMPARE(int(l.before), ink);
        QCOMPARE(l.after, Ink::Unchanged);
    }

    void blocks_data()
    {
        QTest::addColumn<ReportBlock>("actual");
        QTest::addColumn<ReportBlock>("expected");

        // The key line and the lap header each add a blank line after their text and change no
        // ink.
        QTest::newRow("key line") << ReportText::keyLine("NILO-0042")
                                  << ReportBlock{line("CMU Memory Key = NILO-0042"), line(" ")};
        QTest::newRow("lap header") << ReportText::lapHeader("Lap 2 of 3")
                                    << ReportBlock{line("Lap 2 of 3"), line(" ")};
        // replyLine returns a single line, wrapped in a block to share this table. A reply ending
        // in "Fail**" comes out red, the plain one black.
        QTest::newRow("reply line, pass") << ReportBlock{ReportText::replyLine("Test 2 SB#1 Valid Response")}
                                          << ReportBlock{line("Test 2 SB#1 Valid Response", Ink::Black)};
        QTest::newRow("reply line, failure") << ReportBlock{ReportText::replyLine("Voltage low Fail**")}
                                             << ReportBlock{line("Voltage low Fail**", Ink::Red)};
        // Both setup errors share one frame: blank, title, blank, cause, blank, the red result
        // line, then a blank that sets the ink back to black for what follows.
        QTest::newRow("model mismatch") << ReportText::modelMismatch()
                                        << ReportBlock{line(" "),
                                                       line("Test Setup Error!!"),
                                                       line(" "),
                                                       line("CMU responds as CMU-2212-LV"),
                                                       line(" "),
                                                       line(" -Test Result = Fail**", Ink::Red),
                                                       line(" ", Ink::Black)};
        QTest::newRow("key missing") << ReportText::keyMissing()
                                     << ReportBlock{line(" "),
                                                    line("Test Setup Error!!"),
                                                    line(" "),
                                                    line("Did not find the NILO test key in the CMU"),
                                                    line(" "),
                                                    line(" -Test Result = Fail**", Ink::Red),
                                                    line(" ", Ink::Black)};
        // The cancel line carries its own CR LF in front. It switches to red before its text and
        // back to black after it.
        QTest::newRow("cancel line") << ReportBlock{ReportText::cancelLine()}
                                     << ReportBlock{line("\r\nTest Canceled: Fail**", Ink::Red, Ink::Black)};
        QTest::newRow("tester lost") << ReportBlock{ReportText::testerLost()}
                                     << ReportBlock{line("VEKO not responding!", Ink::Red, Ink::Black)};
        // completion takes the report kind, a prefix from completionPrefix (true gives "Testing
        // Completed: ", false "Testing not completed: "), the time text and the failure count.
        // Each block opens with an empty line, not a blank.
        QTest::newRow("completed, verbose, no failures")
            << ReportText::completion(Report::Verbose, ReportText::completionPrefix(true), "May 15 2018 02:07 pm", 0)
            << ReportBlock{line(""), line("Testing Completed: May 15 2018 02:07 pm"), line("No failures")};
        QTest::newRow("not completed, terse, no failures")
            << ReportText::completion(Report::Terse, ReportText::completionPrefix(false), "T", 0)
            << ReportBlock{line(""), line("Testing not completed: T"), line("No failures")};
        // With failures the two kinds differ: verbose gives the count, terse only says failures
        // were found. Both are red before the text and black after it.
        QTest::newRow("verbose with failures")
            << ReportText::completion(Report::Verbose, ReportText::completionPrefix(true), "T", 12)
            << ReportBlock{line(""), line("Testing Completed: T"), line("Failure count = 12", Ink::Red, Ink::Black)};
        QTest::newRow("terse with failures")
            << ReportText::completion(Report::Terse, ReportText::completionPrefix(false), "T", 1)
            << ReportBlock{line(""), line("Testing not completed: T"),
                           line("Failures were found", Ink::Red, Ink::Black)};
    }
    void blocks()
    {
        QFETCH(ReportBlock, actual);
        QFETCH(ReportBlock, expected);
        compareBlocks(actual, expected);
    }
};

// No application object is created, since these builders need no widgets or event loop.
QTEST_APPLESS_MAIN(TestReportText)
#include "tst_reporttext.moc"

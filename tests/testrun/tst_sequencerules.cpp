/*
 * Checks the run's sequencing rules as plain functions, with no window or tester: how a model name
 * picks a family, when a reply reads as low voltage or as carrying the key, which checks run and
 * which ask for the key, how a check's reply lines become verbose and terse report lines, and how
 * lap count text is read. Each rule has a _data slot listing rows, and the matching slot fetches a
 * row and compares it against one call, or against a stream of calls for the check exchange.
 */
#include "testrun/checkexchange.h"
#include "testrun/checkselection.h"
#include "testrun/modelfamily.h"

#include <QtTest>

class TestSequenceRules : public QObject
{
    Q_OBJECT

private slots:
    // Names are matched by case-sensitive containment, so one name can match several families.
    // commandBase, keyWithoutAsking and keyLine follow the last match, while modelCheck stays set
    // once any match sets it and keyCommands gather the commands of every match. A name that
    // matches no family gets base 0 and no key commands.
    void family_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("base");
        QTest::addColumn<bool>("modelCheck");
        QTest::addColumn<QList<int>>("keyCommands");
        QTest::addColumn<bool>("keyWithoutAsking");
        QTest::addColumn<bool>("keyLine");

        QTest::newRow("LV") << "CMU2212-LV" << 1000 << false << QList<int>{9003} << false << true;
        QTest::newRow("HV") << "CMU2212-HV" << 2000 << true << QList<int>{9004} << false << true;
        QTest::newRow("CMU-212") << "CMU-212" << 3000 << true << QList<int>{} << true << false;
        QTest::newRow("none of the three") << "" << 0 << false << QList<int>{} << false << true;
        QTest::newRow("case-sensitive") << "cmu2212-lv" << 0 << false << QList<int>{} << false << true;
        // Tested HV, LV, CMU-212 in this order, each match overwriting the last.
        QTest::newRow("HV and LV: LV wins") << "HV/LV" << 1000 << true << QList<int>{9003, 9004} << false << true;
        QTest::newRow("CMU-212 wins over HV") << "CMU-212 HV" << 3000 << true << QList<int>{9004} << true << false;
    }
    void family()
    {
        QFETCH(QString, model);
        QFETCH(int, base);
        QFETCH(bool, modelCheck);
        QFETCH(QList<int>, keyCommands);
        QFETCH(bool, keyWithoutAsking);
        QFETCH(bool, keyLine);
        const ModelFamily family = ModelFamily::of(model);
        QCOMPARE(family.commandBase, base);
        QCOMPARE(family.modelCheck, modelCheck);
        QCOMPARE(family.keyCommands, keyCommands);
        QCOMPARE(family.keyWithoutAsking, keyWithoutAsking);
        QCOMPARE(family.keyLine, keyLine);
    }

    // The LV model name answers as low voltage while its lower-case form does not; the key is
    // found when NILO appears anywhere in the text, and the match is case-sensitive.
    void answers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("lowVoltage");
        QTest::addColumn<bool>("keyFound");
        QTest::newRow("LV unit") << "CMU2212-LV" << true << false;
        QTest::newRow("lower case lv") << "cmu2212-lv" << false << false;
        QTest::newRow("key") << "NILO-0042" << false << true;
        QTest::newRow("key inside") << "KEY:NILO" << false << true;
        QTest::newRow("key in lower case") << "nilo" << false << false;
        QTest::newRow("nothing") << "" << false << false;
    }
    void answers()
    {
        QFETCH(QString, text);
        QFETCH(bool, lowVoltage);
        QFETCH(bool, keyFound);
        QCOMPARE(unitAnswersAsLowVoltage(text), lowVoltage);
        QCOMPARE(testKeyFound(text), keyFound);
    }

    // A check's number is added to the family base, so check 23 of an LV unit is 1023. Test type 0
    // runs every ordinary check, 1 runs only ticked ones, and the other values tried, 5 and -1,
    // run them all. Check 23 on base 1000 or 2000 runs only with the key option and then prompts
    // for the key, and in diagnostics only if it is also ticked; on base 3000 it runs without the
    // option and never prompts.
    void chooseCheck_data()
    {
        QTest::addColumn<int>("check");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("testType");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("memoryKey");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<bool>("prompt");

        QTest::newRow("certification runs an unticked check")
            << 7 << "CMU2212-LV" << 0 << false << false << true << false;
        QTest::newRow("diagnostics skips an unticked check")
            << 7 << "CMU2212-LV" << 1 << false << true << false << false;
        QTest::newRow("diagnostics runs a ticked check") << 19 << "CMU2212-LV" << 1 << true << false << true << false;
        QTest::newRow("unknown test type runs all") << 7 << "CMU2212-LV" << 5 << false << false << true << false;
        QTest::newRow("no test type runs all") << 7 << "CMU2212-LV" << -1 << false << false << true << false;
        QTest::newRow("1023 without the key option") << 23 << "CMU2212-LV" << 0 << false << false << false << false;
        QTest::newRow("1023 with the key option prompts") << 23 << "CMU2212-LV" << 0 << false << true << true << true;
        QTest::newRow("2023 with the key option prompts") << 23 << "CMU2212-HV" << 0 << false << true << true << true;
        QTest::newRow("2023 without the key option") << 23 << "CMU2212-HV" << 0 << false << false << false << false;
        QTest::newRow("diagnostics 1023 ticked, option off")
            << 23 << "CMU2212-LV" << 1 << true << false << false << false;
        QTest::newRow("diagnostics 1023 ticked, option on") << 23 << "CMU2212-LV" << 1 << true << true << true << true;
        QTest::newRow("diagnostics 1023 unticked, option on")
            << 23 << "CMU2212-LV" << 1 << false << true << false << false;
        QTest::newRow("3023 runs without the option") << 23 << "CMU-212" << 0 << false << false << true << false;
        QTest::newRow("3023 never prompts") << 23 << "CMU-212" << 0 << false << true << true << false;
        QTest::newRow("1022 is an ordinary check") << 22 << "CMU2212-LV" << 0 << false << false << true << false;
    }
    void chooseCheck()
    {
        QFETCH(int, check);
        QFETCH(QString, model);
        QFETCH(int, testType);
        QFETCH(bool, ticked);
        QFETCH(bool, memoryKey);
        QFETCH(bool, runs);
        QFETCH(bool, prompt);
        // The model name goes in twice, once as its family's base and once as text.
        const CheckChoice choice =
            ::chooseCheck(check, ModelFamily::of(model).commandBase, model, CheckSettings{testType, ticked, memoryKey});
        QCOMPARE(choice.runs, runs);
        QCOMPARE(choice.promptForKey, prompt);
    }

    // A line counts only if it contains %r. Its text starts at the third character, wherever the
    // marker stands, and is trimmed on the right, so x%rAB Test followed by a blank and a tab
    // gives rAB Test. Each counted line holding Fail** is red and adds one failure. The terse line
    // takes its name from a counted line containing Test, padded to 50 characters, or is blank if
    // there is none, and ends in Fail** after any failure. A line with %z ends the exchange, after
    // its own reply if it also has %r.
    void checkExchange_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QStringList>("verbose");
        QTest::addColumn<QString>("terse");
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("endsAt");

        // Verbose lines as "K text" / "R text" (colour set before the line), terse the same.
        QTest::newRow("name and pass") << QList<QByteArray>{"%rFault Ignore Test\r\n", "%r   ok   Pass\r\n", "%z\r\n"}
                                       << QStringList{"K Fault Ignore Test", "K    ok   Pass"}
                                       << "K " + QString("Fault Ignore Test").leftJustified(50) + " : Pass" << 0 << 2;
        QTest::newRow("from the third character, wherever the marker stands, right-trimmed")
            << QList<QByteArray>{"x%rAB Test \t\r\n", "%z"} << QStringList{"K rAB Test"}
            << "K " + QString("rAB Test").leftJustified(50) + " : Pass" << 0 << 1;
        QTest::newRow("a failure counts per line")
            << QList<QByteArray>{"%r a Fail**", "%r b Fail**", "%z"} << QStringList{"R  a Fail**", "R  b Fail**"}
            << "R " + QString(50, ' ') + " : Fail**" << 2 << 2;
        QTest::newRow("a pass after a failure keeps the failure")
            << QList<QByteArray>{"%rX Test Fail**", "%r   Pass", "%z"} << QStringList{"R X Test Fail**", "K    Pass"}
            << "R " + QString("X Test Fail**").leftJustified(50) + " : Fail**" << 1 << 2;
        QTest::newRow("lines without a marker are ignored")
            << QList<QByteArray>{"Test Fail**", "", "%rY Test", "%z"} << QStringList{"K Y Test"}
            << "K " + QString("Y Test").leftJustified(50) + " : Pass" << 0 << 3;
        QTest::newRow("both markers: result, then the end")
            << QList<QByteArray>{"%rZ Test %z", "%z"} << QStringList{"K Z Test %z"}
            << "K " + QString("Z Test %z").leftJustified(50) + " : Pass" << 0 << 0;
        QTest::newRow("markers are case-sensitive")
            << QList<QByteArray>{"%RA Test", "%Z", "%rB test fail**", "%z"} << QStringList{"K B test fail**"}
            << "K " + QString(50, ' ') + " : Pass" << 0 << 3;
        QTest::newRow("no end marker") << QList<QByteArray>{"%rA Test"} << QStringList{"K A Test"} << "" << 0 << -1;
    }
    void checkExchange()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QStringList, verbose);
        QFETCH(QString, terse);
        QFETCH(int, failures);
        QFETCH(int, endsAt);
        // Folds a line's ink and text into one string, R for red, K for black and ? for any other
        // ink, so one comparison covers both.
        const auto tagged = [](const ReportLine &line) {
            return QString(line.before == Ink::Red ? "R " : line.before == Ink::Black ? "K " : "? ") + line.text;
        };
        CheckExchange exchange;
        QStringList verboseSeen;
        QString terseSeen;
        int failuresSeen = 0;
        int endedAt = -1;
        // Stops feeding lines once one of them finishes the exchange, so later lines are never
        // taken; endedAt stays -1 if no line finishes it.
        for (int i = 0; i < lines.size() && endedAt < 0; ++i) {
            const CheckExchange::Outcome outcome = exchange.take(lines.at(i));
            failuresSeen += outcome.failures;
            if (outcome.reply)
                verboseSeen << tagged(*outcome.reply);
            if (outcome.finished) {
                endedAt = i;
                terseSeen = tagged(*outcome.result);
            }
        }
        QCOMPARE(verboseSeen, verbose);
        QCOMPARE(terseSeen, terse);
        QCOMPARE(failuresSeen, failures);
        QCOMPARE(endedAt, endsAt);
    }

    // The text is read as a decimal count, leading zeros included; empty or non-numeric text gives
    // 0.
    void lapCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("laps");
        QTest::newRow("one") << "1" << 1;
        QTest::newRow("three digits") << "999" << 999;
        QTest::newRow("leading zeros are decimal") << "010" << 10;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("not a number") << "x3" << 0;
    }
    void lapCount()
    {
        QFETCH(QString, text);
        QFETCH(int, laps);
        QCOMPARE(::lapCount(text), laps);
    }
};

// Runs without an application object, since no widget is created here.
QTEST_APPLESS_MAIN(TestSequenceRules)
#include "tst_sequencerules.moc"

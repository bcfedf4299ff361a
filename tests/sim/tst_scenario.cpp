/*
 * Tests the scenario loader used by the simulator. Every shipped scenario file must load, and a
 * complete JSON object must land in each field. An empty object gets a recent calibration date,
 * and malformed input is rejected with an error naming the offending key. The shipped files are
 * found through the VEKO_SOURCE_DIR environment variable.
 */
#include "sim/scenario.h"

#include <QtTest>

class TestScenario : public QObject
{
    Q_OBJECT

private slots:
    void shippedScenariosLoad_data()
    {
        QTest::addColumn<QString>("path");
        // The data function fails outright if a required scenario, such as those the end-to-end
        // simulator test starts, is absent; then every JSON file in the folder becomes a row of
        // its own.
        const QDir dir(qEnvironmentVariable("VEKO_SOURCE_DIR") + QStringLiteral("/resources/scenarios"));
        const QStringList names = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        for (const char *required : {"pass-lv.json", "pass-hv.json", "pass-cmu212.json", "silent.json",
                                     "stall-mid-check.json", "garbage.json", "long-lines.json", "disconnect.json"})
            QVERIFY2(names.contains(required), qPrintable(required));
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << dir.filePath(name);
    }

    void shippedScenariosLoad()
    {
        QFETCH(QString, path);
        QString error;
        // Loading uses a fixed reference day, so results do not depend on the clock.
        const auto scenario = loadScenario(path, QDate(2024, 6, 1), &error);
        QVERIFY2(scenario, qPrintable(error));
    }

    void readsEveryField()
    {
        const QByteArray json = R"({
            "unit": "HV", "unitReply": "HV unit", "testKey": "NILO-9", "serialNumber": "777",
            "firmwareVersion": "V9", "calibrationDate": "01/02/2023",
            "delays": {"replyMs": 5, "lineMs": 6, "checkMs": 7},
            "failures": [2003],
            "checks": {"2004": {"lines": ["%rX Test", "%r\u00ff"], "delayMs": 9, "fail": true}},
            "faults": {"silent": true, "stall": {"command": 2005, "afterLines": 2},
                       "garbage": {"bytes": "\u0000\u00fe", "commands": [9000]},
                       "disconnect": {"command": 2010}}
        })";
        QString error;
        const auto s = parseScenario(json, QDate(2024, 6, 1), &error);
        QVERIFY2(s, qPrintable(error));
        QCOMPARE(s->unit, QByteArray("HV"));
        QCOMPARE(s->unitReply, QByteArray("HV unit"));
        QCOMPARE(s->testKey, QByteArray("NILO-9"));
        QCOMPARE(s->serialNumber, QByteArray("777"));
        QCOMPARE(s->firmwareVersion, QByteArray("V9"));
        QCOMPARE(s->calibrationDate, QByteArray("01/02/2023"));
        QCOMPARE(s->replyDelayMs, 5);
        QCOMPARE(s->lineDelayMs, 6);
        QCOMPARE(s->checkDelayMs, 7);
        QCOMPARE(s->failures, (QSet<int>{2003, 2004}));
        QCOMPARE(s->checks.value(2004).lines, (QList<QByteArray>{"%rX Test", "%r\xff"}));
        QCOMPARE(s->checks.value(2004).delayMs, 9);
        QVERIFY(s->silent);
        QCOMPARE(s->stallCommand, 2005);
        QCOMPARE(s->stallAfterLines, 2);
        QCOMPARE(s->garbage, QByteArray("\x00\xfe", 2));
        QCOMPARE(s->garbageCommands, QSet<int>{9000});
        QCOMPARE(s->disconnectCommand, 2010);
    }

    void missingCalibrationDateIsRecent()
    {
        // An empty object is valid and the error pointer may be null; without a calibration date
        // the scenario gets one shortly before the reference day, written month/day/year.
        const auto s = parseScenario("{}", QDate(2024, 3, 15), nullptr);
        QVERIFY(s);
        QCOMPARE(s->calibrationDate, QByteArray("02/14/2024"));
    }

    void rejects_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("mentions");
        // An empty mentions string matches any message, so that row only checks that some error is
        // reported.
        QTest::newRow("not JSON") << QByteArray("{\"unit\": ") << QString();
        QTest::newRow("not an object") << QByteArray("[1, 2]") << QString("object");
        QTest::newRow("misspelt key") << QByteArray(R"({"serial": "1"})") << QString("serial");
        QTest::newRow("unknown unit") << QByteArray(R"({"unit": "MV"})") << QString("unit");
        // Fields are held as bytes, so a character beyond one byte, such as the euro sign, is
        // refused.
        QTest::newRow("wide character") << QByteArray(R"({"serialNumber": "\u20ac"})") << QString("serialNumber");
        QTest::newRow("negative delay") << QByteArray(R"({"delays": {"lineMs": -1}})") << QString("delays");
        QTest::newRow("check not a number") << QByteArray(R"({"checks": {"x": {}}})") << QString("checks");
        QTest::newRow("lines not texts") << QByteArray(R"({"checks": {"1002": {"lines": [1]}}})") << QString("1002");
        QTest::newRow("unknown fault") << QByteArray(R"({"faults": {"smoke": true}})") << QString("smoke");
        QTest::newRow("stall without command") << QByteArray(R"({"faults": {"stall": {}}})") << QString("stall");
    }

    void rejects()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, mentions);
        QString error;
        QVERIFY(!parseScenario(json, QDate(2024, 6, 1), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY2(error.contains(mentions), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestScenario)
#include "tst_scenario.moc"

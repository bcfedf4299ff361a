// Every scenario shipped with the simulator, run through the window against the in-process tester: each
// run ends with the right state and failure count, the port closed and no hang.
#include "app/tformmain.h"
#include "reports/ui/reportview.h"
#include "runfixture.h"
#include "tests/ui/controlfinder.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QToolButton>

class TestRunScenarios : public QObject
{
    Q_OBJECT

private slots:
    void shippedScenario_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("modelIndex");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("failures");
        QTest::addColumn<QString>("lastVerboseLine");

        QTest::newRow("pass-lv") << "pass-lv.json" << 0 << "Completed" << 0 << "No failures";
        QTest::newRow("pass-hv") << "pass-hv.json" << 1 << "Completed" << 0 << "No failures";
        QTest::newRow("pass-cmu212") << "pass-cmu212.json" << 2 << "Completed" << 0 << "No failures";
        QTest::newRow("overdue-calibration") << "overdue-calibration.json" << 0 << "Completed" << 0 << "No failures";
        // 1007 fails once, 1016 sends two failing lines.
        QTest::newRow("fail-lv") << "fail-lv.json" << 0 << "Completed" << 3 << "Failure count = 3";
        QTest::newRow("no-key-lv") << "no-key-lv.json" << 0 << "Canceled" << 1 << "Failure count = 1";
        QTest::newRow("disconnect") << "disconnect.json" << 0 << "Canceled" << 1 << "Failure count = 1";
        // Identification reads a fixed number of lines, so noise ahead of the serial number shifts every
        // reply after it by one line: the key step reads the end marker instead of the key.
        QTest::newRow("garbage") << "garbage.json" << 0 << "Canceled" << 1 << "Failure count = 1";
        // The same with a firmware version longer than a line buffer: it arrives in two pieces.
        QTest::newRow("long-lines") << "long-lines.json" << 0 << "Canceled" << 1 << "Failure count = 1";
        // The tester falls silent inside 1005; the operator cancels after a minute.
        QTest::newRow("stall-mid-check") << "stall-mid-check.json" << 0 << "Canceled" << 1 << "Failure count = 1";
        QTest::newRow("silent") << "silent.json" << 0 << "" << 0 << "VEKO not responding!";
    }
    void shippedScenario()
    {
        QFETCH(QString, file);
        QFETCH(int, modelIndex);
        QFETCH(QString, state);
        QFETCH(int, failures);
        QFETCH(QString, lastVerboseLine);

        QString error;
        const auto scenario = loadScenario(qEnvironmentVariable("VEKO_SOURCE_DIR") + "/resources/scenarios/" + file,
                                           RunFixture::startMoment().date(), &error);
        QVERIFY2(scenario, qPrintable(error));
        RunFixture f(*scenario);
        TFormMain &w = f.window();
        control<QComboBox>(&w, "ComboBoxModel")->addItem("CMU-212");
        qint64 silentSince = -1;
        f.operatorAction = [&] {
            if (!control<QToolButton>(&w, "SpeedButtonCancelTest")->isEnabled() ||
                !control<QFrame>(&w, "PanelTop")->isEnabled())
                return;
            if (!f.commands().contains(">1005") || silentSince == -2)
                return;
            if (silentSince < 0)
                silentSince = f.pump().elapsedMs();
            if (f.pump().elapsedMs() - silentSince < 60 * 1000)
                return;
            silentSince = -2;
            f.click(control<QToolButton>(&w, "SpeedButtonCancelTest"));
            f.click(control<QToolButton>(&w, "SpeedButtonAbortTestYes"));
        };
        if (file != "stall-mid-check.json")
            f.operatorAction = nullptr;
        f.enterUnit(modelIndex);
        f.runTest();

        QCOMPARE(f.mistakes.join(", "), QString());
        QCOMPARE(f.driver().openDevices(), 0);
        QCOMPARE(control<ReportView>(&w, "RichEditVerboseReport")
                     ->lineText(control<ReportView>(&w, "RichEditVerboseReport")->lineCount() - 1),
                 lastVerboseLine);
        if (state.isEmpty()) {
            QVERIFY(!QFile::exists(f.folder() + "lastreport_verbose.txt"));
            return;
        }
        QCOMPARE(control<QLabel>(&w, "StaticTextTestStatus")->text(), state);
        QVERIFY(f.runLog().contains(QStringLiteral(", Error Count = %1, ").arg(failures).toLatin1()));
        QVERIFY(f.fileBytes("lastreport_terse.txt")
                    .endsWith((failures == 0 ? "No failures" : "Failures were found") + QByteArray("\r\n")));
        // A tester that has left the bus receives nothing more.
        if (file != "disconnect.json")
            QCOMPARE(f.commands().mid(f.commands().size() - 3), QStringList({">1001", ">2001", ">3001"}));
    }
};

QTEST_MAIN(TestRunScenarios)
#include "tst_runscenarios.moc"

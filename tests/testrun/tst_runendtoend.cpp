// A certification through the built simulator on a pseudo-terminal, reached by the program's own driver
// and event pump in real time: the reports must equal those of the same run against the in-process tester.
#include "app/tformmain.h"
#include "golden.h"
#include "runfixture.h"
#include "tests/ui/controlfinder.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestRunEndToEnd : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_runtime;
    QProcess m_simulator;

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }

    void cleanupTestCase()
    {
        m_simulator.terminate();
        m_simulator.waitForFinished(30000);
    }

    void certificationThroughThePseudoTerminal()
    {
        // The shipped passing unit, without its delays, so the run takes well under a second.
        QFile scenario(m_runtime.path() + "/pass-lv-fast.json");
        QVERIFY(scenario.open(QIODevice::WriteOnly));
        scenario.write(
            R"({"unit": "LV", "testKey": "NILO-0042", "serialNumber": "10234", "firmwareVersion": "V2.14"})");
        scenario.close();
        m_simulator.start(qEnvironmentVariable("VEKO_BIN_DIR") + "/veko5000-sim", {"--scenario", scenario.fileName()});
        QVERIFY(m_simulator.waitForStarted(30000));
        QVERIFY(m_simulator.waitForReadyRead(30000));
        QVERIFY(m_simulator.readLine().startsWith("/dev/"));

        RunFixture f(Scenario(), RunFixture::Tester::ProgramDriver);
        TFormMain &w = f.window();
        control<QComboBox>(&w, "ComboBoxManufacturer")->setCurrentText("Eberle");
        control<QComboBox>(&w, "ComboBoxAgency")->setCurrentText("City of Springfield");
        control<QComboBox>(&w, "ComboBoxLocation")->setCurrentText("5th & Main");
        control<QComboBox>(&w, "ComboBoxTestedBy")->setCurrentText("J. Doe");
        control<QLineEdit>(&w, "EditNotes1")->setText("Cabinet 12");
        f.enterUnit(0);
        f.runTest();

        QCOMPARE(f.mistakes.join(", "), QString());
        QCOMPARE(control<QLabel>(&w, "StaticTextTestStatus")->text(), QStringLiteral("Completed"));
        QCOMPARE(f.powerDownDialogs, 1);
        compareWithGolden(f, "certification-pass.txt");
        if (QTest::currentTestFailed())
            return;
        // The simulator is still serving: the port was closed, so a second action could open it again.
        QCOMPARE(m_simulator.state(), QProcess::Running);
    }
};

QTEST_MAIN(TestRunEndToEnd)
#include "tst_runendtoend.moc"

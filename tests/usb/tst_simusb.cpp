// `veko5000-sim --usb` starts a program under umockdev with the simulated tester behind an emulated FT232R:
// the program's own driver finds and asks it, and the simulator returns the program's exit status.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the veko5000-sim binary from VEKO_BIN_DIR as a child process and checks its standard
// output, standard error and exit code exactly.
class TestSimUsb : public QObject
{
    Q_OBJECT

private slots:
    void programFindsTheTesterOverUsb_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QByteArray>("log");
        QTest::newRow("the tester") << QStringList{"--serial", "VKBENCH7"} << 0
                                    << QByteArray("usb serial VKBENCH7, tester serial 55123\r\n") << QByteArray();
        // With --kernel-driver the device keeps its default USB serial, and the simulator reports
        // on standard error that the host detached ftdi_sio, while still exiting with 0.
        QTest::newRow("held by the kernel's driver")
            << QStringList{"--kernel-driver"} << 0 << QByteArray("usb serial VK000001, tester serial 55123\r\n")
            << QByteArray("veko5000-sim: USB device VEKO-5000 (VK000001, port 1): the host detached the kernel's "
                          "serial driver ftdi_sio\n");
        // A device named as a plain cable is not taken as the tester, so the probe prints "no
        // tester" and its exit code 1 comes back through the simulator.
        QTest::newRow("a plain FTDI cable")
            << QStringList{"--description", "FT232R USB UART"} << 1 << QByteArray("no tester\n") << QByteArray();
    }
    void programFindsTheTesterOverUsb()
    {
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, log);
        QTemporaryDir runtime;
        QFile scenario(runtime.filePath("tester.json"));
        QVERIFY(scenario.open(QIODevice::WriteOnly));
        // The scenario's tester serial 55123 is what every expected output line reports.
        scenario.write(R"({"serialNumber": "55123"})");
        scenario.close();
        QProcess simulator;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A fresh XDG_RUNTIME_DIR per run keeps any other simulator from being found as a virtual
        // device.
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        simulator.setProcessEnvironment(environment);
        // Simulator options come first; everything after "--" is the program to run, here the
        // probe whose path is fixed at build time.
        simulator.start(qEnvironmentVariable("VEKO_BIN_DIR") + "/veko5000-sim",
                        QStringList{"--usb", "--scenario", scenario.fileName()} + options +
                            QStringList{"--", QStringLiteral(VEKO_USB_PROBE)});
        // The run fails if the simulator has not exited within 60 seconds.
        QVERIFY(simulator.waitForFinished(60000));
        QCOMPARE(simulator.readAllStandardOutput(), output);
        QCOMPARE(simulator.readAllStandardError(), log);
        QCOMPARE(simulator.exitCode(), exitCode);
    }

    void needsAProgram()
    {
        QProcess simulator;
        simulator.start(qEnvironmentVariable("VEKO_BIN_DIR") + "/veko5000-sim", {"--usb"});
        QVERIFY(simulator.waitForFinished(30000));
        QVERIFY(simulator.exitCode() != 0);
        QVERIFY(simulator.readAllStandardError().contains("--usb needs a program"));
    }
};

QTEST_GUILESS_MAIN(TestSimUsb)
#include "tst_simusb.moc"

// A 99-lap certification through the real main window twice in one run, both in real time at 57600 baud:
// through libftdi1 and libusb to the simulated tester behind an emulated FT232R chip (umockdev), and through
// the virtual-device path to the simulator on a pseudo-terminal (the peer). Prints the program's CPU time
// (its UI thread, where libusb's and the serial reads' work happens) per reply line, and each run's wall time
// beside the wire-time floor: the bytes both ways at ten bits a byte.
#include "app/tformmain.h"
#include "reports/ui/reportview.h"
#include "sim/isppeer.h"
#include "sim/scenario.h"
#include "sim/testermodel.h"
#include "sim/usb/emulatedusbbus.h"
#include "tests/ui/controlfinder.h"
#include "tests/ui/recordingdialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {
constexpr int Laps = 99;
constexpr double Baud = 57600;

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct RunFigures
{
    double wallS = 0;
    double cpuS = 0;
    QString status;
};

RunFigures certify()
{
    QTemporaryDir folder;
    RecordingDialogs dialogs;
    TFormMain window(folder.path());
    window.show();
    control<QComboBox>(&window, "ComboBoxModel")->setCurrentIndex(0);
    control<QLineEdit>(&window, "EditSerialNumber")->setText(QStringLiteral("BENCH-USB"));
    control<QLineEdit>(&window, "EditLaps")->setText(QString::number(Laps));
    QElapsedTimer clock;
    const double cpuBefore = threadCpuSeconds();
    clock.start();
    control<QToolButton>(&window, "SpeedButtonStartTest")->click();
    control<QToolButton>(&window, "SpeedButtonCMUInfoYes")->click();
    control<QToolButton>(&window, "SpeedButtonTestSettingsYes")->click();
    RunFigures figures;
    figures.wallS = double(clock.nsecsElapsed()) / 1e9;
    figures.cpuS = threadCpuSeconds() - cpuBefore;
    figures.status = control<QLabel>(&window, "StaticTextTestStatus")->text();
    return figures;
}
} // namespace

int main(int argc, char **argv)
{
    // libusb must meet umockdev's preload library from the start: run again under it.
    if (!EmulatedUsbBus::preloaded() && qEnvironmentVariableIsEmpty("VEKO_BENCH_PRELOADED")) {
        setenv("LD_PRELOAD", EmulatedUsbBus::preloadLibrary().constData(), 1);
        setenv("VEKO_BENCH_PRELOADED", "1", 1);
        execv("/proc/self/exe", argv);
        std::perror("bench_usb: cannot run again under umockdev");
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    const Scenario scenario = *parseScenario("{}", QDate::currentDate(), nullptr);

    RunFigures usb;
    qint64 lines = 0;
    qint64 wireBytes = 0;
    {
        EmulatedUsbBus bus;
        auto model = std::make_unique<TesterModel>(scenario);
        model->setBootloader(std::make_unique<IspPeer>());
        const int port = bus.plug(EmulatedUsbBus::DeviceSpec(), std::move(model));
        usb = certify();
        bus.inspect(port, [&](const Ft232rChip &chip) {
            lines = chip.linesFromDevice();
            wireBytes = chip.deliveredToDevice().size() + chip.bytesFromDevice();
        });
    }
    unsetenv("UMOCKDEV_DIR");

    QProcess simulator;
    simulator.start(QCoreApplication::applicationDirPath() + "/../bin/veko5000-sim",
                    {"--line-rate", QString::number(int(Baud))});
    if (!simulator.waitForStarted(30000) || !simulator.waitForReadyRead(30000)) {
        std::fprintf(stderr, "bench_usb: the simulator did not start\n");
        return 1;
    }
    simulator.readLine();
    const RunFigures pty = certify();
    simulator.terminate();
    simulator.waitForFinished(30000);

    const double floorS = double(wireBytes) * 10 / Baud;
    std::printf("USB run: %s, %.2f s wall, %.3f s CPU; pseudo-terminal run: %s, %.2f s wall, %.3f s CPU\n",
                qPrintable(usb.status), usb.wallS, usb.cpuS, qPrintable(pty.status), pty.wallS, pty.cpuS);
    std::printf("%lld reply lines, %lld bytes on the wire, floor %.2f s\n", static_cast<long long>(lines),
                static_cast<long long>(wireBytes), floorS);
    const double usbPerLine = usb.cpuS * 1e6 / double(std::max<qint64>(1, lines));
    const double ptyPerLine = pty.cpuS * 1e6 / double(std::max<qint64>(1, lines));
    std::printf("TABLE|99-lap certification over USB (libftdi1, emulated FT232R): program CPU per reply line|%.0f us|"
                "same run, virtual device (pseudo-terminal)|%.0f us|%.2f\n",
                usbPerLine, ptyPerLine, usbPerLine / ptyPerLine);
    std::printf("TABLE|99-lap certification over USB: wall time|%.1f s|wire-time floor at 57600 baud|%.1f s|%.2f\n",
                usb.wallS, floorS, usb.wallS / floorS);
    std::printf(
        "TABLE|99-lap certification, virtual device: wall time|%.1f s|wire-time floor at 57600 baud|%.1f s|%.2f\n",
        pty.wallS, floorS, pty.wallS / floorS);
    return usb.status == QLatin1String("Completed") && pty.status == QLatin1String("Completed") ? 0 : 1;
}

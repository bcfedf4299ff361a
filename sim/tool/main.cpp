// veko5000-sim: a simulated VEKO-5000 on a pseudo-terminal, announced as a virtual device; or, with --usb,
// behind an emulated FT232R chip on a USB bus that a program started under it reaches through libusb.

#include "core/commandline.h"
#include "sim/devicefile.h"
#include "sim/isppeer.h"
#include "sim/ptyserver.h"
#include "sim/scenario.h"
#include "sim/testermodel.h"
#include "sim/usb/emulatedusbbus.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {
// This is the only thing the handler writes. serve() reads it, and so does the child wait loop in
// serveOverUsb.
volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

void installStopHandlers()
{
    struct sigaction action = {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: the server's poll returns at once on a stop request.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int fail(const QString &message)
{
    std::fprintf(stderr, "veko5000-sim: %s\n", qPrintable(message));
    return 1;
}

bool writeFlash(const QString &path, const QByteArray &flash, QString *error)
{
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so the path keeps either its old content or
    // the complete flash. A short write counts as a failure.
    if (file.open(QIODevice::WriteOnly) && file.write(flash) == flash.size() && file.commit())
        return true;
    *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
}
// The program runs under umockdev's preload library and finds the tester as a USB device; the bus serves it
// from this process until the program ends, whose exit status becomes ours.
int serveOverUsb(const Scenario &scenario, const QByteArray &product, const QByteArray &serial, bool paced,
                 bool kernelDriver, const QStringList &program)
{
    EmulatedUsbBus bus;
    bus.setPaced(paced);
    bus.setLog([](const QByteArray &line) { std::fprintf(stderr, "veko5000-sim: %s\n", line.constData()); });
    EmulatedUsbBus::DeviceSpec spec;
    spec.product = product;
    spec.serialNumber = serial;
    spec.kernelDriverBound = kernelDriver;
    auto model = std::make_unique<TesterModel>(scenario);
    model->setBootloader(std::make_unique<IspPeer>(scenario.bootloaderFaults));
    bus.plug(spec, std::move(model));

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.setInputChannelMode(QProcess::ForwardedInputChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString preload = QString::fromLatin1(EmulatedUsbBus::preloadLibrary());
    // The preload library goes first and any libraries already in LD_PRELOAD are kept after it.
    const QString earlier = environment.value(QStringLiteral("LD_PRELOAD"));
    environment.insert(QStringLiteral("LD_PRELOAD"),
                       earlier.isEmpty() ? preload : preload + QLatin1Char(':') + earlier);
    child.setProcessEnvironment(environment);
    // main has already refused --usb without a program, so program.first() exists.
    child.start(program.first(), program.mid(1));
    if (!child.waitForStarted(-1))
        return fail(QStringLiteral("cannot start %1: %2").arg(program.first(), child.errorString()));
    installStopHandlers();
    bool stopping = false;
    // A stop signal only sets the flag. This loop checks it every 100 ms and sends the child a
    // single terminate, then keeps waiting, so the bus keeps serving while the child shuts down.
    while (!child.waitForFinished(100)) {
        if (stopRequested && !stopping) {
            stopping = true;
            child.terminate();
        }
    }
    // A crashed child gives 1. Otherwise its own exit code is passed on.
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veko5000-sim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated VEKO-5000 tester on a pseudo-terminal."));
    const QCommandLineOption scenarioOption(QStringLiteral("scenario"), QStringLiteral("Scenario JSON file."),
                                            QStringLiteral("file"));
    const QCommandLineOption serialOption(QStringLiteral("serial"), QStringLiteral("USB serial number."),
                                          QStringLiteral("text"));
    const QCommandLineOption descriptionOption(QStringLiteral("description"), QStringLiteral("USB product string."),
                                               QStringLiteral("text"), QStringLiteral("VEKO-5000"));
    const QCommandLineOption idOption(QStringLiteral("id"), QStringLiteral("Vendor and product ID (hex)."),
                                      QStringLiteral("hex"), QStringLiteral("04036001"));
    const QCommandLineOption locIdOption(QStringLiteral("locid"), QStringLiteral("Location ID (0: none)."),
                                         QStringLiteral("number"));
    const QCommandLineOption lineRateOption(QStringLiteral("line-rate"),
                                            QStringLiteral("Pace the host's bytes at this baud rate (0: unpaced)."),
                                            QStringLiteral("baud"), QStringLiteral("0"));
    const QCommandLineOption flashOutOption(QStringLiteral("flash-out"),
                                            QStringLiteral("On exit, write the bootloader's 512 KiB flash here."),
                                            QStringLiteral("file"));
    const QCommandLineOption statsOption(QStringLiteral("stats"),
                                         QStringLiteral("On exit, print how many bytes the host sent."));
    const QCommandLineOption usbOption(
        QStringLiteral("usb"), QStringLiteral("Serve the tester behind an emulated FT232R USB chip to the program "
                                              "given after --, started under umockdev."));
    const QCommandLineOption kernelDriverOption(QStringLiteral("kernel-driver"),
                                                QStringLiteral("With --usb: the kernel's serial driver holds the chip "
                                                               "until the program detaches it."));
    parser.addOptions({scenarioOption, serialOption, descriptionOption, idOption, locIdOption, lineRateOption,
                       flashOutOption, statsOption, usbOption, kernelDriverOption});
    parser.addPositionalArgument(QStringLiteral("program"),
                                 QStringLiteral("With --usb: the program and its arguments."),
                                 QStringLiteral("[-- program [args...]]"));
    // When answerCommandLine yields a value, main returns it at once and starts no simulator.
    if (const std::optional<int> answered = answerCommandLine(parser, QCoreApplication::arguments()))
        return *answered;
    const bool usb = parser.isSet(usbOption);
    if (usb && parser.positionalArguments().isEmpty())
        return commandLineUsageError(parser, QStringLiteral("--usb needs a program to start after --."));
    if (!usb && !parser.positionalArguments().isEmpty())
        return commandLineUsageError(parser, QStringLiteral("The simulator takes no file arguments."));

    bool ok = true;
    Scenario scenario;
    if (parser.isSet(scenarioOption)) {
        QString error;
        const auto loaded = loadScenario(parser.value(scenarioOption), QDate::currentDate(), &error);
        if (!loaded)
            return fail(error);
        scenario = *loaded;
    } else {
        // Defaults come from parsing an empty JSON object. The result is dereferenced unchecked.
        scenario = *parseScenario("{}", QDate::currentDate(), nullptr);
    }

    const int baud = parser.value(lineRateOption).toInt(&ok);
    // 0 means unpaced, and 12000000 is the largest rate accepted.
    if (!ok || baud < 0 || baud > 12000000)
        return fail(QStringLiteral("--line-rate needs a speed in baud (0 for none)"));

    if (usb)
        return serveOverUsb(scenario, parser.value(descriptionOption).toLatin1(),
                            parser.isSet(serialOption) ? parser.value(serialOption).toLatin1() : QByteArray("VK000001"),
                            parser.value(lineRateOption) != QLatin1String("0") || !parser.isSet(lineRateOption),
                            parser.isSet(kernelDriverOption), parser.positionalArguments());

    const qint64 pid = ::getpid();
    DeviceFile::Fields fields;
    QString idText = parser.value(idOption);
    // The "0x" prefix is optional in either case.
    if (idText.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        idText = idText.mid(2);
    fields.id = idText.toUInt(&ok, 16);
    if (!ok)
        return fail(QStringLiteral("--id needs a hex number"));
    // Without --locid, the location ID combines fixed high bits with the low 24 bits of the
    // process ID. Example: pid 0x1234 gives 0x50001234, so simulators running side by side differ.
    fields.locId = parser.isSet(locIdOption) ? parser.value(locIdOption).toUInt(&ok)
                                             : 0x50000000u | static_cast<quint32>(pid & 0xFFFFFF);
    if (!ok)
        return fail(QStringLiteral("--locid needs a decimal number"));
    fields.description = parser.value(descriptionOption).toLatin1();
    fields.serialNumber =
        parser.isSet(serialOption) ? parser.value(serialOption).toLatin1() : "VKSIM" + QByteArray::number(pid);
    fields.pid = pid;

    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return fail(QStringLiteral("no runtime folder (XDG_RUNTIME_DIR)"));

    installStopHandlers();
    PtyServer server;
    QString error;
    if (!server.open(&error))
        return fail(error);
    // The pseudo-terminal is opened before the device file is written, so the file can name its
    // line.
    fields.tty = server.ttyPath();
    DeviceFile deviceFile;
    if (!deviceFile.write(runtime + QStringLiteral("/veko5000/devices"),
                          QStringLiteral("veko5000-sim-%1.device").arg(pid), fields, &error))
        return fail(error);

    // The tty path goes to stdout and is flushed at once, so a parent reading through a pipe gets
    // it without waiting for exit.
    std::printf("%s\n", fields.tty.constData());
    std::fflush(stdout);

    TesterModel model(scenario);
    auto bootloader = std::make_unique<IspPeer>(scenario.bootloaderFaults);
    // The reference is taken before the move. It stays valid because model owns the bootloader
    // until main returns.
    const IspPeer &isp = *bootloader;
    model.setBootloader(std::move(bootloader));
    // The baud rate is divided by ten, so 57600 becomes 5760 and 0 stays 0, which leaves the line
    // unpaced.
    server.setLineRate(baud / 10);
    // The call blocks until a stop signal, a pseudo-terminal failure or the scenario's disconnect
    // ends it.
    const PtyServer::End end = server.serve(model, stopRequested);
    // Gone from the list first, then from the line, as when a cable is pulled.
    deviceFile.remove();
    server.close();
    if (parser.isSet(statsOption)) {
        std::printf("bytes from host: %lld\n", static_cast<long long>(server.bytesFromHost()));
        std::fflush(stdout);
    }
    // The flash is written whatever ended the serve. A write error is returned before any
    // pseudo-terminal failure gets reported.
    if (parser.isSet(flashOutOption) && !writeFlash(parser.value(flashOutOption), isp.bootloader().flash(), &error))
        return fail(error);
    if (end == PtyServer::End::Failed)
        return fail(QStringLiteral("the pseudo-terminal failed"));
    if (end == PtyServer::End::Disconnected)
        std::fprintf(stderr, "veko5000-sim: disconnected as the scenario asks\n");
    return 0;
}

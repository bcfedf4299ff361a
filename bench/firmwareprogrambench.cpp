// Programming 64 KiB into veko5000-sim paced at 19200 baud, as on the tester's wire: our programmer
// through the virtual-device backend, then lpc21isp on the same simulator, each against the wire's floor
// (the bytes the host sent divided by 1920 bytes a second).
#include "firmware/firmwareresult.h"
#include "firmware/firmwareupdate.h"
#include "tester/ftdidriver.h"
#include "tester/testerport.h"
#include "tester/virtualdevicedriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {
// 65536 bytes of image.
constexpr int ImageSize = 64 * 1024;
constexpr int Baud = 19200;
// Ten bits on the wire per byte, so 19200 / 10 = 1920 bytes a second.
constexpr double BytesPerSecond = Baud / 10.0;
// Bounds each wait for the simulator to start, to print its device and to finish.
constexpr int StartLimitMs = 5000;
// lpc21isp gets three minutes before it counts as failed and is killed.
constexpr int ClientLimitMs = 180000;
// The waits the procedure prescribes whatever the wire: reset 300 + 500, erase 2000, restart 100.
constexpr double FixedWaitsS = 2.9;
// ">9999\n" on the tester port before programming is not part of it.
constexpr qint64 EnterBootloaderBytes = 6;

// bytes counts what the host sent, less the bootloader entry. flash is the simulator's memory as
// read back from its file.
struct Run
{
    bool ok = false;
    double seconds = 0;
    qint64 bytes = 0;
    QByteArray flash;
};

class Bench
{
public:
    // The driver looks for devices under work/run, and the simulator gets work/run as its
    // XDG_RUNTIME_DIR.
    explicit Bench(const QString &work) : m_work(work), m_driver(work + QStringLiteral("/run/veko5000/devices"))
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), work + QStringLiteral("/run"));
        m_simulator.setProcessEnvironment(env);
        // The driver is installed for the tester port functions here and removed again in the
        // destructor.
        setFtdiDriver(&m_driver);
    }
    ~Bench() { setFtdiDriver(nullptr); }

    // The simulator serves a paced line and the tester hands it to its bootloader.
    bool start()
    {
        // --flash-out makes the simulator leave its flash in a file that stop reads.
        m_simulator.start(QStringLiteral(VEKO_SIM_TOOL),
                          {QStringLiteral("--line-rate"), QString::number(Baud), QStringLiteral("--stats"),
                           QStringLiteral("--flash-out"), flashFile()});
        if (!m_simulator.waitForStarted(StartLimitMs) || !m_simulator.waitForReadyRead(StartLimitMs))
            return false;
        // The first line the simulator prints is taken as its device name.
        m_tty = QString::fromLocal8Bit(m_simulator.readLine().trimmed());
        if (OpenTesterPort() != 0)
            return false;
        // Any reply counts as the bootloader being entered. Its six bytes are subtracted in stop.
        WriteTesterText(">9999\n");
        char line[128];
        const bool answered = ReadTesterLine(line, sizeof line, 10) > 0;
        // Closed again so that the programmer under test can open the port itself.
        CloseTesterPort();
        return answered;
    }

    void stop(Run *run)
    {
        m_simulator.terminate();
        m_simulator.waitForFinished(StartLimitMs);
        const QByteArray out = m_simulator.readAllStandardOutput();
        const int at = out.indexOf("bytes from host: ");
        // "bytes from host: " is 17 characters, so "bytes from host: 150006" gives 150006 - 6 =
        // 150000. Without that text, bytes is 0.
        run->bytes = at < 0 ? 0 : out.mid(at + 17).trimmed().toLongLong() - EnterBootloaderBytes;
        QFile flash(flashFile());
        // An unreadable file leaves flash empty, and holds then rejects the run.
        if (flash.open(QIODevice::ReadOnly))
            run->flash = flash.readAll();
    }

    QString tty() const { return m_tty; }

private:
    QString flashFile() const { return m_work + QStringLiteral("/flash.bin"); }

    QString m_work;
    VirtualDeviceDriver m_driver;
    QProcess m_simulator;
    QString m_tty;
};

Run ours(Bench &bench, const QByteArray &hexFile)
{
    Run run;
    if (!bench.start())
        return run;
    QElapsedTimer timer;
    // Only the programming is timed. Starting the simulator and entering the bootloader are not.
    timer.start();
    run.ok = UpdateFirmwareFromFile(hexFile.constData()) == FirmwareProgrammed;
    run.seconds = timer.nsecsElapsed() / 1e9;
    bench.stop(&run);
    return run;
}

Run lpc21isp(Bench &bench, const QString &hexFile)
{
    Run run;
    if (!bench.start())
        return run;
    QProcess client;
    client.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    // This timer also covers starting the lpc21isp process.
    timer.start();
    client.start(QStringLiteral("lpc21isp"),
                 {QStringLiteral("-donotstart"), hexFile, bench.tty(), QString::number(Baud), QStringLiteral("12000")});
    run.ok = client.waitForFinished(ClientLimitMs) && client.exitCode() == 0;
    run.seconds = timer.nsecsElapsed() / 1e9;
    // A client still running at the limit is killed and reaped before the simulator stops.
    if (client.state() != QProcess::NotRunning) {
        client.kill();
        client.waitForFinished(StartLimitMs);
    }
    bench.stop(&run);
    return run;
}

// The flash holds the image, apart from the valid-code word each client writes in its own place.
bool holds(const QByteArray &flash, const QByteArray &image, int wordOffset)
{
    // Compares everything but the four bytes at wordOffset. With offset 20, bytes 0 to 19 and 24
    // to 65535 must match.
    return flash.size() >= ImageSize && flash.left(wordOffset) == image.left(wordOffset) &&
           flash.mid(wordOffset + 4, ImageSize - wordOffset - 4) == image.mid(wordOffset + 4);
}

void report(const char *who, const Run &run, double fixedS)
{
    // For example, 131072 bytes give a floor of 68.27 s, and a 75 s run prints +9.86%.
    const double floorS = run.bytes / BytesPerSecond;
    std::printf("%-28s %8.2f s  %7lld bytes  floor %6.2f s  %+6.2f%%", who, run.seconds,
                static_cast<long long>(run.bytes), floorS, 100.0 * (run.seconds / floorS - 1));
    // Only our programmer gets the fixed waits taken off, because the caller passes 0 for
    // lpc21isp.
    if (fixedS > 0)
        std::printf("  without its %.1f s of fixed waits %+6.2f%%", fixedS,
                    100.0 * ((run.seconds - fixedS) / floorS - 1));
    std::printf("\n");
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    QByteArray image(ImageSize, '\0');
    QRandomGenerator random(5000);
    // Seed 5000 gives the same image every time. bounded(256) draws one byte value each.
    for (char &byte : image)
        byte = char(random.bounded(256));
    const QString binFile = work.filePath(QStringLiteral("image.bin"));
    const QString hexFile = work.filePath(QStringLiteral("raz_idu.hex"));
    QFile bin(binFile);
    if (!bin.open(QIODevice::WriteOnly) || bin.write(image) != image.size())
        return 1;
    bin.close();
    // execute returns the exit code, and a negative value if the program could not run, so
    // anything but 0 stops the bench.
    if (QProcess::execute(QStringLiteral("srec_cat"), {binFile, QStringLiteral("-binary"), QStringLiteral("-o"),
                                                       hexFile, QStringLiteral("-intel")}) != 0) {
        std::fprintf(stderr, "srec_cat failed\n");
        return 1;
    }

    Bench bench(work.path());
    // Rounds alternate the two clients, so a passing load on the machine falls on both.
    const int rounds = argc > 2 && QByteArray(argv[1]) == "--rounds" ? std::max(1, QByteArray(argv[2]).toInt()) : 1;
    std::printf("64 KiB into veko5000-sim paced at %d baud (%.0f bytes/s host to device)\n", Baud, BytesPerSecond);
    for (int round = 1; round <= rounds; ++round) {
        // encodeName gives the file name in the local 8-bit encoding for the char-based API.
        const Run mine = ours(bench, QFile::encodeName(hexFile));
        const Run theirs = lpc21isp(bench, hexFile);
        // Ours writes the valid-code sum into word 5, lpc21isp into word 7.
        if (!mine.ok || !holds(mine.flash, image, 20) || !theirs.ok || !holds(theirs.flash, image, 28)) {
            std::fprintf(stderr, "programming failed: ours %d, lpc21isp %d\n", mine.ok, theirs.ok);
            return 1;
        }
        std::printf("round %d\n", round);
        report("veko programmer", mine, FixedWaitsS);
        report("lpc21isp -donotstart", theirs, 0);
        // A value below 1 means our programmer finished first.
        std::printf("veko programmer / lpc21isp: %.3f\n", mine.seconds / theirs.seconds);
        std::printf("TABLE|64 KiB programmed at 19200 baud, round %d|%.2f s|lpc21isp -donotstart|%.2f s|%.3f\n", round,
                    mine.seconds, theirs.seconds, mine.seconds / theirs.seconds);
        // Flushed so that each round shows as it ends, even when stdout is not a terminal.
        std::fflush(stdout);
    }
    return 0;
}

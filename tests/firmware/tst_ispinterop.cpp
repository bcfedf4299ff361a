// The simulated ISP bootloader against lpc21isp, an independent ISP client, over a pseudo-terminal.
#include "intelhex.h"
#include "ispbootloader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int TimeLimitMs = 60000;

// A raw pseudo-terminal pair; the slave stays open here too so the master never reads end-of-file.
class PseudoTerminal
{
public:
    PseudoTerminal()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        m_slaveName = QString::fromLocal8Bit(::ptsname(m_master));
        m_slave = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY);
        termios settings;
        if (m_slave >= 0 && ::tcgetattr(m_slave, &settings) == 0) {
            ::cfmakeraw(&settings);
            ::tcsetattr(m_slave, TCSANOW, &settings);
        }
    }
    ~PseudoTerminal()
    {
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isOpen() const { return m_master >= 0 && m_slave >= 0; }
    QString slaveName() const { return m_slaveName; }

    // Hands what the client wrote to the bootloader and writes back its answer.
    void pump(IspBootloader &isp)
    {
        pollfd fd{m_master, POLLIN, 0};
        if (::poll(&fd, 1, 5) <= 0)
            return;
        char buffer[4096];
        const ssize_t count = ::read(m_master, buffer, sizeof buffer);
        if (count <= 0)
            return;
        const QByteArray answer = isp.feed(QByteArray(buffer, int(count)));
        for (qsizetype done = 0; done < answer.size();) {
            const ssize_t written = ::write(m_master, answer.constData() + done, size_t(answer.size() - done));
            if (written <= 0)
                return;
            done += written;
        }
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slaveName;
};

} // namespace

class TestIspInterop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lpc21ispProgramsAndVerifies_data();
    void lpc21ispProgramsAndVerifies();

private:
    QTemporaryDir m_dir;
};

void TestIspInterop::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (const char *tool : {"lpc21isp", "srec_cat"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                 "lpc21isp and srecord are needed (scripts/install-deps.sh)");
}

void TestIspInterop::lpc21ispProgramsAndVerifies_data()
{
    QTest::addColumn<quint32>("base");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("resendBlock"); // 0: no RESEND

    QTest::newRow("40000 bytes from 0") << 0u << 40000 << 0;
    QTest::newRow("RESEND answered by sending again") << 0u << 20000 << 2;
    QTest::newRow("across the large sectors") << 0x0F000u << 0x12000 << 0;
}

void TestIspInterop::lpc21ispProgramsAndVerifies()
{
    QFETCH(quint32, base);
    QFETCH(int, size);
    QFETCH(int, resendBlock);

    QByteArray bytes(size, '\0');
    QRandomGenerator random(base + quint32(size));
    for (auto &b : bytes)
        b = char(random.bounded(256));
    const QString binFile = m_dir.filePath(QStringLiteral("%1.bin").arg(QTest::currentDataTag()));
    const QString hexFile = m_dir.filePath(QStringLiteral("%1.hex").arg(QTest::currentDataTag()));
    QFile bin(binFile);
    QVERIFY(bin.open(QIODevice::WriteOnly));
    bin.write(bytes);
    bin.close();
    QCOMPARE(QProcess::execute(QStringLiteral("srec_cat"), {binFile, QStringLiteral("-binary"),
                                                            QStringLiteral("-offset"), QString::number(base),
                                                            QStringLiteral("-o"), hexFile, QStringLiteral("-intel")}),
             0);

    IspBootloader isp;
    if (resendBlock > 0) {
        IspFaults faults;
        faults.resendBlock = resendBlock;
        faults.resendChecksum = 1;
        isp.setFaults(faults);
    }
    PseudoTerminal terminal;
    QVERIFY(terminal.isOpen());
    QProcess client;
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QStringLiteral("lpc21isp"), {QStringLiteral("-donotstart"), QStringLiteral("-verify"), hexFile,
                                              terminal.slaveName(), QStringLiteral("19200"),
                                              QStringLiteral("12000")});
    QVERIFY(client.waitForStarted(10000));
    QElapsedTimer timer;
    timer.start();
    while (client.state() != QProcess::NotRunning && timer.elapsed() < TimeLimitMs) {
        terminal.pump(isp);
        client.waitForFinished(0);
    }
    if (client.state() != QProcess::NotRunning) {
        client.kill();
        client.waitForFinished(5000);
        QFAIL("lpc21isp did not finish");
    }
    const QByteArray log = client.readAll();
    QVERIFY2(client.exitCode() == 0 && log.contains("Verified correct"), log.constData());

    const QByteArray flash = isp.flash();
    if (base == 0) {
        // lpc21isp writes its own valid-code checksum into word 7 (bytes 28 to 31).
        QCOMPARE(flash.left(28), bytes.left(28));
        QCOMPARE(flash.mid(32, size - 32), bytes.mid(32));
        quint32 sum = 0;
        for (int i = 0; i < 8; ++i)
            sum += qFromLittleEndian<quint32>(flash.constData() + 4 * i);
        QCOMPARE(sum, 0u);
    } else {
        QCOMPARE(flash.mid(base, size), bytes);
    }
}

QTEST_GUILESS_MAIN(TestIspInterop)
#include "tst_ispinterop.moc"

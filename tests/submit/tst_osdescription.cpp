/*
 * Checks osDescription, which turns an OsVersionInfo into a one-line system description. It also
 * checks two helpers used when the system is not Windows: kernelMajorMinor reads the major and
 * minor numbers from a kernel release string, and architectureCode maps a machine name to a
 * numeric architecture. Windows rows are built by windows() and go through the name table. Rows
 * built by otherSystem() must keep their own pretty name instead. The last test runs the same
 * helpers on the live system through currentOsVersionInfo and checks that the pieces agree.
 */
#include "submit/currentosversion.h"
#include "submit/osdescription.h"

#include <QSysInfo>
#include <QTest>

// Lets OsVersionInfo be a QTest data column, so QFETCH can read it back in description().
Q_DECLARE_METATYPE(OsVersionInfo)

namespace {
// Every Windows row is built here so that windows is set. The suite mask and R2 flag default to 0,
// which leaves the name to version, product type and architecture alone.
OsVersionInfo windows(quint32 major, quint32 minor, int productType, int architecture, quint32 suiteMask = 0,
                      int serverR2 = 0)
{
    OsVersionInfo info;
    info.windows = true;
    info.major = major;
    info.minor = minor;
    info.productType = productType;
    info.architecture = architecture;
    info.suiteMask = suiteMask;
    info.serverR2 = serverR2;
    return info;
}

// windows keeps its default here, so the name comes from prettyName. productType 1 makes every
// such row read as Workstation, as the expected strings show.
OsVersionInfo otherSystem(quint32 major, quint32 minor, int architecture, const QString &prettyName)
{
    OsVersionInfo info;
    info.prettyName = prettyName;
    info.major = major;
    info.minor = minor;
    info.productType = 1;
    info.architecture = architecture;
    return info;
}
} // namespace

class TestOsDescription : public QObject
{
    Q_OBJECT

private slots:
    void description_data();
    void description();
    void kernelRelease_data();
    void kernelRelease();
    void architecture_data();
    void architecture();
    void runningSystemIsNotNamedAsWindows();
};

void TestOsDescription::description_data()
{
    QTest::addColumn<OsVersionInfo>("info");
    QTest::addColumn<QString>("expected");

    // The examples.
    QTest::newRow("Windows 7") << windows(6, 1, 1, 9) << "6.1 Workstation x64 (Windows 7)";
    // The format traced from these rows is major.minor, then the product word (1 gives
    // Workstation, 2 and 3 give Server), then the architecture word (9 gives x64, 0 gives x86, 6
    // gives Intel Itanium), then the name in parentheses when a table row matches.
    QTest::newRow("Technical Preview") << windows(10, 0, 3, 9) << "10.0 Server x64 (Windows Server Technical Preview)";
    QTest::newRow("XP x64") << windows(5, 2, 1, 9) << "5.2 Workstation x64 (Windows XP Professional x64)";
    // Version 6.4 matches no row of the table, so the parenthesised part is left off rather than
    // printed empty.
    QTest::newRow("unnamed 6.4") << windows(6, 4, 1, 9) << "6.4 Workstation x64";

    // Every row of the name table, each fed a case that a later row would also match.
    QTest::newRow("1 Windows 10") << windows(10, 0, 1, 9) << "10.0 Workstation x64 (Windows 10)";
    // Product type 2 gives Server just as 3 does, so the 10.0 server name applies to it too.
    QTest::newRow("2 domain controller 10.0")
        << windows(10, 0, 2, 9) << "10.0 Server x64 (Windows Server Technical Preview)";
    QTest::newRow("3 Windows 8.1") << windows(6, 3, 1, 0) << "6.3 Workstation x86 (Windows 8.1)";
    QTest::newRow("4 Server 2012 R2") << windows(6, 3, 3, 9) << "6.3 Server x64 (Windows Server 2012 R2)";
    QTest::newRow("5 Windows 8") << windows(6, 2, 1, 9) << "6.2 Workstation x64 (Windows 8)";
    QTest::newRow("6 Server 2012") << windows(6, 2, 2, 9) << "6.2 Server x64 (Windows Server 2012)";
    QTest::newRow("7 Windows 7 x86") << windows(6, 1, 1, 0) << "6.1 Workstation x86 (Windows 7)";
    QTest::newRow("8 Server 2008 R2") << windows(6, 1, 3, 6) << "6.1 Server Intel Itanium (Windows Server 2008 R2)";
    QTest::newRow("9 Server 2008") << windows(6, 0, 3, 0) << "6.0 Server x86 (Windows Server 2008)";
    QTest::newRow("10 Vista") << windows(6, 0, 1, 0) << "6.0 Workstation x86 (Windows Vista)";
    // Rows 11 to 13 share version, product type and architecture, and only the suite mask and R2
    // flag change. The order is what is tested here: the R2 flag wins first, then the 0x8000 bit
    // of the mask. The 0x0010 bit alone leaves a 5.2 x64 workstation named XP x64.
    QTest::newRow("11 R2 flag wins over home server and XP x64")
        << windows(5, 2, 1, 9, 0x8000, 1) << "5.2 Workstation x64 (Windows Server 2003 R2)";
    QTest::newRow("12 home server wins over XP x64")
        << windows(5, 2, 1, 9, 0x8010, 0) << "5.2 Workstation x64 (Windows Home Server)";
    QTest::newRow("13 XP x64 wins over Server 2003")
        << windows(5, 2, 1, 9, 0x0010, 0) << "5.2 Workstation x64 (Windows XP Professional x64)";
    QTest::newRow("14 Server 2003") << windows(5, 2, 3, 0) << "5.2 Server x86 (Windows Server 2003)";
    // A 5.2 workstation that is not x64 falls through to the Server 2003 row, so that name is
    // printed next to the Workstation word.
    QTest::newRow("14 workstation x86 5.2") << windows(5, 2, 1, 0) << "5.2 Workstation x86 (Windows Server 2003)";
    QTest::newRow("15 XP") << windows(5, 1, 1, 0) << "5.1 Workstation x86 (Windows XP)";
    QTest::newRow("16 Windows 2000") << windows(5, 0, 3, 0) << "5.0 Server x86 (Windows 2000)";
    // Below 5.0 no row matches, so only the version, product and architecture words remain.
    QTest::newRow("no row: 4.0") << windows(4, 0, 1, 0) << "4.0 Workstation x86";

    // Architecture 12 has no word, so the word and its blank are dropped while the name stays.
    QTest::newRow("Arm: no architecture word") << windows(10, 0, 1, 12) << "10.0 Workstation (Windows 10)";
    QTest::newRow("unknown product type: no word") << windows(6, 1, 7, 9) << "6.1 x64 (Windows Server 2008 R2)";
    // With both words missing, only the version is printed, with no trailing blank.
    QTest::newRow("neither word") << windows(6, 4, 0, 5) << "6.4";

    // Not Windows: the system's own name, never a Windows name for a kernel's numbers.
    QTest::newRow("Linux 6.1 is not Windows 7") << otherSystem(6, 1, 9, "Debian GNU/Linux 12 (bookworm)")
                                                << "6.1 Workstation x64 (Debian GNU/Linux 12 (bookworm))";
    // A kernel whose numbers equal a Windows version still prints its own name. The windows flag,
    // not the version, picks the naming path.
    QTest::newRow("Linux 10.0 is not Windows 10")
        << otherSystem(10, 0, 0, "Some Linux") << "10.0 Workstation x86 (Some Linux)";
    // serverR2 alone must not bring in the Windows R2 name while windows is false.
    QTest::newRow("Linux 5.2 with R2 flag set") << [] {
        OsVersionInfo info = otherSystem(5, 2, 9, "Some Linux");
        info.serverR2 = 1;
        return info;
    }() << "5.2 Workstation x64 (Some Linux)";
    QTest::newRow("Linux on Arm") << otherSystem(6, 6, -1, "Raspbian") << "6.6 Workstation (Raspbian)";
    // An empty pretty name drops the parenthesised part instead of printing empty parentheses.
    QTest::newRow("Linux without a pretty name") << otherSystem(6, 1, 9, QString()) << "6.1 Workstation x64";
}

void TestOsDescription::description()
{
    QFETCH(OsVersionInfo, info);
    QFETCH(QString, expected);
    QCOMPARE(osDescription(info), expected);
}

void TestOsDescription::kernelRelease_data()
{
    QTest::addColumn<QString>("release");
    QTest::addColumn<quint32>("major");
    QTest::addColumn<quint32>("minor");

    // Only the leading major.minor counts, so "-18-amd64" and "-rc1" are ignored. A missing minor
    // reads as 0, and text with no leading number gives 0.0.
    QTest::newRow("Debian") << "6.1.0-18-amd64" << 6u << 1u;
    QTest::newRow("Ubuntu") << "5.15.0-91-generic" << 5u << 15u;
    QTest::newRow("two numbers") << "10.0" << 10u << 0u;
    QTest::newRow("major only") << "6" << 6u << 0u;
    QTest::newRow("major and suffix") << "6-rc1" << 6u << 0u;
    QTest::newRow("empty") << "" << 0u << 0u;
    QTest::newRow("no number") << "unknown" << 0u << 0u;
}

void TestOsDescription::kernelRelease()
{
    QFETCH(QString, release);
    QFETCH(quint32, major);
    QFETCH(quint32, minor);
    // Preset to 99 so that the rows expecting 0 prove both outputs are written even when no number
    // is found.
    quint32 gotMajor = 99;
    quint32 gotMinor = 99;
    kernelMajorMinor(release, &gotMajor, &gotMinor);
    QCOMPARE(gotMajor, major);
    QCOMPARE(gotMinor, minor);
}

void TestOsDescription::architecture_data()
{
    QTest::addColumn<QString>("machine");
    QTest::addColumn<int>("code");

    // Only x86_64 and the i386 and i686 names have codes. Every other machine name, the empty one
    // included, gives -1.
    QTest::newRow("x86_64") << "x86_64" << 9;
    QTest::newRow("i386") << "i386" << 0;
    QTest::newRow("i686") << "i686" << 0;
    QTest::newRow("arm64") << "arm64" << -1;
    QTest::newRow("riscv64") << "riscv64" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestOsDescription::architecture()
{
    QFETCH(QString, machine);
    QFETCH(int, code);
    QCOMPARE(architectureCode(machine), code);
}

void TestOsDescription::runningSystemIsNotNamedAsWindows()
{
    // Skipped on Windows, because the point is that a description built from a system that is not
    // Windows never takes a Windows name.
    if (QSysInfo::kernelType() == QLatin1String("winnt"))
        QSKIP("Only meaningful on a system that is not Windows");
    const QString description = osDescription(currentOsVersionInfo());
    quint32 major = 0;
    quint32 minor = 0;
    // The expected prefix is rebuilt with the same parser from QSysInfo's kernel version. For
    // example, a release of 6.1.0-18-amd64 must give a description starting "6.1 Workstation".
    kernelMajorMinor(QSysInfo::kernelVersion(), &major, &minor);
    QVERIFY2(description.startsWith(QStringLiteral("%1.%2 Workstation").arg(major).arg(minor)),
             qPrintable(description));
    QVERIFY2(!description.contains(QLatin1String("Windows")), qPrintable(description));
    // Ties the name in parentheses to QSysInfo::prettyProductName of the running system.
    QVERIFY2(description.endsWith(QStringLiteral(" (") + QSysInfo::prettyProductName() + QLatin1Char(')')),
             qPrintable(description));
}

QTEST_APPLESS_MAIN(TestOsDescription)
#include "tst_osdescription.moc"

#include "core/eventpump.h"
#include "localhttpsserver.h"
#include "multipartform.h"
#include "submit/currentosversion.h"
#include "submit/httpuploader.h"
#include "submit/logsubmission.h"
#include "submit/osdescription.h"
#include "submit/uploaderror.h"
#include "testcertificate.h"
#include "zipentries.h"

#include <QDir>
#include <QFile>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {
struct TableRow
{
    QString file;
    QByteArray zip;
    QByteArray field;
};

// The attachment table as the receiving end expects it.
const QList<TableRow> attachmentTable = {
    {"log.txt", "log.zip", "Log"},
    {"log_old.txt", "log_old.zip", "Log_old"},
    {"settings.txt", "settings.zip", "Settings"},
    {"lastreport_terse.txt", "lastreport_terse.zip", "Lastreport_terse"},
    {"lastreport_verbose.txt", "lastreport_verbose.zip", "Lastreport_verbose"},
};

// Distinct, compressible, with CR LF and bytes outside ASCII, so a mixed-up or mangled file shows.
QByteArray contentFor(const QString &file)
{
    QByteArray content;
    for (int i = 0; i < 300; ++i)
        content += file.toUtf8() + " line " + QByteArray::number(i) + " \xc2\xb5s Fail**\r\n";
    return content;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

quint16 closedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}
} // namespace

class TestHttpUploader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void sendsFieldsAndZippedFiles_data();
    void sendsFieldsAndZippedFiles();
    void answers_data();
    void answers();
    void noServerIsNoConnection();
    void untrustedServerGetsNothing_data();
    void untrustedServerGetsNothing();
    void silentServerTimesOut();
    void unreadableFileIsLeftOutAndLogged();
    void benchKeyAndHistoryStayHome();
    void largeFileIsZippedInChunksWithProgress();
    void secondCallWhileBusyIsRefused();

private:
    HttpUploader trustingUploader(quint16 port) const;
    UploadRequest requestFor(const QString &subject) const;

    std::optional<TestCertificate> m_localCertificate;
    std::optional<TestCertificate> m_otherNameCertificate;
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestHttpUploader::initTestCase()
{
    // Nothing may leave 127.0.0.1, whatever proxy the environment names.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    QVERIFY2(QSslSocket::supportsSsl(), "Qt has no TLS backend");
    m_localCertificate = makeTestCertificate(QStringLiteral("IP:127.0.0.1"));
    QVERIFY2(m_localCertificate, "openssl could not make the test certificate");
    m_otherNameCertificate = makeTestCertificate(QStringLiteral("DNS:elsewhere.invalid"));
    QVERIFY2(m_otherNameCertificate, "openssl could not make the test certificate");
}

void TestHttpUploader::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

HttpUploader TestHttpUploader::trustingUploader(quint16 port) const
{
    HttpUploader uploader(UploadEndpoint{QStringLiteral("127.0.0.1"), port});
    uploader.setExtraCaCertificates({m_localCertificate->certificate});
    return uploader;
}

UploadRequest TestHttpUploader::requestFor(const QString &subject) const
{
    return logSubmissionRequest(m_folder->path() + QDir::separator(), subject, osDescription(currentOsVersionInfo()));
}

void TestHttpUploader::sendsFieldsAndZippedFiles_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("empty");
    QTest::addColumn<QString>("subject");

    QStringList all;
    for (const TableRow &row : attachmentTable)
        all << row.file;
    QTest::newRow("all five files") << all << QStringList() << "Lap 3 fails on channel 7";
    QTest::newRow("some missing") << QStringList{"log_old.txt", "lastreport_verbose.txt"} << QStringList()
                                  << "Only two";
    QTest::newRow("no file at all: fields only") << QStringList() << QStringList() << " ";
    QTest::newRow("empty settings file") << QStringList{"log.txt"} << QStringList{"settings.txt"}
                                         << "Pr\u00fcfung \"quoted\"";
}

void TestHttpUploader::sendsFieldsAndZippedFiles()
{
    QFETCH(QStringList, present);
    QFETCH(QStringList, empty);
    QFETCH(QString, subject);
    for (const QString &file : present)
        QVERIFY(writeFile(m_folder->filePath(file), contentFor(file)));
    for (const QString &file : empty)
        QVERIFY(writeFile(m_folder->filePath(file), QByteArray()));
    // Not a name of the table: never sent.
    QVERIFY(writeFile(m_folder->filePath("veko5000_users_manual.pdf"), "manual"));

    LocalHttpsServer server(*m_localCertificate);
    QVERIFY(server.start());
    HttpUploader uploader = trustingUploader(server.serverPort());
    const bool ok = uploader.HttpUpload(requestFor(subject));
    QVERIFY2(ok, qPrintable(QString::number(uploader.LastHttpErrorNo())));
    QCOMPARE(uploader.LastHttpErrorNo(), 0);

    QCOMPARE(server.requests().size(), 1);
    const ReceivedRequest &request = server.requests().constFirst();
    QCOMPARE(request.requestLine, QByteArray("POST /voduzedazazo-veko.php HTTP/1.1"));
    QCOMPARE(request.headers.value("host"), "127.0.0.1:" + QByteArray::number(server.serverPort()));
    const QByteArray authorization = request.headers.value("authorization");
    QVERIFY2(authorization.startsWith("Basic "), authorization.constData());
    QCOMPARE(QByteArray::fromBase64(authorization.mid(6)), QByteArray("voduzedazazo:wq7&Lpz!Rb4#ke"));

    const std::optional<QList<FormPart>> parts =
        parseMultipartForm(request.headers.value("content-type"), request.body);
    QVERIFY2(parts, request.headers.value("content-type").constData());
    QList<TableRow> expectedFiles;
    for (const TableRow &row : attachmentTable) {
        if (present.contains(row.file) || empty.contains(row.file))
            expectedFiles << row;
    }
    QCOMPARE(parts->size(), 2 + expectedFiles.size());

    QCOMPARE(parts->at(0).name, QByteArray("Subject"));
    QVERIFY(parts->at(0).fileName.isEmpty());
    QCOMPARE(QString::fromUtf8(parts->at(0).body), subject);
    QCOMPARE(parts->at(1).name, QByteArray("OSType"));
    QCOMPARE(QString::fromUtf8(parts->at(1).body), osDescription(currentOsVersionInfo()));

    for (qsizetype i = 0; i < expectedFiles.size(); ++i) {
        const TableRow &row = expectedFiles.at(i);
        const FormPart &part = parts->at(2 + i);
        QCOMPARE(part.name, row.field);
        QCOMPARE(part.fileName, row.zip);
        QCOMPARE(part.contentType, QByteArray("application/zip"));
        const std::optional<QList<ZipEntry>> entries = unzipEntries(part.body);
        QVERIFY2(entries, row.zip.constData());
        QCOMPARE(entries->size(), 1);
        QCOMPARE(entries->constFirst().name, row.file);
        QFile onDisk(m_folder->filePath(row.file));
        QVERIFY(onDisk.open(QIODevice::ReadOnly));
        QCOMPARE(entries->constFirst().content, onDisk.readAll());
    }
}

void TestHttpUploader::answers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("extraHeaders");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("errorNo");

    QTest::newRow("200") << 200 << QByteArray() << true << 0;
    QTest::newRow("201 is a 2xx") << 201 << QByteArray() << true << 0;
    QTest::newRow("401 wrong account") << 401 << QByteArray("WWW-Authenticate: Basic realm=\"veko\"\r\n") << false
                                       << 401;
    QTest::newRow("500 server fault") << 500 << QByteArray() << false << 500;
    QTest::newRow("302 redirect is not followed") << 302 << QByteArray("Location: /elsewhere.php\r\n") << false << 302;
}

void TestHttpUploader::answers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, extraHeaders);
    QFETCH(bool, ok);
    QFETCH(int, errorNo);
    QVERIFY(writeFile(m_folder->filePath("log.txt"), contentFor("log.txt")));

    LocalHttpsServer server(*m_localCertificate);
    QVERIFY(server.start());
    server.setAnswer(status, extraHeaders);
    HttpUploader uploader = trustingUploader(server.serverPort());
    QCOMPARE(uploader.HttpUpload(requestFor("message")), ok);
    QCOMPARE(uploader.LastHttpErrorNo(), errorNo);
    // Neither retried with other credentials nor sent on to the redirect's target.
    QCOMPARE(server.requests().size(), 1);
}

void TestHttpUploader::noServerIsNoConnection()
{
    const quint16 port = closedPort();
    QVERIFY(port != 0);
    HttpUploader uploader = trustingUploader(port);
    QVERIFY(!uploader.HttpUpload(requestFor("message")));
    QCOMPARE(uploader.LastHttpErrorNo(), int(UploadError::NoConnection));
}

void TestHttpUploader::untrustedServerGetsNothing_data()
{
    QTest::addColumn<bool>("otherName");
    QTest::addColumn<bool>("trusted");

    QTest::newRow("certificate not trusted") << false << false;
    QTest::newRow("trusted certificate for another name") << true << true;
}

void TestHttpUploader::untrustedServerGetsNothing()
{
    QFETCH(bool, otherName);
    QFETCH(bool, trusted);
    QVERIFY(writeFile(m_folder->filePath("settings.txt"), contentFor("settings.txt")));
    const TestCertificate &certificate = otherName ? *m_otherNameCertificate : *m_localCertificate;

    LocalHttpsServer server(certificate);
    QVERIFY(server.start());
    HttpUploader uploader(UploadEndpoint{QStringLiteral("127.0.0.1"), server.serverPort()});
    if (trusted)
        uploader.setExtraCaCertificates({certificate.certificate});
    QVERIFY(!uploader.HttpUpload(requestFor("message")));
    QCOMPARE(uploader.LastHttpErrorNo(), int(UploadError::TlsRefused));
    QVERIFY(server.connectionCount() >= 1);
    QCOMPARE(server.plaintextReceived(), QByteArray());
}

void TestHttpUploader::silentServerTimesOut()
{
    LocalHttpsServer server(*m_localCertificate);
    QVERIFY(server.start());
    server.setSilent(true);
    HttpUploader uploader = trustingUploader(server.serverPort());
    uploader.setTimeLimitMs(300);
    QVERIFY(!uploader.HttpUpload(requestFor("message")));
    // Wherever the exchange stood when the bound ran out (handshake, request, awaiting the answer).
    QCOMPARE(uploader.LastHttpErrorNo(), int(UploadError::TimedOut));
    QVERIFY(!uploader.isBusy());
}

// An attachment that cannot be read is left out as a missing one would be: the others still go.
void TestHttpUploader::unreadableFileIsLeftOutAndLogged()
{
    for (const QString file : {"log.txt", "log_old.txt", "settings.txt"})
        QVERIFY(writeFile(m_folder->filePath(file), contentFor(file)));
    const UploadRequest request = requestFor("message");
    QCOMPARE(request.attachments.size(), 3);
    // Gone between the look-up and the read, the way an unreadable file fails to open.
    const QString unreadable = m_folder->filePath("log_old.txt");
    QVERIFY(QFile::remove(unreadable));

    LocalHttpsServer server(*m_localCertificate);
    QVERIFY(server.start());
    HttpUploader uploader = trustingUploader(server.serverPort());
    QVERIFY2(uploader.HttpUpload(request), qPrintable(QString::number(uploader.LastHttpErrorNo())));
    QCOMPARE(uploader.LastHttpErrorNo(), 0);
    QCOMPARE(uploader.leftOut(), QStringList{unreadable});

    QCOMPARE(server.requests().size(), 1);
    const ReceivedRequest &received = server.requests().constFirst();
    const auto parts = parseMultipartForm(received.headers.value("content-type"), received.body);
    QVERIFY(parts);
    QStringList names;
    for (const FormPart &part : *parts)
        names << QString::fromLatin1(part.name);
    QCOMPARE(names, (QStringList{"Subject", "OSType", "Log", "Settings"}));
    // The log on disk, and the copy sent, name the file left out.
    const QByteArray entry = "Log submission: " + QFile::encodeName(QDir::toNativeSeparators(unreadable)) + " left out";
    QFile log(m_folder->filePath("log.txt"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains(entry));
    const auto sentLog = unzipEntries(parts->at(2).body);
    QVERIFY(sentLog && sentLog->size() == 1);
    QVERIFY(sentLog->constFirst().content.contains(entry));
    const auto settings = unzipEntries(parts->at(3).body);
    QVERIFY(settings && settings->size() == 1);
    QCOMPARE(settings->constFirst().content, contentFor("settings.txt"));
}

// The bench's private key and the history's files sit in the same program folder; Submit sends the five
// program files and nothing of them.
void TestHttpUploader::benchKeyAndHistoryStayHome()
{
    for (const QString file :
         {"log.txt", "log_old.txt", "settings.txt", "lastreport_terse.txt", "lastreport_verbose.txt"})
        QVERIFY(writeFile(m_folder->filePath(file), contentFor(file)));
    const QByteArray key =
        "-----BEGIN PRIVATE KEY-----\r\nMC4CAQAwBQYDK2VwBCIEIGdRm3nNlE4Jh1c8p0p3i3a0ZyvFv2yKk2bC0Rz6r9nJ\r\n"
        "-----END PRIVATE KEY-----\r\n";
    for (const QString file : {"bench_key.pem", "bench_key.pem.damaged", "history.sqlite", "history_spool.sqlite"})
        QVERIFY(writeFile(m_folder->filePath(file), key));
    const UploadRequest request = requestFor("message");
    QCOMPARE(request.attachments.size(), 5);

    LocalHttpsServer server(*m_localCertificate);
    QVERIFY(server.start());
    HttpUploader uploader = trustingUploader(server.serverPort());
    QVERIFY2(uploader.HttpUpload(request), qPrintable(QString::number(uploader.LastHttpErrorNo())));
    QCOMPARE(server.requests().size(), 1);
    const ReceivedRequest &received = server.requests().constFirst();
    const auto parts = parseMultipartForm(received.headers.value("content-type"), received.body);
    QVERIFY(parts);
    for (const FormPart &part : *parts) {
        const auto entries = unzipEntries(part.body);
        if (!entries) {
            QVERIFY(!part.body.contains("PRIVATE KEY"));
            continue;
        }
        for (const auto &entry : *entries) {
            QVERIFY2(!entry.name.contains("key") && !entry.name.contains("history"), qPrintable(entry.name));
            QVERIFY(!entry.content.contains("PRIVATE KEY"));
        }
    }
}

// A log far larger than one read is zipped chunk by chunk: the window is pumped and progress told all
// along, and the receiver gets the file whole.
void TestHttpUploader::largeFileIsZippedInChunksWithProgress()
{
    QByteArray content;
    for (int i = 0; content.size() < 8 * 1024 * 1024; ++i)
        content += "Test Started " + QByteArray::number(i * 2654435761u) + "\r\n";
    QVERIFY(writeFile(m_folder->filePath("log.txt"), content));

    LocalHttpsServer server(*m_localCertificate);
    QVERIFY(server.start());
    HttpUploader uploader = trustingUploader(server.serverPort());
    QList<int> zipping;
    int sendingReports = 0;
    uploader.setProgressHandler([&](const UploadProgress &progress) {
        if (progress.stage == UploadProgress::Sending) {
            ++sendingReports;
            return;
        }
        QCOMPARE(progress.file, QStringLiteral("log.txt"));
        zipping << progress.percent;
    });
    VirtualEventPump pump;
    ScopedEventPump scoped(&pump);
    int pumpedWhileZipping = 0;
    pump.onProcessEvents = [&] {
        if (sendingReports == 0)
            ++pumpedWhileZipping;
    };
    QVERIFY2(uploader.HttpUpload(requestFor("big")), qPrintable(QString::number(uploader.LastHttpErrorNo())));

    // One report and one pump per 64 KiB chunk.
    const int chunks = int((content.size() + 65535) / 65536);
    QVERIFY2(zipping.size() >= chunks, qPrintable(QString::number(zipping.size())));
    QVERIFY(pumpedWhileZipping >= chunks);
    QVERIFY(std::is_sorted(zipping.begin(), zipping.end()));
    QCOMPARE(zipping.last(), 100);
    QVERIFY(sendingReports > 0);
    const auto parts = parseMultipartForm(server.requests().constFirst().headers.value("content-type"),
                                          server.requests().constFirst().body);
    QVERIFY(parts && parts->size() == 3);
    const auto entries = unzipEntries(parts->at(2).body);
    QVERIFY(entries && entries->size() == 1);
    QVERIFY(entries->constFirst().content == content);
}

void TestHttpUploader::secondCallWhileBusyIsRefused()
{
    LocalHttpsServer server(*m_localCertificate);
    QVERIFY(server.start());
    HttpUploader uploader = trustingUploader(server.serverPort());

    // The pump is where a press of Submit would arrive during the upload.
    VirtualEventPump pump;
    ScopedEventPump scoped(&pump);
    int pumped = 0;
    bool busyInside = false;
    bool nestedResult = true;
    int nestedError = 0;
    pump.onProcessEvents = [&] {
        if (pumped++ > 0)
            return;
        busyInside = uploader.isBusy();
        nestedResult = uploader.HttpUpload(requestFor("second"));
        nestedError = uploader.LastHttpErrorNo();
    };
    QVERIFY(uploader.HttpUpload(requestFor("first")));
    QVERIFY(pumped > 0);
    QVERIFY(busyInside);
    QVERIFY(!nestedResult);
    QCOMPARE(nestedError, int(UploadError::Busy));
    QCOMPARE(uploader.LastHttpErrorNo(), 0);
    QVERIFY(!uploader.isBusy());
    QCOMPARE(server.requests().size(), 1);
}

QTEST_GUILESS_MAIN(TestHttpUploader)
#include "tst_httpuploader.moc"

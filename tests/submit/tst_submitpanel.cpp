/*
 * Drives the main window's log submission panel end to end against a local HTTPS server on
 * 127.0.0.1. Each test builds a fresh window over a temporary folder and swaps in an HttpUploader
 * aimed at that server. It then clicks through the panel and reads the result label. The server
 * records each request, so the multipart body can be split into its named parts and the zipped log
 * compared with the file on disk. Failure cases set the server's answer status, or dial a port
 * where nothing listens.
 */
#include "app/tformmain.h"
#include "localhttpsserver.h"
#include "multipartform.h"
#include "submit/httpuploader.h"
#include "submit/ui/submitscreen.h"
#include "testcertificate.h"
#include "tests/ui/controlfinder.h"
#include "tests/ui/recordingdialogs.h"
#include "zipentries.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// The log submission screen as an operator uses it, against a local HTTPS endpoint.
class TestSubmitPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // With system proxy settings off and no application proxy, the uploader connects straight
        // to the local server rather than being routed elsewhere.
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        // The certificate is issued for the address that useServerAt dials. It is later trusted as
        // an extra CA, so the TLS handshake with the local server succeeds.
        m_certificate = makeTestCertificate(QStringLiteral("IP:127.0.0.1"));
        QVERIFY2(m_certificate, "openssl could not make the test certificate");
    }

    void init()
    {
        // Each test gets a fresh folder, dialogs and window, so no log or report from one test
        // reaches the next.
        m_folder = std::make_unique<QTemporaryDir>();
        m_dialogs = std::make_unique<RecordingDialogs>();
        m_window = std::make_unique<TFormMain>(m_folder->path());
        m_window->show();
        // The terse report exists before any submit, so it is sent as the Lastreport_terse part
        // checked in submitDeliversTheFiles.
        QFile lastReport(m_folder->filePath("lastreport_terse.txt"));
        QVERIFY(lastReport.open(QIODevice::WriteOnly));
        lastReport.write("Lap 1 of 1\r\n");
    }
    void cleanup()
    {
        // The window is destroyed before the folder it was given is removed.
        m_window.reset();
        m_dialogs.reset();
        m_folder.reset();
    }

    void openerResetsTheScreen()
    {
        TFormMain &w = *m_window;
        // Stale values are set here so the test can prove that opening the panel resets both
        // controls.
        control<QLineEdit>(&w, "EditLogFileMessage")->setText("old");
        control<QLabel>(&w, "StaticTextSubmitResult")->setText("Submit failed. Error: 500");
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonMainMenu"), Qt::LeftButton);
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonSubmitLogFiles"), Qt::LeftButton);
        QCOMPARE(control<QLineEdit>(&w, "EditLogFileMessage")->text(), QStringLiteral(" "));
        QCOMPARE(control<QLabel>(&w, "StaticTextSubmitResult")->text(), QStringLiteral(" "));
        // The reset leaves a single blank in the field. Clearing it lets the length check count
        // only the typed characters: 40 are typed and 38 are kept, so the field holds at most 38.
        control<QLineEdit>(&w, "EditLogFileMessage")->clear();
        QTest::keyClicks(control<QLineEdit>(&w, "EditLogFileMessage"), QString(40, 'm'));
        QCOMPARE(control<QLineEdit>(&w, "EditLogFileMessage")->text().size(), 38);
    }

    void submitDeliversTheFiles()
    {
        LocalHttpsServer server(*m_certificate);
        QVERIFY(server.start());
        useServerAt(server.serverPort());
        TFormMain &w = *m_window;
        openPanel();
        QTest::keyClicks(control<QLineEdit>(&w, "EditLogFileMessage"), "bench 3 drops laps");
        QTest::mouseClick(control<QToolButton>(&w, "SpeedButtonSubmit"), Qt::LeftButton);
        QCOMPARE(control<QLabel>(&w, "StaticTextSubmitResult")->text(), QStringLiteral("Log files were submitted."));

        QCOMPARE(server.requests().size(), 1);
        const ReceivedRequest &request = server.requests().constFirst();
        const auto parts = parseMultipartForm(request.headers.value("content-type"), request.body);
        QVERIFY(parts);
        QStringList names;
        for (const FormPart &part : *parts)
            names << QString::fromLatin1(part.name);
        // log.txt exists since the window's start entry; the terse report was written by the test.
        QCOMPARE(names, (QStringList{"Subject", "OSType", "Log", "Lastreport_terse"}));
        // Opening the panel left " " in the field and the typed text was appended after it, hence
        // the leading blank in the Subject part.
        QCOMPARE(parts->at(0).body, QByteArray(" bench 3 drops laps"));
        // The Log part is a zip archive that must hold exactly one entry, with bytes equal to
        // log.txt as the window wrote it.
        const auto log = unzipEntries(parts->at(2).body);
        QVERIFY(log && log->size() == 1);
        QFile onDisk(m_folder->filePath("log.txt"));
        QVERIFY(onDisk.open(QIODevice::ReadOnly));
        QCOMPARE(log->constFirst().content, onDisk.readAll());
        QVERIFY(log->constFirst().content.startsWith("Software started "));
    }

    void failuresShowTheirNumber_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("result");
        QTest::newRow("401") << 401 << "Submit failed. Error: 401";
        QTest::newRow("500") << 500 << "Submit failed. Error: 500";
    }
    void failuresShowTheirNumber()
    {
        QFETCH(int, status);
        QFETCH(QString, result);
        LocalHttpsServer server(*m_certificate);
        QVERIFY(server.start());
        // The server answers every request with this status, and the label shows it after "Error:
        // ".
        server.setAnswer(status);
        useServerAt(server.serverPort());
        openPanel();
        QTest::mouseClick(control<QToolButton>(m_window, "SpeedButtonSubmit"), Qt::LeftButton);
        QCOMPARE(control<QLabel>(m_window, "StaticTextSubmitResult")->text(), result);
    }

    void noServerShowsTheNegativeNumber()
    {
        // Listening on port 0 gets a free port. Closing the probe at the end of the block leaves
        // nothing listening there, so the upload cannot connect and the label shows -1.
        quint16 port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        useServerAt(port);
        openPanel();
        QTest::mouseClick(control<QToolButton>(m_window, "SpeedButtonSubmit"), Qt::LeftButton);
        QCOMPARE(control<QLabel>(m_window, "StaticTextSubmitResult")->text(),
                 QStringLiteral("Submit failed. Error: -1"));
    }

private:
    // Replaces the uploader of this window's submit screen. The test certificate is added as an
    // extra CA because the local server presents it.
    void useServerAt(quint16 port)
    {
        auto uploader = std::make_unique<HttpUploader>(UploadEndpoint{QStringLiteral("127.0.0.1"), port});
        uploader->setExtraCaCertificates({m_certificate->certificate});
        m_window->submitScreen().setHttpUploader(std::move(uploader));
    }
    void openPanel()
    {
        // Opens the panel by calling the window's handlers directly; openerResetsTheScreen already
        // covers clicking the buttons.
        m_window->SidePanelOpen();
        m_window->SpeedButtonSubmitLogFilesClick();
    }

    // Made once in initTestCase and shared by every test; it is empty if openssl failed.
    std::optional<TestCertificate> m_certificate;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<RecordingDialogs> m_dialogs;
    std::unique_ptr<TFormMain> m_window;
};

QTEST_MAIN(TestSubmitPanel)
#include "tst_submitpanel.moc"

// The dashboard in a real browser: Debian's chromium, headless, driven over the DevTools protocol. The pages
// load without a console error, show the command line's figures, a Pareto bar leads to its runs, a hostile
// serial number stays text, and without the token no page is shown.
#include "dashboardtestsupport.h"
#include "history/store/historystore.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebSocket>

namespace {
// A DevTools client on one page: commands answered in turn, events kept.
class DevTools
{
public:
    // Waits up to ten seconds for the handshake. The message handler is connected before the
    // socket opens, so every answer and event is kept in arrival order in m_messages for call()
    // and the waits to search.
    bool connectTo(const QUrl &url)
    {
        QEventLoop loop;
        QObject::connect(&m_socket, &QWebSocket::connected, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            m_messages << QJsonDocument::fromJson(text.toUtf8()).object();
        });
        m_socket.open(url);
        loop.exec();
        // A timeout also quits the loop, so only the socket's state tells success from failure.
        return m_socket.state() == QAbstractSocket::ConnectedState;
    }

    // Sends a command with the next id and spins the event loop for up to twenty seconds until a
    // message with that id arrives; events that come meanwhile stay kept. With a session the
    // command goes to that page rather than to the browser.
    QJsonObject call(const QString &method, const QJsonObject &params = {}, const QString &session = {})
    {
        const int id = ++m_id;
        QJsonObject message{{"id", id}, {"method", method}, {"params", params}};
        if (!session.isEmpty())
            message.insert("sessionId", session);
        m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
        // Empty when no answer came in time.
        QJsonObject answer;
        const bool answered = QTest::qWaitFor(
            [&] {
                // Every kept message is rescanned on each poll; ids only grow, so at most one
                // answer matches.
                for (const QJsonObject &m : std::as_const(m_messages))
                    if (m.value("id").toInt() == id)
                        answer = m;
                return !answer.isEmpty();
            },
            20000);
        return answered ? answer : QJsonObject();
    }

    // Only messages at index from or later count, so a caller takes mark() before acting and does
    // not mistake an earlier page's event for the one it waits on.
    bool waitForEvent(const QString &method, int from)
    {
        return QTest::qWaitFor(
            [&] {
                for (int i = from; i < m_messages.size(); ++i)
                    if (m_messages.at(i).value("method") == method)
                        return true;
                return false;
            },
            20000);
    }

    // The index the next message will get, for the waits and errors() to start from.
    int mark() const { return int(m_messages.size()); }

    // Console errors, uncaught exceptions and logged errors (a failed load among them) since `from`.
    QStringList errors(int from) const
    {
        // Exceptions and console errors are kept as their whole parameters, to be printed by a
        // failing check; log entries as their text alone.
        QStringList found;
        for (int i = from; i < m_messages.size(); ++i) {
            const QJsonObject m = m_messages.at(i);
            const QJsonObject params = m.value("params").toObject();
            const QString method = m.value("method").toString();
            if (method == "Runtime.exceptionThrown")
                found << QJsonDocument(params).toJson(QJsonDocument::Compact);
            if (method == "Runtime.consoleAPICalled" && params.value("type") == "error")
                found << QJsonDocument(params).toJson(QJsonDocument::Compact);
            if (method == "Log.entryAdded" && params.value("entry").toObject().value("level") == "error")
                found << params.value("entry").toObject().value("text").toString();
        }
        return found;
    }

private:
    QWebSocket m_socket;
    QList<QJsonObject> m_messages;
    int m_id = 0;
};
} // namespace

class TestDashboardBrowser : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Its own profile folder keeps the browser away from any user's profile and removes what it
    // wrote after the test.
    QTemporaryDir m_profile;
    QProcess m_server;
    QProcess m_locked;
    QProcess m_chromium;
    QUrl m_url;
    QUrl m_lockedUrl;
    QString m_hostileRunId;
    DevTools m_tools;
    QString m_session;

    // Loads the address in the page; the errors the load logged.
    QStringList load(const QUrl &url)
    {
        // Taking the mark before navigating makes only this load's events and errors count.
        const int from = m_tools.mark();
        m_tools.call("Page.navigate", {{"url", url.toString()}}, m_session);
        // A missing load event comes back as one error, so a caller that checks isEmpty() fails.
        if (!m_tools.waitForEvent("Page.loadEventFired", from))
            return {"no load event for " + url.toString()};
        return m_tools.errors(from);
    }

    QJsonValue evaluate(const QString &expression)
    {
        const QJsonObject answer =
            m_tools.call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}}, m_session);
        // returnByValue has the page send the value itself as JSON under result.result.value; an
        // answer that never came gives an undefined value.
        return answer.value("result").toObject().value("result").toObject().value("value");
    }

private slots:
    void initTestCase()
    {
        const QString chromium = QStandardPaths::findExecutable("chromium");
        if (chromium.isEmpty())
            QSKIP("chromium is not installed");
        // Keeps the id of the run whose page the hostile-serial and run-page tests open.
        m_hostileRunId = seedDashboardHistory(m_folder.path());
        m_url = startDashboard(m_server, {"serve", "--listen", "127.0.0.1:0", "--folder", m_folder.path()});
        QVERIFY(m_url.isValid());
        // Both servers read the same folder; the second one also demands a token.
        m_lockedUrl = startDashboard(
            m_locked, {"serve", "--listen", "127.0.0.1:0", "--token", "s3cret", "--folder", m_folder.path()});
        QVERIFY(m_lockedUrl.isValid());

        // Port 0 lets the browser pick its debugging port and print its address;
        // --remote-allow-origins=* lets this client's socket be accepted.
        m_chromium.start(chromium, {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                                    "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                    "--remote-allow-origins=*", "--remote-debugging-port=0",
                                    "--user-data-dir=" + m_profile.path(), "about:blank"});
        // Chromium names its DevTools address on stderr.
        static const QRegularExpression listening(QStringLiteral("DevTools listening on (ws://\\S+)"));
        QString browserSocket;
        QByteArray seen;
        // stderr arrives in pieces, so it is gathered until the address line appears, for up to
        // thirty seconds.
        QVERIFY(QTest::qWaitFor(
            [&] {
                seen += m_chromium.readAllStandardError();
                browserSocket = listening.match(QString::fromUtf8(seen)).captured(1);
                return !browserSocket.isEmpty();
            },
            30000));
        // The browser's socket commands the browser; a new blank tab is made and attached with
        // flatten, so its commands travel on the same socket marked with m_session.
        QVERIFY(m_tools.connectTo(QUrl(browserSocket)));
        const QString target = m_tools.call("Target.createTarget", {{"url", "about:blank"}})
                                   .value("result")
                                   .toObject()
                                   .value("targetId")
                                   .toString();
        QVERIFY(!target.isEmpty());
        m_session = m_tools.call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}})
                        .value("result")
                        .toObject()
                        .value("sessionId")
                        .toString();
        QVERIFY(!m_session.isEmpty());
        // Without these domains the page sends no load events, console calls, exceptions or log
        // entries for load() and errors() to find.
        for (const char *domain : {"Page.enable", "Runtime.enable", "Log.enable"})
            QVERIFY(m_tools.call(domain, {}, m_session).contains("result"));
    }

    void cleanupTestCase()
    {
        // terminate() asks each process to end, then up to five seconds is given to each.
        for (QProcess *process : {&m_chromium, &m_server, &m_locked}) {
            process->terminate();
            process->waitForFinished(5000);
        }
    }

    void pagesLoadWithoutError_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("shop") << "/";
        // The serial is the percent-encoded script tag, so the unit page receives markup through
        // its query.
        QTest::newRow("unit") << "/unit?model=2018CMU&serial=%3Cscript%3Ealert(1)%3C%2Fscript%3E";
        QTest::newRow("failed") << "/failed?command=1001";
        // A path ending in '=' is completed with the seeded run's id, which is known only after
        // initTestCase.
        QTest::newRow("run") << "/run?id=";
    }

    void pagesLoadWithoutError()
    {
        QFETCH(QString, path);
        const QUrl url = m_url.resolved(QUrl(path.endsWith('=') ? path + m_hostileRunId : path));
        const QStringList errors = load(url);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        // A non-empty heading shows the page was drawn, not just loaded empty.
        QVERIFY(!evaluate("document.querySelector('h1').textContent").toString().isEmpty());
    }

    // The error watch above sees a failed load: a missing page is logged.
    void missingPageIsLogged() { QVERIFY(!load(m_url.resolved(QUrl("/no-such-page"))).isEmpty()); }

    void figuresEqualTheCommandLine_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("yield") << "yield";
        QTest::newRow("pareto") << "pareto";
        QTest::newRow("benches") << "benches";
    }

    void figuresEqualTheCommandLine()
    {
        QFETCH(QString, command);
        QProcess cli;
        // VEKO_BIN_DIR names the folder of the command-line tool, which reads the same history
        // folder as the dashboard.
        cli.start(qEnvironmentVariable("VEKO_BIN_DIR") + "/veko5000-history",
                  {command, "--json", "--folder", m_folder.path()});
        QVERIFY(cli.waitForFinished(30000));
        const QJsonArray expected = QJsonDocument::fromJson(cli.readAllStandardOutput()).array();
        QVERIFY(!expected.isEmpty());
        // The table's id is the command's name, and rows without a td, such as the header, are
        // skipped.
        QVERIFY(load(m_url).isEmpty());
        // Each row's cells as the browser shows them, by their column's key.
        const QJsonArray shown =
            evaluate(
                QStringLiteral(
                    "[...document.querySelectorAll('#%1 tr')].filter(r => r.querySelector('td')).map(r => "
                    "Object.fromEntries([...r.querySelectorAll('td')].map(td => [td.dataset.key, td.textContent])))")
                    .arg(command))
                .toArray();
        // Rows are matched by position, so the page must keep the command line's order; each JSON
        // key is looked up in the cell with that data-key.
        QCOMPARE(shown.size(), expected.size());
        for (int i = 0; i < shown.size(); ++i) {
            const QJsonObject row = expected.at(i).toObject();
            for (auto it = row.begin(); it != row.end(); ++it) {
                const QString cell = shown.at(i).toObject().value(it.key()).toString();
                QVERIFY2(cellShows(cell, it.value()),
                         qPrintable(QStringLiteral("%1 row %2: \"%3\"").arg(it.key()).arg(i).arg(cell)));
            }
        }
    }

    // A click on the tallest bar opens the runs in which its check failed: the ones the search finds.
    void paretoBarLeadsToItsRuns()
    {
        QVERIFY(load(m_url).isEmpty());
        // toInt() gives 0 for a missing attribute, which the next check rejects.
        const int command =
            evaluate("document.querySelector('#pareto svg rect.bar').dataset.command").toString().toInt();
        QVERIFY(command > 0);
        // The mark before the click makes only the navigation the click causes count.
        const int from = m_tools.mark();
        // The click bubbles, so a handler on an enclosing element also receives it.
        evaluate(
            "document.querySelector('#pareto svg rect.bar').dispatchEvent(new MouseEvent('click', {bubbles: true}))");
        QVERIFY(m_tools.waitForEvent("Page.loadEventFired", from));
        QCOMPARE(evaluate("location.pathname").toString(), QStringLiteral("/failed"));
        const QStringList ids = evaluate("[...document.querySelectorAll('#runs a[href^=\"/run\"]')].map(a => "
                                         "new URL(a.href).searchParams.get('id'))")
                                    .toVariant()
                                    .toStringList();
        // The store's own search on the SQLite file the dashboard serves, with the bar's command
        // as the failed check; the page must list the same runs in the same order.
        HistoryConnection connection;
        connection.sqliteFile = m_folder.filePath("history.sqlite");
        HistoryStore store(connection);
        HistoryFilter filter;
        filter.failedCheck = command;
        const auto runs = store.search(filter);
        QVERIFY(runs && !runs->isEmpty());
        QStringList expected;
        for (const RunSummary &run : *runs)
            expected << run.runId;
        QCOMPARE(ids, expected);
    }

    // A run's page draws the run overview's picture of it, the same the window saves.
    void runPageShowsTheOverviewPicture()
    {
        QVERIFY(load(m_url.resolved(QUrl("/run?id=" + m_hostileRunId))).isEmpty());
        QCOMPARE(evaluate("document.querySelector('svg title').textContent").toString(),
                 QStringLiteral("Run overview"));
        // A width above zero shows the picture was laid out, not only present in the markup.
        QVERIFY(evaluate("document.querySelector('svg').getBoundingClientRect().width").toDouble() > 0);
    }

    void hostileSerialStaysText()
    {
        QVERIFY(load(m_url.resolved(QUrl("/run?id=" + m_hostileRunId))).isEmpty());
        // toInt(-1) keeps a missing answer from passing as zero scripts.
        QCOMPARE(evaluate("document.querySelectorAll('script').length").toInt(-1), 0);
        // The second row's second cell of the facts table must hold the serial as exact text, so
        // the markup arrived as characters.
        QCOMPARE(evaluate("document.querySelector('#facts').rows[1].cells[1].textContent").toString(), HostileSerial);
        QVERIFY(evaluate("document.querySelector('#terse').textContent").toString().contains(HostileSerial));
    }

    void pageRefusedWithoutToken()
    {
        // Its errors are not checked; only what the refused page shows matters here.
        load(m_lockedUrl);
        QCOMPARE(evaluate("document.querySelector('#yield') === null").toBool(), true);
        QVERIFY(evaluate("document.body.textContent").toString().contains("access token"));
        // The token in the query opens the same page that was refused without it.
        QVERIFY(load(m_lockedUrl.resolved(QUrl("/?token=s3cret"))).isEmpty());
        QCOMPARE(evaluate("document.querySelector('#yield') !== null").toBool(), true);
    }
};

QTEST_GUILESS_MAIN(TestDashboardBrowser)
#include "tst_dashboardbrowser.moc"

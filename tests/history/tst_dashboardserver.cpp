// `veko5000-history serve` over HTTP on a seeded history: the shop page's figures equal the command line's JSON,
// the links lead to the runs behind them, a hostile serial number stays text, and the token is enforced.
#include "dashboardtestsupport.h"
#include "history/shop/dashboard/dashboardserver.h"
#include "history/shop/shopfigures.h"
#include "history/store/historystore.h"
#include "historytestsupport.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>
#include <QXmlStreamReader>

namespace {
const QString Hostile = HostileSerial;
// qEnvironmentVariable gives an empty string when VEKO_BIN_DIR is unset, so the path then becomes
// "/veko5000-history" at the file system's root.
const QString Bin = qEnvironmentVariable("VEKO_BIN_DIR") + QStringLiteral("/veko5000-history");

struct Fetched
{
    // Stays 0 when no HTTP response arrived at all; servesOverTls relies on that for plain HTTP
    // sent to a TLS port.
    int status = 0;
    QByteArray body;
};

// With keepCookies, the cookies an earlier fetch was given go along.
Fetched fetch(const QUrl &url, const QByteArray &bearer = {}, bool keepCookies = false)
{
    // One manager for the whole process, so that a later fetch with keepCookies can reuse the
    // cookie jar an earlier fetch filled.
    static QNetworkAccessManager network;
    // A fresh jar for every ordinary fetch stops a cookie set in one test from authorising a
    // request in another; tokenRequired and the last step of tokenKeptForLinks depend on this.
    if (!keepCookies)
        network.setCookieJar(new QNetworkCookieJar);
    QNetworkRequest request(url);
    // An empty bearer sends no Authorization header at all, which is what the "none" row of
    // tokenRequired checks.
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer);
    QNetworkReply *reply = network.get(request);
    // The TLS test's certificate is its own, made for the test.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [reply] { reply->ignoreSslErrors(); });
    // The local event loop makes the fetch synchronous, and while it spins it also lets a server
    // living in this same process answer, as in olderPageShownWhileComputedAnew.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // The status attribute is invalid when the connection failed before any HTTP reply, and toInt
    // turns that into 0.
    Fetched fetched{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    // The reply still has signal connections, so it is released through the event loop rather than
    // deleted here.
    reply->deleteLater();
    return fetched;
}

// The cells of the table inside <div id="section">, one map per row from the cells' data-key.
QList<QMap<QString, QString>> tableRows(const QByteArray &page, const QString &section)
{
    QList<QMap<QString, QString>> rows;
    // The page is read as XML, so it must be well formed; on a parse error atEnd becomes true and
    // the rows collected so far are returned.
    QXmlStreamReader reader(page);
    bool inside = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        // Every div start recomputes the flag, so a nested div inside the section stops collection
        // and a later div whose id matches starts it again.
        if (reader.name() == QLatin1String("div"))
            inside = reader.attributes().value(QStringLiteral("id")) == section;
        if (inside && reader.name() == QLatin1String("tr"))
            rows.append(QMap<QString, QString>());
        if (inside && reader.name() == QLatin1String("td")) {
            const QString key = reader.attributes().value(QStringLiteral("data-key")).toString();
            // IncludeChildElements joins the text of nested elements such as links, giving the
            // cell's visible text. A cell without data-key is stored under an empty key.
            rows.last().insert(key, reader.readElementText(QXmlStreamReader::IncludeChildElements));
        }
    }
    rows.removeIf([](const QMap<QString, QString> &row) { return row.isEmpty(); }); // the heading's row
    return rows;
}

} // namespace

class TestDashboardServer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QProcess m_open;   // on loopback, no token
    QProcess m_locked; // with a token
    // Invalid when startDashboard could not read a listening address from the server.
    QUrl m_openUrl;
    QUrl m_lockedUrl;
    // The id of the seeded run whose serial is the hostile text; the run page tests request it.
    QString m_hostileRunId;

private slots:
    void initTestCase()
    {
        m_hostileRunId = seedDashboardHistory(m_folder.path());
        // Port 0 lets the system choose a free port. The returned URL carries the port actually
        // used, and it is invalid when the start failed.
        m_openUrl = startDashboard(m_open, {"serve", "--listen", "127.0.0.1:0", "--folder", m_folder.path()});
        // On failure the server's stderr is shown, because it holds the reason.
        QVERIFY2(m_openUrl.isValid(), m_open.readAllStandardError().constData());
        m_lockedUrl = startDashboard(
            m_locked, {"serve", "--listen", "127.0.0.1:0", "--token", "s3cret", "--folder", m_folder.path()});
        QVERIFY2(m_lockedUrl.isValid(), m_locked.readAllStandardError().constData());
    }

    void cleanupTestCase()
    {
        // Both servers share one temporary folder and are stopped here; any exit status is
        // ignored.
        for (QProcess *server : {&m_open, &m_locked}) {
            server->terminate();
            server->waitForFinished(5000);
        }
    }

    void figuresEqualTheCommandLine_data()
    {
        // Names both the CLI subcommand and the id of the page's div holding that table, since
        // tableRows is called with it as the section.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("query");       // of the page's address
        QTest::addColumn<QStringList>("options"); // the command line's for the same filter
        QTest::newRow("yield") << "yield"
                               << "" << QStringList();
        QTest::newRow("pareto") << "pareto"
                                << "" << QStringList();
        QTest::newRow("benches") << "benches"
                                 << "" << QStringList();
        QTest::newRow("yield, bench A") << "yield"
                                        << "?bench=A" << QStringList{"--bench", "A"};
        QTest::newRow("pareto, until 03-09") << "pareto"
                                             << "?to=2026-03-09" << QStringList{"--to", "2026-03-09"};
        QTest::newRow("benches, model M2 from 03-09")
            << "benches"
            << "?model=M2&from=2026-03-09" << QStringList{"--model", "M2", "--from", "2026-03-09"};
        // Even this filter must produce a non-empty JSON array, because the test asserts that
        // expected is not empty.
        QTest::newRow("yield, an agency and maker without runs")
            << "yield"
            << "?agency=Agency&manufacturer=Maker" << QStringList{"--agency", "Agency", "--manufacturer", "Maker"};
    }

    void figuresEqualTheCommandLine()
    {
        QFETCH(QString, command);
        QFETCH(QString, query);
        QFETCH(QStringList, options);
        QProcess cli;
        cli.start(Bin, QStringList{command, "--json", "--folder", m_folder.path()} + options);
        QVERIFY(cli.waitForFinished(30000));
        QCOMPARE(cli.exitCode(), 0);
        // Unparsable output gives an empty array, and the next check then fails.
        const QJsonArray expected = QJsonDocument::fromJson(cli.readAllStandardOutput()).array();
        QVERIFY(!expected.isEmpty());
        // For example, query "?bench=A" resolves to the server's "/?bench=A".
        const Fetched page = fetch(m_openUrl.resolved(QUrl("/" + query)));
        QCOMPARE(page.status, 200);
        const QList<QMap<QString, QString>> rows = tableRows(page.body, command);
        // Rows are compared by position, so the page must list them in the same order as the CLI's
        // JSON.
        QCOMPARE(rows.size(), expected.size());
        for (int i = 0; i < rows.size(); ++i) {
            const QJsonObject object = expected.at(i).toObject();
            // Equal key counts mean the page shows no column the JSON lacks; two cells with the
            // same data-key would collapse into one entry and fail here.
            QCOMPARE(rows.at(i).size(), object.size());
            // cellShows decides whether the shown text matches the JSON value. The message wraps
            // the value in a one-element array because QJsonDocument cannot serialise a bare
            // scalar.
            for (auto it = object.begin(); it != object.end(); ++it)
                QVERIFY2(cellShows(rows.at(i).value(it.key()), it.value()),
                         qPrintable(QStringLiteral("%1 row %2: %3 shown as \"%4\"")
                                        .arg(it.key())
                                        .arg(i)
                                        .arg(QString::fromUtf8(QJsonDocument(QJsonArray{it.value()}).toJson()))
                                        .arg(rows.at(i).value(it.key()))));
        }
    }

    void paretoBarLeadsToItsRuns_data()
    {
        QTest::addColumn<QString>("bench"); // the page's filter
        QTest::newRow("whole shop") << "";
        QTest::newRow("bench A") << "A";
    }

    // The top Pareto bar's link lists exactly the runs the search finds with that check failed, under the
    // page's filter.
    void paretoBarLeadsToItsRuns()
    {
        QFETCH(QString, bench);
        // An empty bench requests the unfiltered page "/", and "A" requests "/?bench=A".
        const Fetched shop = fetch(m_openUrl.resolved(QUrl(bench.isEmpty() ? "/" : "/?bench=" + bench)));
        QXmlStreamReader reader(shop.body);
        QString link;
        // Only the first link starting with /failed is taken, so the top bar is taken to be the
        // first such link in document order.
        while (!reader.atEnd() && link.isEmpty()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == QLatin1String("a") &&
                reader.attributes().value("href").startsWith(QLatin1String("/failed")))
                link = reader.attributes().value("href").toString();
        }
        QVERIFY(!link.isEmpty());
        const Fetched runs = fetch(m_openUrl.resolved(QUrl(link)));
        QCOMPARE(runs.status, 200);
        HistoryConnection connection;
        connection.sqliteFile = m_folder.filePath("history.sqlite");
        HistoryStore store(connection);
        HistoryFilter filter;
        // The check's number comes from the link's "command" item; toInt gives 0 when that item is
        // missing.
        filter.failedCheck = QUrlQuery(QUrl(link)).queryItemValue("command").toInt();
        // The expected runs are searched with the page's bench, so the link has to carry the
        // page's filter for the counts to agree.
        filter.bench = bench;
        const auto expected = store.search(filter);
        QVERIFY(expected && !expected->isEmpty());
        // Equal counts together with the containment loop below mean the page lists exactly the
        // searched runs, no more and no fewer.
        QCOMPARE(runs.body.count("href=\"/run?id="), expected->size());
        for (const RunSummary &run : *expected)
            QVERIFY(runs.body.contains("/run?id=" + run.runId.toUtf8()));
    }

    void filterIsCheckedAndShownAsText_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("shown");
        // February 30 is no calendar day, so the filter is refused with 400, yet the page still
        // repeats the value as text.
        QTest::newRow("not a day") << "?from=2026-02-30" << 400 << QByteArray("2026-02-30");
        // A valid date followed by extra characters is refused as a whole and not cut down to its
        // date.
        QTest::newRow("a day and more") << "?to=2026-03-09x" << 400 << QByteArray("2026-03-09x");
        // Percent-encoding makes the whole hostile text arrive as the model's value and stops its
        // characters from splitting the query; the page must accept it and show it escaped.
        QTest::newRow("hostile model") << "?model=" + QString::fromLatin1(QUrl::toPercentEncoding(Hostile)) << 200
                                       << QByteArray("&lt;script&gt;alert(1)&lt;/script&gt;");
    }

    void filterIsCheckedAndShownAsText()
    {
        QFETCH(QString, query);
        QFETCH(int, status);
        QFETCH(QByteArray, shown);
        const Fetched page = fetch(m_openUrl.resolved(QUrl("/" + query)));
        QCOMPARE(page.status, status);
        QVERIFY2(page.body.contains(shown), page.body.constData());
        // Checked for every row: whatever the status, the raw hostile bytes never appear in the
        // page.
        QVERIFY(!page.body.contains(Hostile.toUtf8()));
    }

    // A page past its lifetime is shown as it was while a thread beside the server computes it anew; the new
    // figures follow without another request waiting on them.
    void olderPageShownWhileComputedAnew()
    {
        // A separate folder and an in-process server, so that records can be added behind the
        // server's back while it runs.
        QTemporaryDir folder;
        HistoryConnection connection;
        connection.sqliteFile = folder.filePath("history.sqlite");
        HistoryStore store(connection);
        for (const RunRecord &run : smallShop())
            QCOMPARE(store.record(run), HistoryStore::Write::Stored);
        DashboardServer server(connection, {}, 1);
        // listen returns the port that was bound, or 0 when it failed.
        const quint16 port = server.listen(QHostAddress::LocalHost, 0);
        QVERIFY(port != 0);
        const QUrl shop(QStringLiteral("http://127.0.0.1:%1/").arg(port));
        // Reads unitsCertified from the last row of the yield table, or an empty string when the
        // table has no rows.
        const auto unitsShown = [&shop] {
            const QList<QMap<QString, QString>> rows = tableRows(fetch(shop).body, "yield");
            return rows.isEmpty() ? QString() : rows.last().value("unitsCertified");
        };
        const QString before = unitsShown();
        // The smallShop seed yields 5 certified units in that row.
        QCOMPARE(before, QStringLiteral("5"));
        QCOMPARE(store.record(seededRun("A", "M1", "u-new", "2026-03-04", true, RunOutcome::Passed, "1001+")),
                 HistoryStore::Write::Stored);
        // The first request after the write still gets the older page, although the store already
        // holds the new run.
        QCOMPARE(unitsShown(), before);
        // QTRY_COMPARE polls for up to its default 5 seconds while processing events, until the
        // recomputed page shows 6.
        QTRY_COMPARE(unitsShown(), QStringLiteral("6"));
    }

    void hostileSerialStaysText()
    {
        // The run page for the hostile serial; status 200 shows the text was accepted and not
        // rejected.
        const Fetched run = fetch(m_openUrl.resolved(QUrl("/run?id=" + m_hostileRunId)));
        QCOMPARE(run.status, 200);
        QVERIFY(!run.body.contains(Hostile.toUtf8()));
        // The escaped form must be present, which proves the text was shown rather than dropped.
        QVERIFY(run.body.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));
        QXmlStreamReader reader(run.body);
        while (!reader.atEnd()) {
            reader.readNext();
            QVERIFY(!(reader.isStartElement() && reader.name() == QLatin1String("script")));
        }
        // A parse error would end the loop early and leave the rest unscanned, so a page that
        // cannot be parsed fails here too.
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    }

    void tokenRequired_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("bearer");
        QTest::addColumn<int>("status");
        QTest::newRow("none") << "/" << QByteArray() << 401;
        // Differs from the token only in the case of its last letter, so the comparison must be
        // case-sensitive.
        QTest::newRow("wrong") << "/" << QByteArray("s3creT") << 401;
        // Holds the real token as a prefix, so a comparison over the shorter length alone would
        // not pass.
        QTest::newRow("longer") << "/" << QByteArray("s3cret0") << 401;
        QTest::newRow("bearer") << "/" << QByteArray("s3cret") << 200;
        QTest::newRow("query") << "/?token=s3cret" << QByteArray() << 200;
        // A wrong token on a run path gives 401 and not 404, so the token is checked before the
        // run is looked up.
        QTest::newRow("wrong query") << "/run?id=x&token=nope" << QByteArray() << 401;
        QTest::newRow("missing run") << "/run?id=x&token=s3cret" << QByteArray() << 404;
    }

    void tokenRequired()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, bearer);
        QFETCH(int, status);
        const Fetched page = fetch(m_lockedUrl.resolved(QUrl(path)), bearer);
        QCOMPARE(page.status, status);
        // The yield table appears only on success, so neither the error pages nor the 404 page
        // leak the shop's figures.
        QCOMPARE(page.body.contains("id=\"yield\""), status == 200);
    }

    // A token given once in the address is kept in a cookie, so the page's own links work.
    void tokenKeptForLinks()
    {
        // Starts with a fresh jar; the token in the query is accepted, and the server is expected
        // to set a cookie.
        QCOMPARE(fetch(m_lockedUrl.resolved(QUrl("/?token=s3cret"))).status, 200);
        // With the same jar and no token at all, the cookie alone must authorise the page's link.
        QCOMPARE(fetch(m_lockedUrl.resolved(QUrl("/failed?command=1001")), {}, true).status, 200);
        // A fresh jar without the cookie is refused, which shows that the cookie carried the
        // access in the line before.
        QCOMPARE(fetch(m_lockedUrl.resolved(QUrl("/failed?command=1001"))).status, 401);
    }

    // With a certificate and key the pages come over TLS, and plain HTTP gets no page.
    void servesOverTls()
    {
        QTemporaryDir keys;
        QProcess openssl;
        // Makes a self-signed certificate for localhost, valid one day, with an unencrypted key
        // (-nodes). openssl must be on PATH, or the wait below fails.
        openssl.start("openssl",
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=localhost",
                       "-keyout", keys.filePath("key.pem"), "-out", keys.filePath("cert.pem")});
        QVERIFY(openssl.waitForFinished(30000));
        QCOMPARE(openssl.exitCode(), 0);
        QProcess server;
        const QUrl url =
            startDashboard(server, {"serve", "--listen", "127.0.0.1:0", "--cert", keys.filePath("cert.pem"), "--key",
                                    keys.filePath("key.pem"), "--folder", m_folder.path()});
        // Given a certificate and key, startDashboard reports an https address.
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        // Accepted despite the self-signed certificate, because fetch ignores SSL errors.
        const Fetched page = fetch(url.resolved(QUrl("/run?id=" + m_hostileRunId)));
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains("&lt;script&gt;"));
        QUrl plain = url;
        plain.setScheme("http");
        // Plain HTTP sent to the TLS port gets no HTTP response, so the status stays 0.
        QCOMPARE(fetch(plain.resolved(QUrl("/"))).status, 0);
        server.terminate();
        QVERIFY(server.waitForFinished(5000));
    }

    // The read-only role of docs/dashboard.md on a real PostgreSQL server: the pages are shown, a write is refused.
    void readsThroughReadOnlyRole()
    {
        HistoryDatabases databases;
        QString why;
        // Without a PostgreSQL server the test is skipped and does not fail, with the reason
        // reported.
        if (!databases.startPostgres(&why))
            QSKIP(qPrintable(why));
        const HistoryConnection owner = databases.fresh(HistoryEngine::PostgreSQL);
        {
            // The store sits in its own scope so that its connection is closed before the grants
            // are made.
            HistoryStore store(owner);
            for (const RunRecord &run : smallShop())
                QCOMPARE(store.record(run), HistoryStore::Write::Stored);
        }
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase("QPSQL", "grants");
            admin.setConnectOptions(owner.conninfo);
            QVERIFY(admin.open());
            // Takes the text after "dbname=" up to the next space; "host=h dbname=db1
            // user=postgres" gives "db1".
            const QString database = owner.conninfo.section("dbname=", 1).section(' ', 0, 0);
            for (const QString &statement :
                 {QStringLiteral("CREATE ROLE veko_dashboard LOGIN"),
                  QStringLiteral("GRANT CONNECT ON DATABASE %1 TO veko_dashboard").arg(database),
                  QStringLiteral("GRANT USAGE ON SCHEMA public TO veko_dashboard"),
                  QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO veko_dashboard"),
                  QStringLiteral("ALTER ROLE veko_dashboard SET default_transaction_read_only = on")}) {
                QSqlQuery query(admin);
                QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
            }
        }
        // Called after the scope, because removeDatabase needs every QSqlDatabase copy of "grants"
        // to be gone first.
        QSqlDatabase::removeDatabase("grants");
        HistoryConnection reader = owner;
        // Turns the connection into the read-only role's; this relies on the owner's conninfo
        // containing "user=postgres".
        reader.conninfo.replace("user=postgres", "user=veko_dashboard");
        qsizetype weeks = 0;
        {
            HistoryStore store(reader);
            const auto yield = shopYield(store, {});
            QVERIFY2(yield, qPrintable(store.lastError()));
            weeks = yield->weeks.size();
            // Under default_transaction_read_only the insert is refused, so the write reports
            // Failed.
            QCOMPARE(store.record(seededRun("A", "M", "S1", "2026-03-04", true, RunOutcome::Passed, "1001+")),
                     HistoryStore::Write::Failed);
        }
        QTemporaryDir folder;
        QFile conf(folder.filePath("history.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("connection=" + reader.conninfo.toUtf8() + "\n");
        conf.close();
        // The file carries a connection string, so it is made readable and writable by its owner
        // only.
        conf.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QProcess server;
        const QUrl url = startDashboard(server, {"serve", "--listen", "127.0.0.1:0", "--folder", folder.path()});
        QVERIFY(url.isValid());
        const Fetched page = fetch(url.resolved(QUrl("/")));
        QVERIFY2(page.status == 200, page.body.constData());
        // The page shows one row per week of shopYield plus one more row.
        QCOMPARE(tableRows(page.body, "yield").size(), weeks + 1);
        server.terminate();
        QVERIFY(server.waitForFinished(5000));
    }

    void otherAddressNeedsAToken()
    {
        QProcess server;
        // Listening on every address without a token must be refused before the server starts
        // serving, so the process is expected to exit by itself.
        server.start(Bin, {"serve", "--listen", "0.0.0.0:0", "--folder", m_folder.path()});
        QVERIFY(server.waitForFinished(20000));
        // Exit status 2, the same status wrongUse in the CLI tests gets for invalid arguments.
        QCOMPARE(server.exitCode(), 2);
        QVERIFY(server.readAllStandardError().contains("--token"));
    }
};

// The GUI-less main still runs an event loop, which the network fetches need.
QTEST_GUILESS_MAIN(TestDashboardServer)
#include "tst_dashboardserver.moc"

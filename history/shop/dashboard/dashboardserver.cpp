/*
 * Serves the dashboard over HTTP, or HTTPS after useTls, with QHttpServer. Every route but the
 * icon goes through one wrapper. The wrapper checks the access token, taken from the Authorization
 * header, the token query item or a cookie, before building the page from the shared HistoryStore.
 * It sets a cookie when the token came in the address. The shop page under a filter is kept in a
 * DashboardCache under its canonical link: a page within its lifetime is served as kept, and an
 * older one is served while a single background worker recomputes it with a store of its own. A
 * page not kept at all is computed within the request. Kept pages live at least the configured
 * lifetime, and longer when they were slow to compute.
 */
#include "dashboardserver.h"

#include "dashboardcache.h"
#include "dashboardfilter.h"
#include "dashboardhtml.h"
#include "dashboardpages.h"
#include "history/store/historystore.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QNetworkCookie>
#include <QSslCertificate>
#include <QSslKey>

#include <algorithm>

namespace {
const QByteArray CookieName = "veko5000_token";
const QByteArray HtmlType = "text/html; charset=utf-8";

// SHA-256 turns tokens of any length into 32 bytes, so tokensEqual always compares two values of
// equal length.
QByteArray digest(const QByteArray &token)
{
    return QCryptographicHash::hash(token, QCryptographicHash::Sha256);
}

// A page of a long period that takes seconds to compute is kept ten times as long, so the database is not kept
// computing it most of the time. At most this many filters' pages are kept.
constexpr int FigurePageLifetimeFactor = 10;
constexpr int FigurePagesKept = 64;

// Every response built here carries these headers, refusals and error pages included.
QHttpServerResponse html(const QByteArray &page,
                         QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok)
{
    QHttpServerResponse response(HtmlType, page, status);
    // Nothing on these pages needs to run a script or load from elsewhere.
    response.setHeader("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'");
    response.setHeader("X-Content-Type-Options", "nosniff");
    return response;
}

QHttpServerResponse failure(const QString &text, QHttpServerResponse::StatusCode status)
{
    // The message is escaped, so error text that quotes the request, such as an unreadable day,
    // appears as text.
    return html(htmlPage(QStringLiteral("Not shown"), QStringLiteral("<p>%1</p>\n").arg(htmlEscaped(text))).toUtf8(),
                status);
}
// The shop page under a filter; nullopt when the database cannot answer (store.lastError() says why).
std::optional<QByteArray> shopPage(HistoryStore &store, const HistoryFilter &filter)
{
    // Each query runs only when the one before it succeeded. The first nullopt makes the whole
    // page nullopt and leaves its reason in the store.
    const auto yield = shopYield(store, filter);
    const auto pareto = yield ? failurePareto(store, filter) : std::nullopt;
    const auto benches = pareto ? benchComparison(store, filter) : std::nullopt;
    if (!benches)
        return std::nullopt;
    return shopPageHtml(*yield, *pareto, *benches, dashboardFilterItems(filter)).toUtf8();
}
} // namespace

bool tokensEqual(const QByteArray &given, const QByteArray &expected)
{
    // Digests of equal length hide the lengths; the loop looks at every byte whatever it finds.
    const QByteArray a = digest(given);
    // Both digests are 32 bytes, so indexing b by a's size stays in range.
    const QByteArray b = digest(expected);
    unsigned char difference = 0;
    for (int i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

// Registers every route. The store created here serves requests in the server's thread; background
// refreshes open their own store from the copied connection.
DashboardServer::DashboardServer(const HistoryConnection &connection, const QByteArray &token, qint64 figureLifetimeMs)
    : m_connection(connection), m_figureLifetimeMs(figureLifetimeMs), m_server(std::make_unique<QHttpServer>()),
      m_store(std::make_unique<HistoryStore>(connection)),
      m_figurePages(std::make_unique<DashboardCache>(FigurePagesKept)), m_token(token)
{
    // One page computed at a time beside the server: the database is shared with the benches.
    m_refresher.setMaxThreadCount(1);
    using Request = const QHttpServerRequest &;
    using Status = QHttpServerResponse::StatusCode;
    // Every page passes here: the token first, then the database.
    const auto page = [this](Request request, const std::function<QHttpServerResponse(HistoryStore &)> &build) {
        // A refused request never reaches the database; the 401 names Bearer as the scheme.
        if (!authorised(request)) {
            QHttpServerResponse refused =
                failure(QStringLiteral("A valid access token is needed."), Status::Unauthorized);
            refused.setHeader("WWW-Authenticate", "Bearer");
            return refused;
        }
        // The page is built first, and the cookie is added to whatever it returns, error pages
        // included.
        QHttpServerResponse response = build(*m_store);
        const QString token = request.query().queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
        // The cookie is set only when a token is required and one came in the address. Later links
        // without the token then pass through the cookie. HttpOnly and SameSite Strict keep it
        // from scripts and from requests made by other sites.
        if (!m_token.isEmpty() && !token.isEmpty()) {
            QNetworkCookie cookie(CookieName, token.toUtf8());
            cookie.setHttpOnly(true);
            cookie.setSameSitePolicy(QNetworkCookie::SameSite::Strict);
            cookie.setPath(QStringLiteral("/"));
            response.setHeader("Set-Cookie", cookie.toRawForm());
        }
        return response;
    };
    const auto databaseFailure = [](HistoryStore &store) {
        return failure(QStringLiteral("The history cannot be read: %1").arg(store.lastError()),
                       Status::ServiceUnavailable);
    };

    // The cache key is the canonical link of the parsed filter, so the same filter in another item
    // order shares one entry, e.g. "?agency=A&model=M" and "?model=M&agency=A" both give
    // "/?model=M&agency=A".
    m_server->route(QStringLiteral("/"), [this, page, databaseFailure](Request request) {
        return page(request, [&](HistoryStore &store) {
            QString error;
            const std::optional<HistoryFilter> filter = dashboardFilter(request.query(), &error);
            if (!filter)
                return failure(error, Status::BadRequest);
            const QString key = dashboardLink(QStringLiteral("/"), dashboardFilterItems(*filter));
            if (const std::optional<QByteArray> kept = m_figurePages->find(key))
                return html(*kept);
            // A page past its lifetime is served at once while a refresh runs beside, so a slow
            // page never keeps a reader waiting after its first computation.
            if (const std::optional<QByteArray> older = m_figurePages->findAny(key)) {
                refreshBeside(key, *filter);
                return html(*older);
            }
            // A page not kept at all is computed in the request and timed, so keep can lengthen
            // its lifetime.
            QElapsedTimer computing;
            computing.start();
            const std::optional<QByteArray> shown = shopPage(store, *filter);
            if (!shown)
                return databaseFailure(store);
            keep(key, *shown, computing.elapsed());
            return html(*shown);
        });
    });
    // Browsers ask for an icon; there is none, and saying so without a 404 keeps their consoles clean.
    m_server->route(QStringLiteral("/favicon.ico"), [] { return QHttpServerResponse(Status::NoContent); });
    // Only the model and the serial number are read here; days and the other filter items have no
    // effect on this page.
    m_server->route(QStringLiteral("/unit"), [page, databaseFailure](Request request) {
        return page(request, [&](HistoryStore &store) {
            const QUrlQuery query = request.query();
            HistoryFilter filter;
            filter.model = query.queryItemValue(QStringLiteral("model"), QUrl::FullyDecoded);
            const QString serial = query.queryItemValue(QStringLiteral("serial"), QUrl::FullyDecoded);
            filter.serialPrefix = serial;
            auto runs = store.search(filter);
            if (!runs)
                return databaseFailure(store);
            // The search matches a prefix; a unit is its whole serial number.
            runs->removeIf([&serial](const RunSummary &run) {
                // Case is ignored, so "ab1" and "AB1" list as one unit.
                return run.serialNumber.compare(serial, Qt::CaseInsensitive) != 0;
            });
            // Model and serial go in one arg call; htmlPage escapes the title.
            return html(runListPageHtml(QStringLiteral("Unit %1 %2").arg(filter.model, serial), *runs).toUtf8());
        });
    });
    m_server->route(QStringLiteral("/failed"), [page, databaseFailure](Request request) {
        return page(request, [&](HistoryStore &store) {
            bool ok = false;
            // Without a command that reads as an integer, such as a missing or non-numeric one,
            // the answer is 400.
            const int command = request.query().queryItemValue(QStringLiteral("command")).toInt(&ok);
            if (!ok)
                return failure(QStringLiteral("No check given."), Status::BadRequest);
            QString error;
            std::optional<HistoryFilter> filter = dashboardFilter(request.query(), &error);
            if (!filter)
                return failure(error, Status::BadRequest);
            // The check narrows the same filter the linking page had, so the list stays within
            // that page's days, model and bench.
            filter->failedCheck = command;
            const auto runs = store.search(*filter);
            if (!runs)
                return databaseFailure(store);
            return html(runListPageHtml(QStringLiteral("Runs in which check %1 failed").arg(command), *runs).toUtf8());
        });
    });
    m_server->route(QStringLiteral("/run"), [page, databaseFailure](Request request) {
        return page(request, [&](HistoryStore &store) {
            const QString id = request.query().queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
            const auto record = store.load(id);
            // The store tells a missing run from a failing database only by its error text.
            if (!record && store.lastError() == QStringLiteral("No run ") + id)
                return failure(QStringLiteral("No such run."), Status::NotFound);
            // Any other failure to load is taken as the database failing.
            if (!record)
                return databaseFailure(store);
            return html(runPageHtml(*record).toUtf8());
        });
    });
}

// Waits for a refresh still computing, since its task holds this object and the server.
DashboardServer::~DashboardServer()
{
    m_refresher.waitForDone();
}

void DashboardServer::keep(const QString &key, const QByteArray &page, qint64 computedMs)
{
    // The lifetime is the configured one or ten times the computation, whichever is longer, e.g.
    // 30000 ms configured and a 5000 ms computation keep the page 50000 ms.
    m_figurePages->insert(key, page, std::max(m_figureLifetimeMs, computedMs * FigurePageLifetimeFactor));
}

void DashboardServer::refreshBeside(const QString &key, const HistoryFilter &filter)
{
    // One refresh per key at a time; requests arriving meanwhile get the older page and start
    // nothing more.
    if (m_refreshing.contains(key))
        return;
    m_refreshing.insert(key);
    QHttpServer *server = m_server.get();
    // The task runs on the pool's thread, so it takes copies of key, filter and connection and
    // never touches m_store.
    m_refresher.start([this, server, key, filter, connection = m_connection] {
        QElapsedTimer computing;
        computing.start();
        std::optional<QByteArray> page;
        {
            // The store lives only inside this block, so it is closed before the result travels
            // back.
            HistoryStore store(connection);
            page = shopPage(store, filter);
        }
        const qint64 computedMs = computing.elapsed();
        // Back in the server's thread, which owns the kept pages; the older page stays when this one failed.
        QMetaObject::invokeMethod(server, [this, key, page, computedMs] {
            // The key is released whether or not the page was computed, so a later request can try
            // again.
            m_refreshing.remove(key);
            if (page)
                keep(key, *page, computedMs);
        });
    });
}

bool DashboardServer::useTls(const QString &certificateFile, const QString &keyFile, QString *error)
{
    QFile certificateIn(certificateFile);
    QFile keyIn(keyFile);
    // The error names the file that failed to open: the certificate when it did not open, else the
    // key.
    if (!certificateIn.open(QIODevice::ReadOnly) || !keyIn.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(certificateIn.isOpen() ? keyFile : certificateFile);
        return false;
    }
    const QSslCertificate certificate(&certificateIn, QSsl::Pem);
    // The key is read as RSA first, then again from the start of the file as EC.
    QSslKey key(&keyIn, QSsl::Rsa, QSsl::Pem);
    if (key.isNull()) {
        keyIn.seek(0);
        key = QSslKey(&keyIn, QSsl::Ec, QSsl::Pem);
    }
    if (certificate.isNull() || key.isNull()) {
        *error = QStringLiteral("not a PEM certificate and key: %1, %2").arg(certificateFile, keyFile);
        return false;
    }
    m_server->sslSetup(certificate, key);
    return true;
}

quint16 DashboardServer::listen(const QHostAddress &address, quint16 port)
{
    // Returns the port listened on, or 0 when listening fails; port 0 lets the system choose one.
    return m_server->listen(address, port);
}

bool DashboardServer::authorised(const QHttpServerRequest &request) const
{
    // With no token configured, every request is let through.
    if (m_token.isEmpty())
        return true;
    QList<QByteArray> offered;
    const QByteArray authorization = request.value("Authorization");
    // "Bearer " is seven characters, hence mid(7).
    if (authorization.startsWith("Bearer "))
        offered << authorization.mid(7).trimmed();
    const QString queried = request.query().queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    if (!queried.isEmpty())
        offered << queried.toUtf8();
    for (const QByteArray &pair : request.value("Cookie").split(';')) {
        const QByteArray trimmed = pair.trimmed();
        if (trimmed.startsWith(CookieName + '='))
            offered << trimmed.mid(CookieName.size() + 1);
    }
    bool accepted = false;
    // Every offered token is compared, with no early stop, and any single match admits the
    // request.
    for (const QByteArray &token : offered)
        accepted |= tokensEqual(token, m_token);
    return accepted;
}

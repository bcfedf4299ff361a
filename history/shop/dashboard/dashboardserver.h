#pragma once

#include "history/store/historyconnection.h"

#include <QByteArray>
#include <QHostAddress>
#include <QSet>
#include <QThreadPool>

#include <memory>

class DashboardCache;
struct HistoryFilter;
class QHttpServer;
class HistoryStore;

// The dashboard's read-only pages over HTTP(S): "/" the shop, "/unit?model=&serial=" a unit's runs,
// "/failed?command=" the runs in which a check failed, "/run?id=" a run; "/" and "/failed" under the filter
// of dashboardfilter.h. A page of figures is kept for ten seconds (figureLifetimeMs), or ten times what it took to
// compute; past that it is still shown while a thread beside the server computes it anew, so only a filter's first
// page keeps the server (one thread) waiting on the database. With a token,
// every request must carry it: an "Authorization: Bearer" header, a "token" query value (answered with a cookie, so the
// page's links work) or that cookie.
class DashboardServer
{
public:
    static constexpr qint64 FigureLifetimeMs = 10000;

    explicit DashboardServer(const HistoryConnection &connection, const QByteArray &token = {},
                             qint64 figureLifetimeMs = FigureLifetimeMs);
    ~DashboardServer();
    DashboardServer(const DashboardServer &) = delete;
    DashboardServer &operator=(const DashboardServer &) = delete;

    // TLS from PEM files; false with the reason in error when they cannot be read.
    bool useTls(const QString &certificateFile, const QString &keyFile, QString *error);
    // The port listened on (the one given, or a free one for 0), 0 when it cannot listen.
    quint16 listen(const QHostAddress &address, quint16 port);

private:
    bool authorised(const class QHttpServerRequest &request) const;
    // The shop page of a filter computed again on a connection of its own, beside the server; kept when done.
    void refreshBeside(const QString &key, const HistoryFilter &filter);
    void keep(const QString &key, const QByteArray &page, qint64 computedMs);

    HistoryConnection m_connection;
    qint64 m_figureLifetimeMs;
    QSet<QString> m_refreshing;
    QThreadPool m_refresher;

    std::unique_ptr<QHttpServer> m_server;
    std::unique_ptr<HistoryStore> m_store;
    std::unique_ptr<DashboardCache> m_figurePages;
    QByteArray m_token;
};

// Equal without a time that depends on where they differ or on their lengths.
bool tokensEqual(const QByteArray &given, const QByteArray &expected);

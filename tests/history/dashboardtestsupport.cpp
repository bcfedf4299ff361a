/*
 * Implements the dashboard test helpers: seeding an SQLite history with the small shop plus one
 * run of the hostile serial, starting the history server and reading the address it announces, and
 * matching a rendered cell against a JSON figure within the display's rounding.
 */
#include "dashboardtestsupport.h"

#include "history/store/historystore.h"
#include "historytestsupport.h"

#include <cmath>

QString seedDashboardHistory(const QString &folder)
{
    HistoryConnection connection;
    connection.sqliteFile = folder + QStringLiteral("/history.sqlite");
    HistoryStore store(connection);
    QList<RunRecord> runs = smallShop();
    // The hostile run goes last, so its id is runs.last().runId.
    runs << seededRun("A", "2018CMU", HostileSerial, "2026-03-04", true, RunOutcome::Failed, "1001- 1002+");
    for (const RunRecord &run : runs) {
        // A run that is not stored stops the whole test binary, since later figures would be
        // wrong.
        if (store.record(run) != HistoryStore::Write::Stored)
            qFatal("not stored: %s", qPrintable(store.lastError()));
    }
    return runs.last().runId;
}

QUrl startDashboard(QProcess &server, const QStringList &arguments)
{
    server.start(qEnvironmentVariable("VEKO_BIN_DIR") + QStringLiteral("/veko5000-history"), arguments);
    if (!server.waitForReadyRead(20000))
        return {};
    const QString line = QString::fromUtf8(server.readLine()).trimmed();
    // "listening on " is 13 characters, so mid(13) leaves just the address; any other first line
    // gives an invalid QUrl.
    return line.startsWith(QLatin1String("listening on ")) ? QUrl(line.mid(13)) : QUrl();
}

bool cellShows(const QString &cell, const QJsonValue &value)
{
    if (value.isBool())
        return (cell == QLatin1String("*")) == value.toBool();
    if (value.isString())
        return cell == value.toString();
    const double expected = value.toDouble();
    // "12.3%" reads as 0.123; the 0.0005 allowance is half of the last shown tenth of a percent.
    if (cell.endsWith(QLatin1Char('%')))
        return std::abs(cell.chopped(1).toDouble() / 100 - expected) <= 0.0005 + 1e-12;
    // A relative allowance of 5e-4 covers rounding to four significant digits; the 1e-12 lets an
    // expected 0 match.
    return std::abs(cell.toDouble() - expected) <= std::abs(expected) * 5e-4 + 1e-12;
}

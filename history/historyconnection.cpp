/*
 * Decides where the history lives. Without history.conf it is a SQLite file in the folder; with
 * the file, its lines become a PostgreSQL connection string. A conf file that cannot be read or
 * parsed leaves the engine set to PostgreSQL with the error filled in, and never falls back to
 * SQLite. description gives the text to show for a connection, with any password masked.
 */
#include "historyconnection.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace {
// A bench waits at most this long for a server that does not answer before it spools the record.
const QString DefaultConnectTimeout = QStringLiteral("connect_timeout=3");
} // namespace

QString HistoryConnection::description() const
{
    if (!error.isEmpty())
        return QStringLiteral("history.conf: ") + error;
    if (engine == HistoryEngine::SQLite)
        return sqliteFile;
    // Whatever a password the string holds stays out of screens and logs.
    QString shown = conninfo;
    // The value may be quoted or bare; for example, "host=db password = 'a b'" is shown as
    // "host=db password=***".
    shown.replace(QRegularExpression(QStringLiteral("password\\s*=\\s*('[^']*'|\\S+)")),
                  QStringLiteral("password=***"));
    return QStringLiteral("PostgreSQL ") + shown;
}

HistoryConnection parseHistoryConf(const QString &text)
{
    HistoryConnection connection;
    // The engine is set first, so that a bad conf file still reports PostgreSQL along with its
    // error.
    connection.engine = HistoryEngine::PostgreSQL;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const int equals = line.indexOf(QLatin1Char('='));
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (equals < 0 || value.isEmpty()) {
            connection.error = QStringLiteral("line %1 is not key=value").arg(i + 1);
            return connection;
        }
        // A later connection= or service= line replaces an earlier one.
        if (key == QLatin1String("connection")) {
            connection.conninfo = value;
        } else if (key == QLatin1String("service")) {
            connection.conninfo = QStringLiteral("service=") + value;
        } else {
            connection.error = QStringLiteral("line %1: unknown key \"%2\"").arg(i + 1).arg(key);
            return connection;
        }
    }
    if (connection.conninfo.isEmpty()) {
        connection.error = QStringLiteral("neither connection= nor service= is given");
        return connection;
    }
    // The default timeout is appended only when the text does not mention connect_timeout
    // anywhere.
    if (!connection.conninfo.contains(QLatin1String("connect_timeout")))
        connection.conninfo += QLatin1Char(' ') + DefaultConnectTimeout;
    return connection;
}

HistoryConnection historyConnection(const QString &programFolder)
{
    // programFolder must end with a separator, because the file name is appended to it directly.
    QFile conf(programFolder + QStringLiteral("history.conf"));
    if (!conf.exists()) {
        HistoryConnection connection;
        connection.sqliteFile = programFolder + QStringLiteral("history.sqlite");
        return connection;
    }
    // A conf file that exists but cannot be opened is an error, not a reason to fall back to
    // SQLite.
    if (!conf.open(QIODevice::ReadOnly)) {
        HistoryConnection connection;
        connection.engine = HistoryEngine::PostgreSQL;
        connection.error = conf.errorString();
        return connection;
    }
    return parseHistoryConf(QString::fromUtf8(conf.readAll()));
}

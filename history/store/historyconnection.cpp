/*
 * Works out where the history lives: history.conf in the program folder names a PostgreSQL
 * connection string, or only a bench, which means SQLite; with no file at all, history.sqlite is
 * used. A connection string is read in its key=value form or its URI form. Every password found
 * there goes into a process-wide list, and historyLogText masks those passwords in any later text,
 * not only in text marked password=. Masking therefore covers a password only once
 * connectionParameters has seen it, which parseHistoryConf does for each readable history.conf.
 */
#include "historyconnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <QSysInfo>

#include <algorithm>

namespace {
// A bench waits at most this long for a server that does not answer before it spools the record.
const QString DefaultConnectTimeout = QStringLiteral("connect_timeout=3");

// Cut where a log entry or a tooltip has said enough: a 10 MB key must not make a 10 MB entry.
constexpr int MaxLogTextLength = 400;

// Shared by every thread that parses strings or writes logs. The list only grows and holds each
// password once.
QMutex passwordsMutex;
QStringList passwords;

// An empty password is skipped, since replacing an empty string would mask nothing useful.
void rememberPassword(const QString &password)
{
    const QMutexLocker lock(&passwordsMutex);
    if (!password.isEmpty() && !passwords.contains(password))
        passwords << password;
}

// Returns a copy, so the caller loops over it without holding the lock.
QStringList knownPasswords()
{
    const QMutexLocker lock(&passwordsMutex);
    return passwords;
}

// Decodes %XX escapes as UTF-8 bytes: "p%40ss" gives "p@ss", "%C3%A9" gives é. On a bad escape it
// sets *ok to false and returns empty. It never sets *ok to true, so one failure stays failed
// across the several calls uriParameters makes.
QString percentDecoded(const QString &text, bool *ok)
{
    if (!text.contains(QLatin1Char('%')))
        return text;
    const QByteArray bytes = text.toUtf8();
    QByteArray decoded;
    for (int i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) != '%') {
            decoded += bytes.at(i);
            continue;
        }
        bool hex = false;
        const int value = bytes.mid(i + 1, 2).toInt(&hex, 16);
        // The length check catches an escape cut short at the end: in "a%4", mid() gives "4",
        // which parses as hex, but i + 2 = 3 reaches the size 3.
        if (!hex || i + 2 >= bytes.size()) {
            *ok = false;
            return QString();
        }
        decoded += char(value);
        i += 2;
    }
    return QString::fromUtf8(decoded);
}

// postgresql://[user[:password]@][host][:port][,...][/dbname][?key=value&...]
std::optional<QList<ConnectionParameter>> uriParameters(const QString &uri, int prefix, QString *error)
{
    QList<ConnectionParameter> parameters;
    bool ok = true;
    QString rest = uri.mid(prefix);
    QString query;
    if (const int mark = int(rest.indexOf(QLatin1Char('?'))); mark >= 0) {
        query = rest.mid(mark + 1);
        rest.truncate(mark);
    }
    QString path;
    if (const int slash = int(rest.indexOf(QLatin1Char('/'))); slash >= 0) {
        path = rest.mid(slash + 1);
        rest.truncate(slash);
    }
    // An empty user is left out, but a password follows any colon, even an empty one.
    if (const int at = int(rest.indexOf(QLatin1Char('@'))); at >= 0) {
        const QString userSpec = rest.left(at);
        rest = rest.mid(at + 1);
        const int colon = int(userSpec.indexOf(QLatin1Char(':')));
        const QString user = percentDecoded(colon < 0 ? userSpec : userSpec.left(colon), &ok);
        if (!user.isEmpty())
            parameters << ConnectionParameter{QStringLiteral("user"), user};
        if (colon >= 0)
            parameters << ConnectionParameter{QStringLiteral("password"), percentDecoded(userSpec.mid(colon + 1), &ok)};
    }
    QStringList hosts;
    QStringList ports;
    for (const QString &hostSpec : rest.split(QLatin1Char(','))) {
        QString host = hostSpec;
        QString port;
        // A bracketed IPv6 address: "[::1]:5433" gives host "::1" and port "5433".
        if (host.startsWith(QLatin1Char('['))) {
            const int close = int(host.indexOf(QLatin1Char(']')));
            if (close < 0) {
                *error = QStringLiteral("the URI's host has [ without ]");
                return std::nullopt;
            }
            port = host.mid(close + 1);
            host = host.mid(1, close - 1);
            if (!port.isEmpty() && !port.startsWith(QLatin1Char(':'))) {
                *error = QStringLiteral("the URI's host is followed by neither : nor ,");
                return std::nullopt;
            }
            port = port.mid(1);
        } else if (const int colon = int(host.indexOf(QLatin1Char(':'))); colon >= 0) {
            port = host.mid(colon + 1);
            host.truncate(colon);
        }
        hosts << percentDecoded(host, &ok);
        ports << percentDecoded(port, &ok);
    }
    // Each list is added only when some entry is non-empty. Empty entries keep their place so that
    // ports line up with hosts.
    if (hosts.join(QString()).size() > 0)
        parameters << ConnectionParameter{QStringLiteral("host"), hosts.join(QLatin1Char(','))};
    if (ports.join(QString()).size() > 0)
        parameters << ConnectionParameter{QStringLiteral("port"), ports.join(QLatin1Char(','))};
    if (!path.isEmpty())
        parameters << ConnectionParameter{QStringLiteral("dbname"), percentDecoded(path, &ok)};
    // Empty pairs such as "a=1&&b=2" are skipped; a pair with no key before = is an error.
    for (const QString &pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const int equals = int(pair.indexOf(QLatin1Char('=')));
        if (equals <= 0) {
            *error = QStringLiteral("a parameter of the URI is not key=value");
            return std::nullopt;
        }
        parameters << ConnectionParameter{percentDecoded(pair.left(equals), &ok),
                                          percentDecoded(pair.mid(equals + 1), &ok)};
    }
    // Checked last, after every part has been decoded, so the message never quotes the bad text.
    if (!ok) {
        *error = QStringLiteral("the URI holds a % not followed by two hexadecimal digits");
        return std::nullopt;
    }
    return parameters;
}

// key=value key='quoted value' ..., a backslash taking the next character as it is.
std::optional<QList<ConnectionParameter>> keywordParameters(const QString &text, QString *error)
{
    // words counts pairs only for the error message, which names a place rather than text that may
    // be a password.
    QList<ConnectionParameter> parameters;
    int i = 0;
    int words = 0;
    const int n = int(text.size());
    const auto skipSpace = [&] {
        while (i < n && text.at(i).isSpace())
            ++i;
    };
    for (;;) {
        skipSpace();
        if (i >= n)
            return parameters;
        ConnectionParameter parameter;
        ++words;
        // Spaces are allowed around =, so "host = db" reads as host=db.
        while (i < n && text.at(i) != QLatin1Char('=') && !text.at(i).isSpace())
            parameter.key += text.at(i++);
        skipSpace();
        if (i >= n || text.at(i) != QLatin1Char('=')) {
            // By its place, not its text: a stray word is often the rest of a password with a space in it.
            *error = QStringLiteral("word %1 of the connection string is not key=value").arg(words);
            return std::nullopt;
        }
        ++i;
        skipSpace();
        const bool quoted = i < n && text.at(i) == QLatin1Char('\'');
        if (quoted)
            ++i;
        // An unquoted value is closed by whitespace or by the end of the text; a quoted one needs
        // its closing quote.
        bool closed = !quoted;
        while (i < n) {
            const QChar c = text.at(i);
            if (quoted ? c == QLatin1Char('\'') : c.isSpace()) {
                closed = true;
                ++i;
                break;
            }
            if (c == QLatin1Char('\\') && i + 1 < n)
                ++i;
            parameter.value += text.at(i++);
        }
        // Only the key, cut to 40 characters, goes into the message, never the value.
        if (!closed) {
            *error = QStringLiteral("a quoted value of \"%1\" has no closing quote").arg(parameter.key.left(40));
            return std::nullopt;
        }
        parameters << parameter;
    }
}
} // namespace

// The text is trimmed before the form is chosen. As a side effect, every password the string holds
// is remembered for historyLogText.
std::optional<QList<ConnectionParameter>> connectionParameters(const QString &conninfo, QString *error)
{
    std::optional<QList<ConnectionParameter>> parameters;
    const QString text = conninfo.trimmed();
    int prefix = 0;
    for (const QString &uri : {QStringLiteral("postgresql://"), QStringLiteral("postgres://")}) {
        if (text.startsWith(uri))
            prefix = int(uri.size());
    }
    parameters = prefix > 0 ? uriParameters(text, prefix, error) : keywordParameters(text, error);
    if (parameters) {
        for (const ConnectionParameter &parameter : *parameters) {
            if (parameter.key == QLatin1String("password"))
                rememberPassword(parameter.value);
        }
    }
    return parameters;
}

QString historyLogText(const QString &text)
{
    // Only the first few hundred characters are shown; the rest is not even searched for passwords.
    QString shown = text.left(64 * 1024);
    // The password of a URI's user:password@, of a URI's ?password= and of a key=value password=, quoted or not.
    static const QRegularExpression uriPassword(QStringLiteral("(postgres(?:ql)?://[^:@/\\s]*):[^@\\s]*@"));
    // A query password ends at &, whitespace or #.
    static const QRegularExpression queryPassword(QStringLiteral("([?&]password=)[^&\\s#]*"));
    // A key=value password counts only at the start or after whitespace or ;. Its value is a
    // quoted run with backslash escapes, even without a closing quote, or else a run of non-space
    // characters.
    static const QRegularExpression keyPassword(
        QStringLiteral("(^|[\\s;])(password\\s*=\\s*)('(?:[^'\\\\]|\\\\.)*'?|\\S+)"));
    shown.replace(uriPassword, QStringLiteral("\\1:***@"));
    shown.replace(queryPassword, QStringLiteral("\\1***"));
    shown.replace(keyPassword, QStringLiteral("\\1\\2***"));
    // Runs after the patterns, so a remembered password is also masked where it appears bare, such
    // as inside a server's message.
    for (const QString &secret : knownPasswords()) {
        if (!secret.isEmpty())
            shown.replace(secret, QStringLiteral("***"));
    }
    // The 800-character cut keeps the later work bounded; after simplified(), the text is cut
    // again to 400 characters plus "...".
    shown.truncate(MaxLogTextLength * 2);
    for (QChar &c : shown) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    }
    shown = shown.simplified();
    if (shown.size() > MaxLogTextLength)
        shown = shown.left(MaxLogTextLength) + QStringLiteral("...");
    return shown;
}

// A history.conf error is shown first, so a broken configuration never shows as a database. A
// SQLite history is shown as its file path.
QString HistoryConnection::description() const
{
    if (!error.isEmpty())
        return QStringLiteral("history.conf: ") + error;
    if (engine == HistoryEngine::SQLite)
        return sqliteFile;
    // Whatever a password the string holds stays out of screens and logs.
    return QStringLiteral("PostgreSQL ") + historyLogText(conninfo);
}

// Starts as PostgreSQL and stops at the first bad line, giving its number counted from 1. A
// repeated key overwrites the earlier one, and connection= and service= overwrite each other, so
// the last one wins.
HistoryConnection parseHistoryConf(const QString &text)
{
    HistoryConnection connection;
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
        if (key == QLatin1String("connection")) {
            connection.conninfo = value;
        } else if (key == QLatin1String("service")) {
            connection.conninfo = QStringLiteral("service=") + value;
        } else if (key == QLatin1String("bench")) {
            connection.bench = value;
        } else {
            connection.error = QStringLiteral("line %1: unknown key \"%2\"").arg(i + 1).arg(key);
            return connection;
        }
    }
    // A file that names only a bench keeps the history in SQLite.
    if (connection.conninfo.isEmpty() && !connection.bench.isEmpty()) {
        connection.engine = HistoryEngine::SQLite;
        return connection;
    }
    if (connection.conninfo.isEmpty()) {
        connection.error = QStringLiteral("neither connection= nor service= is given");
        return connection;
    }
    QString error;
    const auto parameters = connectionParameters(connection.conninfo, &error);
    if (!parameters) {
        connection.error = error;
        return connection;
    }
    // A connect_timeout the user gave is kept as it is.
    const bool timeoutGiven = std::any_of(parameters->begin(), parameters->end(), [](const ConnectionParameter &p) {
        return p.key == QLatin1String("connect_timeout");
    });
    // The bench's bound on a server that does not answer, added in the string's own form.
    if (!timeoutGiven) {
        const bool uri = connection.conninfo.startsWith(QLatin1String("postgresql://")) ||
                         connection.conninfo.startsWith(QLatin1String("postgres://"));
        connection.conninfo += !uri ? QStringLiteral(" ") + DefaultConnectTimeout
                               : connection.conninfo.contains(QLatin1Char('?'))
                                   ? QStringLiteral("&") + DefaultConnectTimeout
                                   : QStringLiteral("?") + DefaultConnectTimeout;
    }
    return connection;
}

// For host "bench1" and folder "/opt/tester/", the name is "bench1:/opt/tester". A folder of just
// "/" keeps its slash.
QString defaultBenchName(const QString &host, const QString &programFolder)
{
    QString folder = programFolder;
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return host + QLatin1Char(':') + folder;
}

// programFolder is joined directly to the file names, so it must end with a separator.
HistoryConnection historyConnection(const QString &programFolder)
{
    HistoryConnection connection;
    QFile conf(programFolder + QStringLiteral("history.conf"));
    if (!conf.exists()) {
        connection.sqliteFile = programFolder + QStringLiteral("history.sqlite");
    } else if (!conf.open(QIODevice::ReadOnly)) {
        connection.engine = HistoryEngine::PostgreSQL;
        connection.error = conf.errorString();
    } else {
        connection = parseHistoryConf(QString::fromUtf8(conf.readAll()));
        if (connection.engine == HistoryEngine::SQLite)
            connection.sqliteFile = programFolder + QStringLiteral("history.sqlite");
    }
    // The default bench is filled in even when there is an error, so every return carries a bench
    // name.
    if (connection.bench.isEmpty())
        connection.bench = defaultBenchName(QSysInfo::machineHostName(), programFolder);
    return connection;
}

// A PostgreSQL history is never reported missing: its server decides that.
QString missingHistory(const HistoryConnection &connection)
{
    if (connection.engine != HistoryEngine::SQLite || QFile::exists(connection.sqliteFile))
        return QString();
    return QStringLiteral("no test history in %1")
        .arg(QDir::toNativeSeparators(QFileInfo(connection.sqliteFile).absolutePath()));
}

// NewOnly makes the open fail if the file appears between the check and the open; the result is
// not checked, and the file closes when the QFile goes out of scope.
void createOwnerOnlyFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.exists())
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A missing history.conf gives false.
bool historyConfReadableByOthers(const QString &programFolder)
{
    const QFileInfo conf(programFolder + QStringLiteral("history.conf"));
    return conf.exists() && (conf.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)) != 0;
}

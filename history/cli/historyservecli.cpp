/*
 * Implements the serve subcommand. It checks the listen address, the access token and the TLS
 * options, opens the history, and runs a DashboardServer in Qt's event loop; the loop's exit code
 * is returned when it ends. Listening on any address that is not loopback requires a token that is
 * not empty, and --cert and --key must be given together. Errors in the command line and in TLS
 * setup exit with 2, while a missing history or a failed listen exits with ListenError. The actual
 * address and port are printed once listening works, and a warning goes to stderr when a network
 * address is served without TLS.
 */
#include "historyservecli.h"
#include "historyclifailure.h"

#include "core/commandline.h"
#include "core/programfolder.h"
#include "history/shop/dashboard/dashboardserver.h"
#include "history/store/historyconnection.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {
// This code is returned both when the history is missing and when the server cannot listen.
constexpr int ListenError = 1;
// This port is used both when --listen is absent and when its text carries no port.
constexpr quint16 DefaultPort = 8750;

// "ADDR:PORT", "[v6]:PORT" or "ADDR" (the default port).
bool parseListen(const QString &text, QHostAddress *address, quint16 *port)
{
    QString host = text;
    *port = DefaultPort;
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    // More than one colon without a leading bracket means a bare IPv6 address, so its last colon
    // must not be split off as a port.
    const bool bareV6 = text.count(QLatin1Char(':')) > 1 && !text.startsWith(QLatin1Char('['));
    if (colon > 0 && !bareV6) {
        bool ok = false;
        const uint value = text.mid(colon + 1).toUInt(&ok);
        if (!ok || value > 65535)
            return false;
        *port = quint16(value);
        host = text.left(colon);
    }
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    // QHostAddress::setAddress parses numeric addresses only, so a host name such as "localhost"
    // makes the result false.
    return address->setAddress(host);
}
} // namespace

std::optional<int> runServeCommand(const QStringList &arguments)
{
    // arguments.at(1) is the command word; any other word gets nullopt so other handlers can try
    // it.
    if (arguments.size() < 2 || arguments.at(1) != QLatin1String("serve"))
        return std::nullopt;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "veko5000-history serve: read-only web pages of the shop's figures, a unit's runs and a run's reports.\n"
        "Listens on 127.0.0.1:8750 unless told otherwise; any other address needs an access token, which every\n"
        "request then carries (Authorization: Bearer, or ?token= once, kept in a cookie)."));
    const QCommandLineOption folder(QStringLiteral("folder"),
                                    QStringLiteral("Program folder whose history to read (default: this program's)."),
                                    QStringLiteral("dir"));
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address and port to listen on (default 127.0.0.1:8750; port 0: "
                                                   "a free one, printed)."),
                                    QStringLiteral("addr:port"));
    const QCommandLineOption token(QStringLiteral("token"), QStringLiteral("Access token the requests must carry."),
                                   QStringLiteral("token"));
    const QCommandLineOption tokenFile(QStringLiteral("token-file"),
                                       QStringLiteral("File whose first line is the access token."),
                                       QStringLiteral("file"));
    const QCommandLineOption cert(QStringLiteral("cert"), QStringLiteral("TLS certificate, PEM (with --key)."),
                                  QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("TLS private key, PEM (with --cert)."),
                                 QStringLiteral("file"));
    parser.addOptions({folder, listen, token, tokenFile, cert, key});
    // The command word is removed so that the parser does not treat "serve" as a positional
    // argument and reject it.
    QStringList withoutCommand = arguments;
    withoutCommand.removeAt(1);
    if (const std::optional<int> answered = answerCommandLine(parser, withoutCommand))
        return *answered;
    if (!parser.positionalArguments().isEmpty())
        return fail(UsageError, QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));

    // The default is loopback, where no token is required.
    QHostAddress address(QHostAddress::LocalHost);
    quint16 port = DefaultPort;
    if (parser.isSet(listen) && !parseListen(parser.value(listen), &address, &port))
        return fail(UsageError, QStringLiteral("not an address and port: %1").arg(parser.value(listen)));
    if (parser.isSet(token) && parser.isSet(tokenFile))
        return fail(UsageError, QStringLiteral("--token and --token-file exclude each other"));
    // When neither option is set this is empty, which means no token.
    QByteArray accessToken = parser.value(token).toUtf8();
    if (parser.isSet(tokenFile)) {
        QFile file(parser.value(tokenFile));
        if (!file.open(QIODevice::ReadOnly))
            return fail(UsageError, QStringLiteral("cannot read %1").arg(file.fileName()));
        // Only the first line is read, and it is trimmed so that its line ending does not become
        // part of the token.
        accessToken = file.readLine().trimmed();
    }
    // A token that was asked for but is empty, such as a blank first line in the file, is refused
    // rather than quietly meaning no token.
    if (parser.isSet(token) || parser.isSet(tokenFile)) {
        if (accessToken.isEmpty())
            return fail(UsageError, QStringLiteral("the access token is empty"));
    }
    if (!address.isLoopback() && accessToken.isEmpty())
        return fail(UsageError,
                    QStringLiteral("listening on %1 needs --token or --token-file").arg(address.toString()));
    // The two flags are compared as booleans, so either one given alone is refused.
    if (parser.isSet(cert) != parser.isSet(key))
        return fail(UsageError, QStringLiteral("--cert and --key go together"));

    // The slash matters because historyConnection appends "history.conf" directly onto this
    // folder.
    const QString programDir =
        parser.isSet(folder) ? QDir(parser.value(folder)).absolutePath() + QLatin1Char('/') : programFolder();
    const HistoryConnection connection = historyConnection(programDir);
    if (const QString missing = missingHistory(connection); !missing.isEmpty())
        return fail(ListenError, missing);
    DashboardServer server(connection, accessToken);
    QString error;
    // TLS is set up before listening; a certificate or key that cannot be used ends the command
    // with 2 and the server's error text.
    if (parser.isSet(cert) && !server.useTls(parser.value(cert), parser.value(key), &error))
        return fail(UsageError, error);
    // The result is the port actually bound, or 0 on failure, so with --listen ADDR:0 the port the
    // system chose is the one printed.
    const quint16 listening = server.listen(address, port);
    if (listening == 0)
        return fail(ListenError, QStringLiteral("cannot listen on %1:%2").arg(address.toString()).arg(port));
    // An IPv6 address is put in brackets so the printed URL keeps it apart from the port.
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(address.toString())
                             : address.toString();
    std::printf("listening on %s://%s:%u/\n", parser.isSet(cert) ? "https" : "http", qPrintable(host), listening);
    // The flush makes the line reach a pipe or log at once, before exec blocks.
    std::fflush(stdout);
    // Allowed, as a shop's own network may be trusted, but never silently.
    if (!address.isLoopback() && !parser.isSet(cert))
        std::fprintf(stderr, "veko5000-history: %s\n",
                     "without --cert and --key the access token and the pages cross the network unencrypted");
    // This blocks until the event loop quits, and returns the loop's code as the command's exit
    // code.
    return QCoreApplication::exec();
}

/*
 * Runs PostgreSQL's own tools to give a test a private server. The constructor picks a port and
 * runs initdb into a data folder inside a temporary directory. start() and stop() run pg_ctl on
 * that folder, and conninfo() names the socket folder and port for libpq. Every tool goes through
 * run(), which switches to the postgres account under root, waits for the tool and, on failure,
 * keeps its output and the server log in m_error. start() refuses until initdb has succeeded, and
 * the destructor stops a running server before the temporary directory is removed.
 */
#include "postgresserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>

#include <pwd.h>
#include <unistd.h>

namespace {
// available() and run() both look up the tools here, so what one finds is what the other runs.
const QString Binaries = QStringLiteral("/usr/lib/postgresql/15/bin/");

bool asRoot()
{
    // An effective user id of 0 makes run() start every tool as the postgres account.
    return geteuid() == 0;
}

// A TCP port nothing listens on now; the server only takes it as the name of its socket.
int freePort()
{
    // Port 0 lets the system pick an unused port; the probe closes when the function returns,
    // leaving the number for the server.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
} // namespace

bool PostgresServer::available()
{
    // Root also needs the postgres account because run() switches to it; an ordinary user runs the
    // tools as itself.
    return QFileInfo(Binaries + QStringLiteral("initdb")).isExecutable() &&
           (!asRoot() || getpwnam("postgres") != nullptr);
}

PostgresServer::PostgresServer() : m_port(freePort())
{
    // A temporary folder that could not be made is reported the same way; m_initialised stays
    // false, so start() refuses.
    if (!available() || !m_folder.isValid()) {
        m_error = QStringLiteral("PostgreSQL 15 binaries or the postgres account are missing");
        return;
    }
    if (asRoot()) {
        const passwd *account = getpwnam("postgres");
        // initdb and the server, run as postgres, must be able to create the data folder, socket
        // and log inside the test's folder.
        if (chown(QFile::encodeName(m_folder.path()).constData(), account->pw_uid, account->pw_gid) != 0) {
            m_error = QStringLiteral("cannot hand the folder to postgres");
            return;
        }
    }
    // Trust authentication and the postgres role let conninfo() connect without a password;
    // --no-sync skips flushing the new files to disk.
    m_initialised =
        run(QStringLiteral("initdb"),
            {QStringLiteral("-D"), m_folder.filePath(QStringLiteral("data")), QStringLiteral("-U"),
             QStringLiteral("postgres"), QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
             QStringLiteral("UTF8"), QStringLiteral("--locale=C"), QStringLiteral("--no-sync")});
}

PostgresServer::~PostgresServer()
{
    if (m_running)
        stop();
}

bool PostgresServer::run(const QString &binary, const QStringList &arguments)
{
    QProcess process;
    // Merging stderr into stdout lets one readAll() collect everything the tool printed.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(m_folder.path());
    if (asRoot())
        process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                                             QStringLiteral("--"), Binaries + binary} +
                                                     arguments);
    else
        process.start(Binaries + binary, arguments);
    // A tool that runs past two minutes, crashes or exits non-zero counts as failed.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        QFile log(m_folder.filePath(QStringLiteral("server.log")));
        log.open(QIODevice::ReadOnly);
        // The server writes its own complaints to server.log, so the log joins the tool's output;
        // before the first start there is no log and only the output remains.
        m_error = QString::fromLocal8Bit(process.readAll()) + QString::fromLocal8Bit(log.readAll());
        return false;
    }
    return true;
}

bool PostgresServer::start()
{
    if (!m_initialised)
        return false;
    // -k puts the unix socket in the temporary folder and an empty listen_addresses turns TCP off,
    // so the port only names the socket file.
    const QString options =
        QStringLiteral("-p %1 -k %2 -c listen_addresses='' -c fsync=off").arg(m_port).arg(m_folder.path());
    // -w makes pg_ctl wait until the server accepts connections, so true means a test can connect
    // at once.
    m_running = run(QStringLiteral("pg_ctl"),
                    {QStringLiteral("-D"), m_folder.filePath(QStringLiteral("data")), QStringLiteral("-o"), options,
                     QStringLiteral("-l"), m_folder.filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
                     QStringLiteral("start")});
    return m_running;
}

bool PostgresServer::stop()
{
    if (!m_running)
        return true;
    // Fast mode ends open sessions rather than waiting for clients to disconnect.
    const bool stopped = run(QStringLiteral("pg_ctl"),
                             {QStringLiteral("-D"), m_folder.filePath(QStringLiteral("data")), QStringLiteral("-m"),
                              QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
    // A failed stop leaves m_running true, so the destructor tries again.
    m_running = !stopped;
    return stopped;
}

QString PostgresServer::conninfo() const
{
    // A host beginning with a slash is taken by libpq as the socket's folder, matching the -k
    // given at start().
    return QStringLiteral("host=%1 port=%2 dbname=postgres user=postgres").arg(m_folder.path()).arg(m_port);
}

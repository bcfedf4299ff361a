/*
 * Runs a reusable PostgreSQL server for the benchmark from its own data folder. The constructor
 * only picks a port, and start() makes the folder, runs initdb when the folder holds no cluster
 * yet, and starts the server. conninfo() then names that server through the unix socket in the
 * folder, and the destructor stops it only if start() succeeded. Every server program goes through
 * run(), which runs it as the postgres account when the process is root and keeps its output and
 * the server log's tail in m_error on failure.
 */
#include "cachedpostgres.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>

#include <pwd.h>
#include <unistd.h>

namespace {
// Every name given to run() is taken from this folder.
const QString Binaries = QStringLiteral("/usr/lib/postgresql/15/bin/");

// Listening on port 0 lets the system choose a free port; the probe closes when it goes out of
// scope, leaving the port to the server.
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
} // namespace

CachedPostgres::CachedPostgres(const QString &folder) : m_folder(folder), m_port(freePort()) {}

CachedPostgres::~CachedPostgres()
{
    // Fast mode ends open sessions instead of waiting for them, and -w waits until the server is
    // down.
    if (m_running)
        run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), m_folder + QStringLiteral("/data"), QStringLiteral("-m"),
                                       QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
}

bool CachedPostgres::run(const QString &binary, const QStringList &arguments)
{
    QProcess process;
    // Merged channels put the program's errors and its ordinary output into one text for m_error.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(m_folder);
    if (geteuid() == 0)
        process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                                             QStringLiteral("--"), Binaries + binary} +
                                                     arguments);
    else
        process.start(Binaries + binary, arguments);
    // A program is given up to ten minutes, and anything but a normal exit with code 0 counts as a
    // failure.
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        QFile log(m_folder + QStringLiteral("/server.log"));
        log.open(QIODevice::ReadOnly);
        // Only the last 2000 bytes of the log are kept, where the server's latest complaint is.
        m_error = QString::fromLocal8Bit(process.readAll()) + QString::fromLocal8Bit(log.readAll().right(2000));
        return false;
    }
    return true;
}

bool CachedPostgres::start()
{
    if (!QDir().mkpath(m_folder)) {
        m_error = QStringLiteral("cannot make %1").arg(m_folder);
        return false;
    }
    if (geteuid() == 0) {
        const passwd *account = getpwnam("postgres");
        // The folder must belong to postgres, or the server running as that account cannot create
        // its data folder and socket there.
        if (!account || chown(QFile::encodeName(m_folder).constData(), account->pw_uid, account->pw_gid) != 0) {
            m_error = QStringLiteral("cannot hand %1 to postgres").arg(m_folder);
            return false;
        }
    }
    const QString data = m_folder + QStringLiteral("/data");
    // PG_VERSION marks a finished initdb, so an existing cluster and its seeded history are used
    // again.
    if (!QFile::exists(data + QStringLiteral("/PG_VERSION")) &&
        !run(QStringLiteral("initdb"),
             {QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-A"),
              QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
              QStringLiteral("--no-sync")}))
        return false;
    // A shop's server has more than the package's 128 MB of shared buffers. Without replication the seed's
    // verdicts, copied into the table it has just emptied, need no WAL. Statements keep the package's work_mem.
    const QString options =
        QStringLiteral("-p %1 -k %2 -c listen_addresses='' -c fsync=off -c synchronous_commit=off "
                       "-c shared_buffers=1GB -c wal_level=minimal -c max_wal_senders=0 -c max_wal_size=2GB "
                       "-c maintenance_work_mem=512MB")
            .arg(m_port)
            .arg(m_folder);
    // The empty listen_addresses leaves only the unix socket that -k puts in the folder; -w with
    // -t 300 waits up to five minutes for the server to accept connections.
    m_running =
        run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data, QStringLiteral("-o"), options, QStringLiteral("-l"),
                                       m_folder + QStringLiteral("/server.log"), QStringLiteral("-w"),
                                       QStringLiteral("-t"), QStringLiteral("300"), QStringLiteral("start")});
    return m_running;
}

QString CachedPostgres::conninfo() const
{
    // A host that is a folder path makes libpq connect through the unix socket in that folder.
    return QStringLiteral("host=%1 port=%2 dbname=postgres user=postgres").arg(m_folder).arg(m_port);
}

#pragma once

#include <QString>
#include <QTemporaryDir>

// A real PostgreSQL server of the Debian package in a temporary folder: initdb at construction, then
// start() and stop() as often as a test needs; stopped and removed at destruction. It listens only on a
// unix socket in its folder, on a port no other server there uses. Run as root, the server runs as the
// postgres account.
class PostgresServer
{
public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer &) = delete;
    PostgresServer &operator=(const PostgresServer &) = delete;

    // Whether the package's binaries are installed.
    static bool available();

    bool initialised() const { return m_initialised; }
    bool start();
    bool stop();
    bool isRunning() const { return m_running; }
    // A libpq connection string to the server's postgres database.
    QString conninfo() const;
    // The output of the last command that failed and the server's log.
    QString error() const { return m_error; }

private:
    bool run(const QString &binary, const QStringList &arguments);

    QTemporaryDir m_folder;
    int m_port = 0;
    bool m_initialised = false;
    bool m_running = false;
    QString m_error;
};

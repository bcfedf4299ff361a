#pragma once

#include <QString>

// A PostgreSQL server of the Debian package whose data folder outlives the run, so a seeded history can be
// used again: initdb when the folder is new, then started on a free port with a unix socket in the folder and
// stopped at destruction. Run as root, the server runs as the postgres account.
class CachedPostgres
{
public:
    explicit CachedPostgres(const QString &folder);
    ~CachedPostgres();
    CachedPostgres(const CachedPostgres &) = delete;
    CachedPostgres &operator=(const CachedPostgres &) = delete;

    bool start();
    QString conninfo() const;
    QString error() const { return m_error; }

private:
    bool run(const QString &binary, const QStringList &arguments);

    QString m_folder;
    int m_port = 0;
    bool m_running = false;
    QString m_error;
};

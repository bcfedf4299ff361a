#include "historyinterrupt.h"

#include <QSqlDatabase>
#include <QSqlDriver>

#include <dlfcn.h>
#include <sys/socket.h>

#include <cstring>
#include <thread>

namespace {
// libpq and SQLite are taken from where the Qt drivers loaded them for the connection: the program needs
// neither beyond what its drivers need, and a handle of a driver always comes with its library.
void *loadedFunction(const char *library, const char *name)
{
    void *handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    void *function = dlsym(handle, name);
    // The driver holds the library; this only drops the count the look-up added.
    dlclose(handle);
    return function;
}

template <typename Function> Function libpq(const char *name)
{
    return reinterpret_cast<Function>(loadedFunction("libpq.so.5", name));
}

using PQgetCancel = void *(*)(void *);
using PQcancel = int (*)(void *, char *, int);
using PQfreeCancel = void (*)(void *);
using PQsocket = int (*)(const void *);
using sqlite3_interrupt = void (*)(void *);

// The driver's connection handle, when the handle is of `typeName`.
void *handleOf(const QVariant &handle, const char *typeName)
{
    if (!handle.isValid() || std::strcmp(handle.typeName(), typeName) != 0)
        return nullptr;
    return *static_cast<void *const *>(handle.constData());
}

// libpq's PGconn is its struct pg_conn, which is the name Qt's driver registers.
void *postgresHandle(const QVariant &handle)
{
    void *connection = handleOf(handle, "pg_conn*");
    return connection ? connection : handleOf(handle, "PGconn*");
}
} // namespace

HistoryInterrupt::~HistoryInterrupt() = default;

void HistoryInterrupt::attach(const QSqlDatabase &db)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_handle = db.driver()->handle();
    void *connection = postgresHandle(m_handle);
    const auto getCancel = libpq<PQgetCancel>("PQgetCancel");
    const auto freeCancel = libpq<PQfreeCancel>("PQfreeCancel");
    if (connection && getCancel && freeCancel) {
        if (void *cancelData = getCancel(connection))
            m_pgCancel = std::shared_ptr<void>(cancelData, freeCancel);
    }
}

void HistoryInterrupt::detach()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_handle = QVariant();
    m_pgCancel.reset();
}

void HistoryInterrupt::cancel()
{
    m_cancelled = true;
    const std::lock_guard<std::mutex> lock(m_mutex);
    cancelLocked();
}

void HistoryInterrupt::cancelLocked()
{
    if (void *sqlite = handleOf(m_handle, "sqlite3*")) {
        if (const auto interrupt =
                reinterpret_cast<sqlite3_interrupt>(loadedFunction("libsqlite3.so.0", "sqlite3_interrupt")))
            interrupt(sqlite);
        return;
    }
    const auto cancelRequest = libpq<PQcancel>("PQcancel");
    if (!m_pgCancel || !cancelRequest)
        return;
    // The request is a connection of its own to the server, which waits for the server's answer: a stalled
    // server keeps that thread, never the caller. It holds its own share of the cancel data.
    std::thread([data = m_pgCancel, cancelRequest] {
        char error[256];
        cancelRequest(data.get(), error, int(sizeof error));
    }).detach();
}

void HistoryInterrupt::abandon()
{
    m_cancelled = true;
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (handleOf(m_handle, "sqlite3*")) {
        cancelLocked();
        return;
    }
    void *connection = postgresHandle(m_handle);
    const auto socketOf = libpq<PQsocket>("PQsocket");
    if (!connection || !socketOf)
        return;
    // The statement waiting for the server's answer fails at once and the connection is of no further use; the
    // server ends its side by its own bounds. No cancel request: it would outlive a program that is ending.
    if (const int socket = socketOf(connection); socket >= 0)
        ::shutdown(socket, SHUT_RDWR);
}

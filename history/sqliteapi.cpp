/*
 * Reaches SQLite's C calls through the library Qt's SQLite driver already loaded, so a statement
 * can be prepared, stepped and read column by column on the driver's own connection. api()
 * resolves every call once into a static Api table. SqliteStatement prepares in its constructor,
 * finalizes in its destructor, and binds, steps and reads columns in between. sqliteConnection
 * turns the driver's handle QVariant into the raw connection pointer the constructor takes.
 */
#include "sqliteapi.h"

#include <QVariant>

#include <dlfcn.h>

#include <cstring>

namespace {
// SQLite's result codes SQLITE_OK, SQLITE_ROW and SQLITE_DONE.
constexpr int SqliteOk = 0;
constexpr int SqliteRow = 100;
constexpr int SqliteDone = 101;

using Prepare = int (*)(void *, const char *, int, void **, const char **);
using Finalize = int (*)(void *);
using Step = int (*)(void *);
using BindText = int (*)(void *, int, const char *, int, void (*)(void *));
using ColumnText = const unsigned char *(*)(void *, int);
using ColumnBytes = int (*)(void *, int);
using ColumnInt64 = long long (*)(void *, int);
using ColumnType = int (*)(void *, int);
using ErrorMessage = const char *(*)(void *);

// Looked up once: the driver keeps the library loaded while it has a connection, which every statement needs.
struct Api
{
    Prepare prepare = nullptr;
    Finalize finalize = nullptr;
    Step step = nullptr;
    BindText bindText = nullptr;
    ColumnText columnText = nullptr;
    ColumnBytes columnBytes = nullptr;
    ColumnInt64 columnInt64 = nullptr;
    ColumnType columnType = nullptr;
    ErrorMessage errorMessage = nullptr;

    // The table is used only when every call resolved: one missing symbol makes api() return null
    // rather than a partly usable table.
    bool complete() const
    {
        return prepare && finalize && step && bindText && columnText && columnBytes && columnInt64 && columnType &&
               errorMessage;
    }
};

template <typename Function>
void find(void *library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
}

const Api *api()
{
    // A function-local static, so the look-up runs once, on the first call, and its result,
    // complete or not, is kept for the life of the process.
    static const Api loaded = [] {
        Api calls;
        // RTLD_NOLOAD only finds a library already in the process. The constructor and error()
        // call api() only with a connection from the driver, which has loaded the library by then.
        void *library = dlopen("libsqlite3.so.0", RTLD_LAZY | RTLD_NOLOAD);
        if (!library)
            return calls;
        find(library, "sqlite3_prepare_v2", calls.prepare);
        find(library, "sqlite3_finalize", calls.finalize);
        find(library, "sqlite3_step", calls.step);
        find(library, "sqlite3_bind_text", calls.bindText);
        find(library, "sqlite3_column_text", calls.columnText);
        find(library, "sqlite3_column_bytes", calls.columnBytes);
        find(library, "sqlite3_column_int64", calls.columnInt64);
        find(library, "sqlite3_column_type", calls.columnType);
        find(library, "sqlite3_errmsg", calls.errorMessage);
        // The driver holds the library; this only drops the count the look-up added.
        dlclose(library);
        return calls;
    }();
    return loaded.complete() ? &loaded : nullptr;
}

// SQLite's SQLITE_TRANSIENT: the bound text is copied.
void (*const Transient)(void *) = reinterpret_cast<void (*)(void *)>(-1);
} // namespace

void *sqliteConnection(const QVariant &handle)
{
    // Qt's SQLite driver hands out its connection as a QVariant of type "sqlite3*"; anything else,
    // including an invalid variant, gives null.
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<void *const *>(handle.constData());
}

SqliteStatement::SqliteStatement(void *connection, const char *sql) : m_connection(connection)
{
    // Without a connection, or with incomplete calls, m_statement stays null and isValid() is
    // false. The -1 length makes SQLite read sql up to its terminating NUL.
    const Api *calls = connection ? api() : nullptr;
    if (calls && calls->prepare(connection, sql, -1, &m_statement, nullptr) != SqliteOk)
        m_statement = nullptr;
}

SqliteStatement::~SqliteStatement()
{
    // A non-null statement means api() was complete when it was prepared, and the cached table
    // never changes, so api() is not null here.
    if (m_statement)
        api()->finalize(m_statement);
}

bool SqliteStatement::bindText(int index, const QByteArray &utf8)
{
    // Meant only for a valid statement: api() and m_statement are used unchecked. Transient makes
    // SQLite copy the bytes, so utf8 may go away right after the call.
    return api()->bindText(m_statement, index, utf8.constData(), int(utf8.size()), Transient) == SqliteOk;
}

SqliteStatement::Step SqliteStatement::step()
{
    const int result = api()->step(m_statement);
    // Anything but a row or the end, such as a busy or error code, becomes Failed; error() then
    // holds SQLite's message.
    return result == SqliteRow ? Step::Row : result == SqliteDone ? Step::Done : Step::Failed;
}

QByteArrayView SqliteStatement::text(int column) const
{
    const Api *calls = api();
    // The text first, then its length: SQLite's documented order.
    const auto *data = reinterpret_cast<const char *>(calls->columnText(m_statement, column));
    // A NULL column gives a null pointer, which is returned as an empty view, so callers need no
    // null check.
    return data ? QByteArrayView(data, calls->columnBytes(m_statement, column)) : QByteArrayView("", 0);
}

qint64 SqliteStatement::integer(int column) const
{
    return api()->columnInt64(m_statement, column);
}

SqliteStatement::Type SqliteStatement::type(int column) const
{
    // Type's values are SQLite's column type codes, so the result is cast without any mapping.
    return Type(api()->columnType(m_statement, column));
}

QByteArray SqliteStatement::error() const
{
    // Checks the connection, not the statement, so a statement SQLite refused to prepare can still
    // report why.
    const Api *calls = m_connection ? api() : nullptr;
    return calls ? QByteArray(calls->errorMessage(m_connection)) : QByteArrayLiteral("SQLite's calls are not there");
}

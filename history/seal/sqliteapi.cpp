/*
 * Calls SQLite's C functions directly on the connection Qt's driver already opened. The functions
 * are resolved with dlsym from the library the driver loaded, not linked. calls() fills the table
 * once, and every SqliteStatement and SqliteValue goes through it. A statement made without that
 * table or without a connection stays invalid. A SqliteValue borrows the statement's current row,
 * so it lives only until the next step.
 */
#include "sqliteapi.h"

#include <QVariant>

#include <dlfcn.h>

#include <cstring>

namespace {
// SQLite's result codes SQLITE_OK, SQLITE_ROW and SQLITE_DONE, declared here because no SQLite
// header is included.
constexpr int SqliteOk = 0;
constexpr int SqliteRow = 100;
constexpr int SqliteDone = 101;

using Prepare = int (*)(void *, const char *, int, void **, const char **);
using Finalize = int (*)(void *);
using Step = int (*)(void *);
using BindText = int (*)(void *, int, const char *, int, void (*)(void *));
using ColumnText = const unsigned char *(*)(void *, int);
using ColumnBytes = int (*)(void *, int);
using ErrorMessage = const char *(*)(void *);
using ColumnValue = void *(*)(void *, int);
using ValueText = const unsigned char *(*)(void *);
using ValueBytes = int (*)(void *);
using ValueInt64 = long long (*)(void *);
using ValueType = int (*)(void *);

} // namespace

// Looked up once: the driver keeps the library loaded while it has a connection, which every statement needs.
struct SqliteCalls
{
    Prepare prepare = nullptr;
    Finalize finalize = nullptr;
    Step step = nullptr;
    BindText bindText = nullptr;
    ColumnText columnText = nullptr;
    ColumnBytes columnBytes = nullptr;
    ErrorMessage errorMessage = nullptr;
    ColumnValue columnValue = nullptr;
    ValueText valueText = nullptr;
    ValueBytes valueBytes = nullptr;
    ValueInt64 valueInt64 = nullptr;
    ValueType valueType = nullptr;

    // Any missing symbol makes the whole table unusable, so calls() returns null rather than a
    // partial set.
    bool complete() const
    {
        return prepare && finalize && step && bindText && columnText && columnBytes && errorMessage && columnValue &&
               valueText && valueBytes && valueInt64 && valueType;
    }
};

namespace {

template <typename Function> void find(void *library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
}

const SqliteCalls *calls()
{
    static const SqliteCalls loaded = [] {
        SqliteCalls found;
        // RTLD_NOLOAD only finds a library already loaded. If the driver has not loaded it,
        // nothing is loaded and every field stays null.
        void *library = dlopen("libsqlite3.so.0", RTLD_LAZY | RTLD_NOLOAD);
        if (!library)
            return found;
        find(library, "sqlite3_prepare_v2", found.prepare);
        find(library, "sqlite3_finalize", found.finalize);
        find(library, "sqlite3_step", found.step);
        find(library, "sqlite3_bind_text", found.bindText);
        find(library, "sqlite3_column_text", found.columnText);
        find(library, "sqlite3_column_bytes", found.columnBytes);
        find(library, "sqlite3_errmsg", found.errorMessage);
        find(library, "sqlite3_column_value", found.columnValue);
        find(library, "sqlite3_value_text", found.valueText);
        find(library, "sqlite3_value_bytes", found.valueBytes);
        find(library, "sqlite3_value_int64", found.valueInt64);
        find(library, "sqlite3_value_type", found.valueType);
        // The driver holds the library; this only drops the count the look-up added.
        dlclose(library);
        return found;
    }();
    // The lookup runs once in a static initializer, so a failed lookup is remembered and a library
    // loaded later is not picked up.
    return loaded.complete() ? &loaded : nullptr;
}

// SQLite's SQLITE_TRANSIENT: the bound text is copied.
// NOLINTNEXTLINE(performance-no-int-to-ptr): SQLite defines the marker as this cast itself
void (*const Transient)(void *) = reinterpret_cast<void (*)(void *)>(-1);
} // namespace

void *sqliteConnection(const QVariant &handle)
{
    // Only a handle whose type name is "sqlite3*" is taken; any other driver's handle yields null.
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The variant holds the pointer itself, so its data is read as a void pointer.
    return *static_cast<void *const *>(handle.constData());
}

// A null connection skips the lookup, which leaves m_calls null and the statement invalid.
SqliteStatement::SqliteStatement(void *connection, const char *sql)
    : m_calls(connection ? calls() : nullptr), m_connection(connection)
{
    // Length -1 makes SQLite read the SQL up to its terminating zero. If SQLite refuses the
    // statement, m_statement stays null.
    if (m_calls && m_calls->prepare(connection, sql, -1, &m_statement, nullptr) != SqliteOk)
        m_statement = nullptr;
}

SqliteStatement::~SqliteStatement()
{
    if (m_statement)
        m_calls->finalize(m_statement);
}

bool SqliteStatement::bindText(int index, const QByteArray &utf8)
{
    // Binding with the transient marker makes SQLite copy the bytes, so a temporary UTF-8 array
    // may go away after this returns.
    return m_calls->bindText(m_statement, index, utf8.constData(), int(utf8.size()), Transient) == SqliteOk;
}

SqliteStatement::Step SqliteStatement::step()
{
    const int result = m_calls->step(m_statement);
    return result == SqliteRow ? Step::Row : result == SqliteDone ? Step::Done : Step::Failed;
}

QByteArrayView SqliteStatement::text(int column) const
{
    // The text first, then its length: SQLite's documented order.
    const auto *data = reinterpret_cast<const char *>(m_calls->columnText(m_statement, column));
    // A null pointer, as for a NULL column, becomes an empty view, so callers need no null check.
    return data ? QByteArrayView(data, m_calls->columnBytes(m_statement, column)) : QByteArrayView("", 0);
}

SqliteValue SqliteStatement::value(int column) const
{
    return SqliteValue(m_calls, m_calls->columnValue(m_statement, column));
}

SqliteStatement::Type SqliteValue::type() const
{
    return SqliteStatement::Type(m_calls->valueType(m_value));
}

qint64 SqliteValue::integer() const
{
    return m_calls->valueInt64(m_value);
}

QByteArrayView SqliteValue::text() const
{
    // The text first, then its length, as for a column.
    const auto *data = reinterpret_cast<const char *>(m_calls->valueText(m_value));
    return data ? QByteArrayView(data, m_calls->valueBytes(m_value)) : QByteArrayView("", 0);
}

QByteArray SqliteStatement::error() const
{
    // Without the call table there is no connection to ask for a message, so a fixed text is
    // given.
    return m_calls ? QByteArray(m_calls->errorMessage(m_connection))
                   : QByteArrayLiteral("SQLite's calls are not there");
}

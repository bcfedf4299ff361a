#pragma once

#include <QByteArray>
#include <QByteArrayView>

class SqliteValue;

// SQLite's own calls on the connection Qt's driver opened, taken from the library the driver loaded (as the
// history's interrupt does): a reading loop over millions of rows without a QVariant per column.
class SqliteStatement
{
public:
    enum class Step { Row, Done, Failed };
    enum class Type { Integer = 1, Float = 2, Text = 3, Blob = 4, Null = 5 };

    // A statement on `connection`, the driver's sqlite3 *; not valid when SQLite's calls or the handle are
    // not there, or when SQLite refuses the statement (error()).
    SqliteStatement(void *connection, const char *sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    bool isValid() const { return m_statement != nullptr; }
    // `index` counted from 1, as SQLite counts parameters.
    bool bindText(int index, const QByteArray &utf8);
    Step step();
    // Column values of the current row, counted from 0. A text is valid until the next step.
    QByteArrayView text(int column) const;
    // The column as one value, looked at without a further call on the statement (see SqliteValue).
    SqliteValue value(int column) const;
    QByteArray error() const;

private:
    const struct SqliteCalls *m_calls = nullptr;
    void *m_connection = nullptr;
    void *m_statement = nullptr;
};

// The driver's sqlite3 * from QSqlDriver::handle(), or null when the handle is not SQLite's.
void *sqliteConnection(const class QVariant &handle);

// One column's value in the current row. A verdict row is read with one call a column instead of one for its
// type and another for its value. SQLite calls such a value unprotected: another thread could use the
// connection meanwhile. The statements read here are the only use of their connection while they run.
// Valid until the next step.
class SqliteValue
{
public:
    SqliteStatement::Type type() const;
    qint64 integer() const;
    QByteArrayView text() const;

private:
    friend class SqliteStatement;
    SqliteValue(const struct SqliteCalls *calls, void *value) : m_calls(calls), m_value(value) {}

    const struct SqliteCalls *m_calls;
    void *m_value;
};

#pragma once

#include <QByteArray>
#include <QByteArrayView>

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
    qint64 integer(int column) const;
    Type type(int column) const;
    QByteArray error() const;

private:
    const struct SqliteCalls *m_calls = nullptr;
    void *m_connection = nullptr;
    void *m_statement = nullptr;
};

// The driver's sqlite3 * from QSqlDriver::handle(), or null when the handle is not SQLite's.
void *sqliteConnection(const class QVariant &handle);

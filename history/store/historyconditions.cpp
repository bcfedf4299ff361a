#include "historyconditions.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
// A prefix for GLOB with its own wildcards taken literally.
QString globPrefix(const QString &prefix)
{
    QString escaped;
    for (const QChar c : prefix) {
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('['))
            escaped += QLatin1Char('[') + c + QLatin1Char(']');
        else
            escaped += c;
    }
    return escaped + QLatin1Char('*');
}

// A prefix for LIKE with its own wildcards taken literally.
QString likePrefix(const QString &prefix)
{
    QString escaped = prefix;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return escaped + QLatin1Char('%');
}
} // namespace

QString historyTimeValue(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

HistoryConditions historyConditions(const HistoryFilter &filter, HistoryEngine engine, const QString &prefix)
{
    QStringList conditions;
    HistoryConditions result;
    const auto equals = [&](const char *column, const QString &value) {
        if (value.isEmpty())
            return;
        conditions << prefix + QLatin1String(column) + QStringLiteral(" = ?");
        result.values << value;
    };
    if (!filter.serialPrefix.trimmed().isEmpty()) {
        // Each engine's prefix match that its serial key index serves: SQLite's LIKE ignores case and so
        // cannot use a binary index, its GLOB can.
        if (engine == HistoryEngine::SQLite) {
            conditions << prefix + QStringLiteral("serial_key GLOB ?");
            result.values << globPrefix(serialKey(filter.serialPrefix));
        } else {
            conditions << prefix + QStringLiteral("serial_key LIKE ? ESCAPE '\\'");
            result.values << likePrefix(serialKey(filter.serialPrefix));
        }
    }
    equals("model", filter.model);
    equals("manufacturer", filter.manufacturer);
    equals("agency", filter.agency);
    equals("bench", filter.bench);
    equals("tester_serial", filter.testerSerial);
    if (filter.certification)
        equals("test_type", testTypeName(*filter.certification));
    if (filter.from.isValid()) {
        conditions << prefix + QStringLiteral("started_at >= ?");
        result.values << historyTimeValue(filter.from.startOfDay());
    }
    if (filter.to.isValid()) {
        conditions << prefix + QStringLiteral("started_at < ?");
        result.values << historyTimeValue(filter.to.addDays(1).startOfDay());
    }
    if (filter.outcome)
        equals("outcome", outcomeName(*filter.outcome));
    if (filter.failedCheck) {
        conditions << prefix +
                          QStringLiteral("run_id IN (SELECT run_id FROM run_checks WHERE command = ? AND passed = 0)");
        result.values << *filter.failedCheck;
    }
    if (!conditions.isEmpty())
        result.sql = QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return result;
}

QDate historyDateArgument(const QString &text)
{
    // Qt's ISO reading takes a date followed by anything; only the date itself is one.
    static const QRegularExpression whole(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return whole.match(text).hasMatch() ? QDate::fromString(text, Qt::ISODate) : QDate();
}

/*
 * Derives a run's check sets from its verdicts and writes each distinct set once. setOf groups the
 * verdicts that a filter picks by command and writes them as text lines. The set's id comes from a
 * SHA-256 digest of that text, so equal content gives an equal id. storeCheckSet inserts a set
 * only when its id is new, and it checks that an id already present holds the same text.
 */
#include "checksets.h"

#include <QCryptographicHash>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstring>
#include <functional>

namespace {
std::optional<CheckSet> setOf(const QList<RecordedCheck> &checks,
                              const std::function<bool(const RecordedCheck &)> &counts)
{
    // QMap keeps commands in ascending order, so the content and its id do not depend on the order
    // of the verdicts.
    QMap<int, CheckSetItem> byCommand;
    for (const RecordedCheck &check : checks) {
        if (!counts(check))
            continue;
        CheckSetItem &item = byCommand[check.command];
        // Bound as text, never as NULL.
        if (item.verdicts == 0 || check.name < item.name)
            item.name = check.name.isNull() ? QStringLiteral("") : check.name;
        item.command = check.command;
        ++item.verdicts;
    }
    if (byCommand.isEmpty())
        return std::nullopt;
    CheckSet set;
    set.items = byCommand.values();
    // Names are written last on their line and with their line ends escaped, so no two sets read the same.
    for (const CheckSetItem &item : set.items) {
        QString name = item.name;
        // Backslashes are escaped before line ends, so a name holding a backslash followed by an n
        // cannot read as one holding a line end.
        name.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
        set.content += QStringLiteral("%1 %2 %3\n").arg(item.command).arg(item.verdicts).arg(name);
    }
    const QByteArray digest = QCryptographicHash::hash(set.content.toUtf8(), QCryptographicHash::Sha256);
    quint64 id = 0;
    // Takes the first eight bytes of the digest, in the host's byte order.
    std::memcpy(&id, digest.constData(), sizeof id);
    // Positive, so both engines' signed 64-bit integers hold it.
    set.id = qint64(id >> 1);
    return set;
}
} // namespace

std::optional<CheckSet> firstLapChecks(const QList<RecordedCheck> &checks)
{
    return setOf(checks, [](const RecordedCheck &check) { return check.lap == 0; });
}

std::optional<CheckSet> failedChecks(const QList<RecordedCheck> &checks)
{
    return setOf(checks, [](const RecordedCheck &check) { return !check.passed; });
}

bool storeCheckSet(QSqlDatabase &db, const CheckSet &set, QString *error)
{
    // error must point to a string, because every failure writes to it.
    const auto failed = [error](const QSqlQuery &query) {
        *error = query.lastError().text();
        return false;
    };
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("INSERT INTO check_sets (set_id, content) VALUES (?, ?) ON CONFLICT (set_id) DO NOTHING"));
    query.addBindValue(set.id);
    query.addBindValue(set.content);
    if (!query.exec())
        return failed(query);
    if (query.numRowsAffected() == 0) {
        // Another run has it already; a different set under the same id would count wrong silently.
        query.prepare(QStringLiteral("SELECT content FROM check_sets WHERE set_id = ?"));
        query.addBindValue(set.id);
        if (!query.exec() || !query.next())
            return failed(query);
        if (query.value(0).toString() == set.content)
            return true;
        *error = QStringLiteral("Two different check sets have the id %1").arg(set.id);
        return false;
    }
    // One prepared statement serves every item, with its values bound afresh each time.
    query.prepare(QStringLiteral("INSERT INTO check_set_items (set_id, command, name, verdicts) VALUES (?, ?, ?, ?)"));
    for (const CheckSetItem &item : set.items) {
        query.addBindValue(set.id);
        query.addBindValue(item.command);
        query.addBindValue(item.name);
        query.addBindValue(item.verdicts);
        if (!query.exec())
            return failed(query);
    }
    return true;
}

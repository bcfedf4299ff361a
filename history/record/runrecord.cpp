/*
 * Turns run outcomes into their stored names and back, and parses the stored forms of times and of
 * the selected commands.
 */
#include "runrecord.h"

#include <QStringList>

#include <array>
#include <utility>

namespace {
// The array has one entry per outcome and its size is RunOutcomeCount, so a new enum value needs a
// row here and a larger count. Both lookups walk it in order.
const std::array<std::pair<RunOutcome, const char *>, RunOutcomeCount> OutcomeNames = {{
    {RunOutcome::Passed, "passed"},
    {RunOutcome::Failed, "failed"},
    {RunOutcome::Cancelled, "cancelled"},
    {RunOutcome::TesterLost, "tester lost"},
    {RunOutcome::Closed, "closed"},
    {RunOutcome::Stopped, "stopped"},
    {RunOutcome::Interrupted, "interrupted"},
}};
} // namespace

QString outcomeName(RunOutcome outcome)
{
    for (const auto &[value, name] : OutcomeNames) {
        if (value == outcome)
            return QString::fromLatin1(name);
    }
    return QString();
}

bool outcomeFromName(const QString &name, RunOutcome *outcome)
{
    for (const auto &[value, text] : OutcomeNames) {
        // The match is exact and case-sensitive. When nothing matches, *outcome is left as it was
        // and the result is false.
        if (name == QLatin1String(text)) {
            *outcome = value;
            return true;
        }
    }
    return false;
}

QString testTypeName(bool certification)
{
    return certification ? QStringLiteral("Certification") : QStringLiteral("Diagnostics");
}

QDateTime storedTime(const QString &text)
{
    // Text that does not parse gives an invalid time.
    return QDateTime::fromString(text, Qt::ISODateWithMs).toUTC();
}

QList<int> storedCommands(const QString &text)
{
    QList<int> commands;
    // Empty parts are dropped: "3,,5," gives [3, 5]. A part that is not a number gives 0.
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        commands << part.toInt();
    return commands;
}

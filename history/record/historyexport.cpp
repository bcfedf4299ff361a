#include "historyexport.h"

#include "runrecordjson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace {
// A spreadsheet takes a field that begins with one of these as a formula (a serial "=1+1", an agency
// "@SUM(A1)", "+cmd|..." that starts a program): such a field is kept as text by a leading apostrophe.
bool looksLikeFormula(const QString &field)
{
    return !field.isEmpty() && QStringLiteral("=+-@\t\r").contains(field.front());
}

QString csvField(const QString &field)
{
    if (looksLikeFormula(field)) {
        QString quoted = QLatin1Char('\'') + field;
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        return QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) && !field.contains(QLatin1Char('\n')) &&
        !field.contains(QLatin1Char('\r')))
        return field;
    QString quoted = field;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
} // namespace

QByteArray csvLine(const QStringList &fields)
{
    QStringList quoted;
    for (const QString &field : fields)
        quoted << csvField(field);
    return quoted.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

QString historyTimeText(const QDateTime &startedAt)
{
    return startedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QByteArray runsToCsv(const QList<RunSummary> &runs)
{
    // The byte order mark tells a spreadsheet the file is UTF-8.
    QByteArray csv =
        "\xEF\xBB\xBF" + csvLine({QStringLiteral("Date"), QStringLiteral("Serial Number"), QStringLiteral("Model"),
                                  QStringLiteral("Agency"), QStringLiteral("Test Type"), QStringLiteral("Laps"),
                                  QStringLiteral("Failures"), QStringLiteral("Outcome"), QStringLiteral("Bench"),
                                  QStringLiteral("Run Id")});
    for (const RunSummary &run : runs)
        csv += csvLine({historyTimeText(run.startedAt), run.serialNumber, run.model, run.agency,
                        testTypeName(run.certification), QString::number(run.laps), QString::number(run.failures),
                        outcomeName(run.outcome), run.bench, run.runId});
    return csv;
}

QByteArray runsToJson(const QList<RunSummary> &runs)
{
    QJsonArray array;
    for (const RunSummary &run : runs)
        array.append(summaryToJson(run));
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

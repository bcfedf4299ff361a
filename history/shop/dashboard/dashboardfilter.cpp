/*
 * Reads a dashboard filter from a page address's query items and writes one back. The two days go
 * through historyDateArgument, and the first unreadable one stops the parse with a reason. The
 * four text fields are read and written through one table of names and member pointers, so both
 * directions use the same item names in the same order.
 */
#include "dashboardfilter.h"

#include "history/store/historyconditions.h"

namespace {
struct Field
{
    const char *name;
    QString HistoryFilter::*member;
};

const Field TextFields[] = {{"model", &HistoryFilter::model},
                            {"manufacturer", &HistoryFilter::manufacturer},
                            {"agency", &HistoryFilter::agency},
                            {"bench", &HistoryFilter::bench}};
} // namespace

std::optional<HistoryFilter> dashboardFilter(const QUrlQuery &query, QString *error)
{
    HistoryFilter filter;
    // An absent or empty day leaves that bound as a default HistoryFilter has it; only a day given
    // but unreadable fails.
    for (const auto &[name, day] : {std::pair{"from", &HistoryFilter::from}, std::pair{"to", &HistoryFilter::to}}) {
        const QString text = query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
        if (text.isEmpty())
            continue;
        filter.*day = historyDateArgument(text);
        if (!(filter.*day).isValid()) {
            *error = QStringLiteral("%1 is not a day (yyyy-MM-dd): %2").arg(QLatin1String(name), text);
            return std::nullopt;
        }
    }
    // A missing text item reads as an empty string, which dashboardFilterItems leaves out again.
    for (const Field &field : TextFields)
        filter.*field.member = query.queryItemValue(QLatin1String(field.name), QUrl::FullyDecoded);
    return filter;
}

QueryItems dashboardFilterItems(const HistoryFilter &filter)
{
    QueryItems items;
    if (filter.from.isValid())
        items.append({QStringLiteral("from"), filter.from.toString(Qt::ISODate)});
    if (filter.to.isValid())
        items.append({QStringLiteral("to"), filter.to.toString(Qt::ISODate)});
    for (const Field &field : TextFields) {
        if (!(filter.*field.member).isEmpty())
            items.append({QLatin1String(field.name), filter.*field.member});
    }
    return items;
}

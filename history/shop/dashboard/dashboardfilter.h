#pragma once

#include "history/store/historyfilter.h"

#include <QList>
#include <QString>
#include <QUrlQuery>

#include <optional>
#include <utility>

using QueryItems = QList<std::pair<QString, QString>>;

// A page's filter from its address: from= and to= (yyyy-MM-dd, both days included), model=, manufacturer=,
// agency=, bench=. nullopt with the reason when a day is not one.
std::optional<HistoryFilter> dashboardFilter(const QUrlQuery &query, QString *error);
// The filter's given fields as an address's query items, in the order above, so links keep it.
QueryItems dashboardFilterItems(const HistoryFilter &filter);

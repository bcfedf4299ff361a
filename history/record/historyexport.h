#pragma once

#include "runrecord.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// The listed runs as CSV (RFC 4180: a header line, fields quoted where they hold a comma, a quote or a line
// break, CR LF line ends, UTF-8 with a byte order mark; a field a spreadsheet would take for a formula begins
// with an apostrophe and is quoted) or as a JSON array, for spreadsheets and shop systems.
QByteArray runsToCsv(const QList<RunSummary> &runs);
QByteArray runsToJson(const QList<RunSummary> &runs);

// One line of such a CSV, quoted as above, with its CR LF.
QByteArray csvLine(const QStringList &fields);

// The date and time a run started, as the history shows it: local time, yyyy-MM-dd HH:mm.
QString historyTimeText(const QDateTime &startedAt);

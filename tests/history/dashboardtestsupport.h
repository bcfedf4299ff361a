#pragma once

#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QUrl>

// What the dashboard's tests share: a seeded history with a hostile serial number, the server started on a
// free port, and a figure cell read against the command line's JSON.

inline const QString HostileSerial = QStringLiteral("<script>alert(1)</script>");

// The small shop and one run of the hostile unit, in folder/history.sqlite; the hostile run's id.
QString seedDashboardHistory(const QString &folder);

// `veko5000-history serve <arguments>`; the address it prints, invalid when it did not start.
QUrl startDashboard(QProcess &server, const QStringList &arguments);

// A JSON value against the cell that shows it: ratios as percentages with one decimal, other numbers with four
// significant digits, flags as "*".
bool cellShows(const QString &cell, const QJsonValue &value);

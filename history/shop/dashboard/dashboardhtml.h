#pragma once

#include <QString>

// HTML text for the dashboard. Every value that comes from the database passes through htmlEscaped before it
// reaches a page, so a serial number such as "<script>" is shown as text.

// & < > " ' as character references: safe in text and in quoted attribute values alike.
QString htmlEscaped(const QString &text);

// A whole page: the title (escaped here) and the body, which the caller has built from escaped parts. The style
// sheet is inline; the pages need no script and load nothing from elsewhere.
QString htmlPage(const QString &title, const QString &body);

// A link's address with its query values percent-encoded, e.g. dashboardLink("/unit", {{"model", m}}).
QString dashboardLink(const QString &path, const QList<std::pair<QString, QString>> &query);

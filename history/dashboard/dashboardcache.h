#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <optional>

// Pages of figures kept for a few seconds: a wall screen or fifty browsers asking for the same page cost the
// database one computation, and a page is never older than the lifetime. At most `capacity` pages, the oldest
// going first.
class DashboardCache
{
public:
    DashboardCache(qint64 lifetimeMs, int capacity) : m_lifetimeMs(lifetimeMs), m_capacity(capacity) {}

    std::optional<QByteArray> find(const QString &key) const;
    void insert(const QString &key, const QByteArray &page);

private:
    struct Entry
    {
        QElapsedTimer age;
        quint64 order = 0; // of insertion; the smallest goes first
        QByteArray page;
    };
    qint64 m_lifetimeMs;
    int m_capacity;
    quint64 m_inserted = 0;
    QHash<QString, Entry> m_pages;
};

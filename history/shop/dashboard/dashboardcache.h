#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <optional>

// Pages of figures kept for a while: a wall screen or fifty browsers asking for the same page cost the database
// one computation, and a page is never older than its lifetime. At most `capacity` pages, the oldest going first.
class DashboardCache
{
public:
    explicit DashboardCache(int capacity) : m_capacity(capacity) {}

    // A page still within its lifetime.
    std::optional<QByteArray> find(const QString &key) const;
    // The page kept under the key, also one past its lifetime.
    std::optional<QByteArray> findAny(const QString &key) const;
    // Not kept with a lifetime of 0 or less.
    void insert(const QString &key, const QByteArray &page, qint64 lifetimeMs);

private:
    struct Entry
    {
        QElapsedTimer age;
        qint64 lifetimeMs = 0;
        quint64 order = 0; // of insertion; the smallest goes first
        QByteArray page;
    };
    int m_capacity;
    quint64 m_inserted = 0;
    QHash<QString, Entry> m_pages;
};

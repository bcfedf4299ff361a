/*
 * Keeps pages in a hash under the caller's key, each with its own timer and lifetime. find refuses
 * a page past its lifetime, while findAny still returns it. insert evicts by insertion order once
 * the capacity is reached.
 */
#include "dashboardcache.h"

std::optional<QByteArray> DashboardCache::find(const QString &key) const
{
    const auto entry = m_pages.constFind(key);
    if (entry == m_pages.constEnd() || entry->age.hasExpired(entry->lifetimeMs))
        return std::nullopt;
    return entry->page;
}

std::optional<QByteArray> DashboardCache::findAny(const QString &key) const
{
    const auto entry = m_pages.constFind(key);
    if (entry == m_pages.constEnd())
        return std::nullopt;
    return entry->page;
}

void DashboardCache::insert(const QString &key, const QByteArray &page, qint64 lifetimeMs)
{
    if (lifetimeMs <= 0)
        return;
    // A key already kept is replaced in place, so only a new key at capacity costs a linear scan
    // for the smallest order.
    if (!m_pages.contains(key) && m_pages.size() >= m_capacity) {
        auto oldest = m_pages.begin();
        for (auto it = m_pages.begin(); it != m_pages.end(); ++it) {
            if (it->order < oldest->order)
                oldest = it;
        }
        m_pages.erase(oldest);
    }
    Entry &entry = m_pages[key];
    entry.age.start();
    entry.lifetimeMs = lifetimeMs;
    // A replaced page takes a new order too, so it counts as the newest.
    entry.order = ++m_inserted;
    entry.page = page;
}

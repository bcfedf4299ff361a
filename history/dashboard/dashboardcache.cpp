/*
 * find treats an expired page as absent without erasing it; insert stamps each page with a rising
 * counter and, when the cache is full, evicts the smallest stamp by a linear scan.
 */
#include "dashboardcache.h"

std::optional<QByteArray> DashboardCache::find(const QString &key) const
{
    const auto entry = m_pages.constFind(key);
    if (entry == m_pages.constEnd() || entry->age.hasExpired(m_lifetimeMs))
        return std::nullopt;
    return entry->page;
}

void DashboardCache::insert(const QString &key, const QByteArray &page)
{
    // A lifetime of zero or less turns caching off.
    if (m_lifetimeMs <= 0)
        return;
    // Replacing an existing key evicts nothing and renews both its age and its stamp.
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
    entry.order = ++m_inserted;
    entry.page = page;
}

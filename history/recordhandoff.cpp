/*
 * Passes sealed records from a giving thread to a worker thread in batches of BatchSize. give
 * fills m_filling, and hand moves each full batch into m_ready, blocking while BatchesAhead
 * batches are still waiting. check runs on the worker: it takes batches in order, calls m_use on
 * each record and parks the emptied vectors in m_spent. The next hand takes them and destroys them
 * on the giving thread.
 */
#include "recordhandoff.h"

RecordHandoff::RecordHandoff(std::function<void(const SealedRecord &)> use)
    : m_use(std::move(use)), m_thread([this] { check(); })
{
    m_filling.reserve(BatchSize);
}

RecordHandoff::~RecordHandoff()
{
    finish();
}

void RecordHandoff::give(SealedRecord record)
{
    m_filling.push_back(std::move(record));
    if (m_filling.size() >= BatchSize)
        hand();
}

void RecordHandoff::finish()
{
    // After the first finish the thread is joined, so the destructor's finish returns here.
    if (!m_thread.joinable())
        return;
    // Hands over a partial batch; with nothing left over, hand does nothing.
    hand();
    {
        const std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void RecordHandoff::hand()
{
    if (m_filling.empty())
        return;
    std::unique_lock lock(m_mutex);
    // The giver blocks while four batches are waiting, which bounds how far reading runs ahead of
    // checking.
    m_changed.wait(lock, [this] { return m_ready.size() < BatchesAhead; });
    m_ready.push_back(std::move(m_filling));
    // The spent batches move to a local and are destroyed when hand returns, after the lock is
    // released.
    const std::vector<std::vector<SealedRecord>> spent = std::move(m_spent);
    m_spent.clear();
    lock.unlock();
    m_changed.notify_all();
    m_filling = {};
    m_filling.reserve(BatchSize);
}

void RecordHandoff::check()
{
    for (;;) {
        std::vector<SealedRecord> batch;
        {
            std::unique_lock lock(m_mutex);
            // Returns only once m_done is set and m_ready is empty, so every batch handed before
            // finish is used.
            m_changed.wait(lock, [this] { return !m_ready.empty() || m_done; });
            if (m_ready.empty())
                return;
            batch = std::move(m_ready.front());
            m_ready.erase(m_ready.begin());
        }
        // Wakes a giver blocked because the queue was full.
        m_changed.notify_all();
        for (const SealedRecord &record : batch)
            m_use(record);
        // Freed where they were made, by the reading thread, which has time to spare: the checking one is the
        // slower of the two.
        const std::lock_guard lock(m_mutex);
        m_spent.push_back(std::move(batch));
    }
}

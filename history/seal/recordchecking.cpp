/*
 * Checks sealed records on two threads while they are still being read, and returns the results in
 * the order the records were given. Records are grouped into numbered batches of BatchSize. A full
 * batch is queued for the helper while fewer than BatchesAhead are waiting; otherwise the giving
 * thread checks it itself. Results are stored by batch index in an ordered map, so finish can join
 * them in order whichever thread did the checking.
 */
#include "recordchecking.h"

RecordChecking::RecordChecking(std::function<SealState(const SealedRecord &)> check)
    : m_check(std::move(check)), m_helper([this] { help(); })
{
    m_filling.reserve(BatchSize);
}

RecordChecking::~RecordChecking()
{
    stopHelper();
}

void RecordChecking::give(SealedRecord record)
{
    m_filling.push_back(std::move(record));
    if (m_filling.size() >= BatchSize)
        hand();
}

std::vector<RecordChecking::Checked> RecordChecking::finish()
{
    // The last, partly filled batch is handed too; the loop then empties the queue on this thread
    // alongside the helper.
    hand();
    for (;;) {
        std::unique_lock lock(m_mutex);
        if (m_ready.empty())
            break;
        auto [index, batch] = std::move(m_ready.front());
        m_ready.pop_front();
        lock.unlock();
        checkBatch(index, batch);
    }
    stopHelper();
    std::vector<Checked> all;
    for (auto &[index, checked] : m_results)
        all.insert(all.end(), std::make_move_iterator(checked.begin()), std::make_move_iterator(checked.end()));
    m_results.clear();
    return all;
}

void RecordChecking::hand()
{
    if (m_filling.empty())
        return;
    const std::size_t index = m_handed++;
    Batch batch = std::move(m_filling);
    m_filling = {};
    m_filling.reserve(BatchSize);
    std::unique_lock lock(m_mutex);
    // Freed here, where they were made, when this function returns.
    const std::vector<Batch> spent = std::move(m_spent);
    m_spent.clear();
    if (m_ready.size() < BatchesAhead) {
        m_ready.emplace_back(index, std::move(batch));
        lock.unlock();
        m_changed.notify_one();
        return;
    }
    lock.unlock();
    checkBatch(index, batch);
}

void RecordChecking::checkBatch(std::size_t index, const Batch &batch)
{
    std::vector<Checked> checked;
    checked.reserve(batch.size());
    for (const SealedRecord &sealed : batch)
        checked.push_back({sealed.record.runId, sealed.record.seal.bench, m_check(sealed)});
    const std::lock_guard lock(m_mutex);
    m_results.emplace(index, std::move(checked));
}

void RecordChecking::help()
{
    for (;;) {
        std::pair<std::size_t, Batch> ready;
        {
            std::unique_lock lock(m_mutex);
            // The helper returns only once the queue is empty and m_done is set, so every queued
            // batch is still checked.
            m_changed.wait(lock, [this] { return !m_ready.empty() || m_done; });
            if (m_ready.empty())
                return;
            ready = std::move(m_ready.front());
            m_ready.pop_front();
        }
        checkBatch(ready.first, ready.second);
        const std::lock_guard lock(m_mutex);
        m_spent.push_back(std::move(ready.second));
    }
}

void RecordChecking::stopHelper()
{
    // finish and the destructor both call this; only the first joins.
    if (!m_helper.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_changed.notify_all();
    m_helper.join();
}

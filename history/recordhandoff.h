#pragma once

#include "recordseal.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Records handed from the thread that reads them to one that checks them, a batch at a time and at most a few
// batches ahead: verify reads the next records while the signatures of the last ones are checked.
class RecordHandoff
{
public:
    // `use` runs on the checking thread, once per record, in the order they were given.
    explicit RecordHandoff(std::function<void(const SealedRecord &)> use);
    // Waits for every record given to be used.
    ~RecordHandoff();
    RecordHandoff(const RecordHandoff &) = delete;
    RecordHandoff &operator=(const RecordHandoff &) = delete;

    void give(SealedRecord record);
    // Hands over what is left and waits until every record was used.
    void finish();

private:
    static constexpr std::size_t BatchSize = 32;
    static constexpr std::size_t BatchesAhead = 4;

    void hand();
    void check();

    std::function<void(const SealedRecord &)> m_use;
    std::vector<SealedRecord> m_filling;
    std::vector<std::vector<SealedRecord>> m_ready;
    std::vector<std::vector<SealedRecord>> m_spent; // used, to be freed by the giving thread
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    std::thread m_thread;
};

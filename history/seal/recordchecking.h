#pragma once

#include "recordseal.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// Sealed records checked while they are read, on two threads: a helper checks the batches handed to it, at most a
// few ahead, and when it falls behind the reading thread checks the batch it just filled itself. Whichever of
// reading and checking is the slower, both cores stay busy.
class RecordChecking
{
public:
    struct Checked
    {
        QString runId;
        QString bench;
        SealState state;
    };

    // `check` runs on either thread at once: it may only read what the two share.
    explicit RecordChecking(std::function<SealState(const SealedRecord &)> check);
    // Waits for the helper.
    ~RecordChecking();
    RecordChecking(const RecordChecking &) = delete;
    RecordChecking &operator=(const RecordChecking &) = delete;

    void give(SealedRecord record);
    // Checks what is left, on both threads; every record given, in the order given.
    std::vector<Checked> finish();

private:
    using Batch = std::vector<SealedRecord>;
    static constexpr std::size_t BatchSize = 32;
    static constexpr std::size_t BatchesAhead = 4;

    void hand();
    void checkBatch(std::size_t index, const Batch &batch);
    void help();
    void stopHelper();

    std::function<SealState(const SealedRecord &)> m_check;
    Batch m_filling;
    std::size_t m_handed = 0; // batches so far, each one's index in the order given
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::pair<std::size_t, Batch>> m_ready;
    std::vector<Batch> m_spent; // checked by the helper, to be freed by the reading thread
    std::map<std::size_t, std::vector<Checked>> m_results;
    bool m_done = false;
    std::thread m_helper;
};

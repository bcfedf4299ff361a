#pragma once

#include "core/eventpump.h"
#include "historyconnection.h"
#include "historyinterrupt.h"
#include "historystore.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

// One question to the history database, asked on a thread of its own with a fresh connection (history.conf
// read anew, a connection the server broke never reused) while the window pumps its messages. The caller may
// give up waiting (`stop` returns true): the question is then cancelled on the server too, ends on its thread,
// and its answer is dropped.
template <typename Result> struct HistoryAnswer
{
    bool stopped = false;
    std::optional<Result> result; // nullopt with `error` when the database could not answer
    QString error;
    QString description; // of the connection asked, password hidden
};

template <typename Ask, typename Stop>
auto askHistory(const QString &programFolder, Ask ask, Stop stop)
    -> HistoryAnswer<typename decltype(ask(std::declval<HistoryStore &>()))::value_type>
{
    using Result = typename decltype(ask(std::declval<HistoryStore &>()))::value_type;
    using Answer = HistoryAnswer<Result>;
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<Answer> answer;
    };
    const auto shared = std::make_shared<Shared>();
    const auto interrupt = std::make_shared<HistoryInterrupt>();
    std::thread([shared, programFolder, ask, interrupt] {
        Answer answer;
        {
            HistoryStore store(historyConnection(programFolder));
            store.setInterrupt(interrupt);
            answer.result = ask(store);
            answer.error = store.lastError();
            answer.description = store.connection().description();
        }
        const std::lock_guard<std::mutex> lock(shared->mutex);
        shared->answer = std::move(answer);
        shared->done.notify_all();
    }).detach();
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(shared->mutex);
            if (shared->done.wait_for(lock, std::chrono::milliseconds(5), [&] { return shared->answer.has_value(); }))
                return std::move(*shared->answer);
        }
        if (stop()) {
            interrupt->cancel();
            Answer answer;
            answer.stopped = true;
            return answer;
        }
        eventPump().processEvents();
    }
}

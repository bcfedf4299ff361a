#pragma once

#include "eventpump.h"

#include <chrono>
#include <future>
#include <utility>

// Runs `job` on a thread of its own while the window goes on pumping its messages, for work that cannot pump
// by itself (one database statement holding a whole report, a server that is slow to answer). The job must
// create and end on its thread whatever is bound to a thread, such as database connections.
template <typename Job> auto runWhilePumping(Job job) -> decltype(job())
{
    auto result = std::async(std::launch::async, std::move(job));
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        eventPump().processEvents();
    return result.get();
}

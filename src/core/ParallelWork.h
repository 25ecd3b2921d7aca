// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace pellor {

// Creating files in one folder after another is the kernel's work of one
// thread; the engine spreads it over a few threads, each taking whole known
// folders, so that no two threads ever work in the same folder at once.
inline constexpr unsigned MaxWorkers = 8;

// How many threads to work on: `asked`, or the machine's cores for 0, at
// most MaxWorkers and at least one.
unsigned workerCount(unsigned asked);

// A count of steps taken on any thread, reported on the thread that made it:
// the window's progress bar may be touched from its own thread only. Every
// count from `start` on is reported once, in order, so the values shown are
// the ones a walk on one thread would show.
class SharedProgress {
public:
    SharedProgress(std::int64_t start, std::function<void(std::int64_t)> report);

    // One more step begins; its count is reported at once on the owning
    // thread, otherwise by the owning thread's wait in runTasks.
    void step();

private:
    friend void runTasks(std::size_t, unsigned, const std::function<void(std::size_t)>&,
                         SharedProgress*);
    void reportCounted();
    // Reports the counts as they come until `workers` threads have ended.
    void reportUntilDone(unsigned workers);
    void workerDone();

    const std::thread::id m_owner;
    std::function<void(std::int64_t)> m_report;
    std::atomic<std::int64_t> m_counted;
    std::int64_t m_reported; // by the owning thread alone
    // The owning thread is woken only when it waits: a step costs no system
    // call while it is busy reporting.
    std::atomic<bool> m_waiting{false};
    std::atomic<unsigned> m_done{0};
    std::mutex m_lock;
    std::condition_variable m_changed;
};

// Runs task(0) … task(count - 1), each once, on up to `workers` threads
// taking the next task as they finish one (on this thread alone when one
// thread will do). This thread reports `progress` meanwhile. Returns when
// every task has ended; an exception in a task ends the others early and is
// thrown again here.
void runTasks(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& task,
              SharedProgress* progress = nullptr);

} // namespace pellor

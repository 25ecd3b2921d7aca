// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ParallelWork.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pellor {

unsigned workerCount(unsigned asked) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp(asked == 0 ? cores : asked, 1u, MaxWorkers);
}

SharedProgress::SharedProgress(std::int64_t start, std::function<void(std::int64_t)> report)
    : m_owner(std::this_thread::get_id()), m_report(std::move(report)), m_counted(start),
      m_reported(start) {
}

void SharedProgress::step() {
    m_counted.fetch_add(1);
    if (std::this_thread::get_id() == m_owner) {
        reportCounted();
    } else if (m_waiting.load()) {
        // Taking the lock orders this wake-up after the owner's test of
        // the count, so it is never lost.
        { const std::lock_guard lock(m_lock); }
        m_changed.notify_one();
    }
}

void SharedProgress::reportCounted() {
    const std::int64_t counted = m_counted.load();
    while (m_reported < counted) {
        m_report(m_reported++);
    }
}

void SharedProgress::reportUntilDone(unsigned workers) {
    for (;;) {
        reportCounted();
        if (m_done.load() == workers) {
            reportCounted(); // what the last steps counted
            m_done = 0;
            return;
        }
        std::unique_lock lock(m_lock);
        m_waiting = true;
        m_changed.wait(lock,
                       [&] { return m_counted.load() > m_reported || m_done.load() == workers; });
        m_waiting = false;
    }
}

void SharedProgress::workerDone() {
    m_done.fetch_add(1);
    { const std::lock_guard lock(m_lock); }
    m_changed.notify_one();
}

namespace {

// Each worker allocates from an arena of its own, which glibc grows a
// little at a time, each step an mprotect that takes the process's address
// space lock for writing; the other workers' folder readings and copies
// take it for reading at every page they touch, and wait. Growing by a few
// MiB at a time makes those steps rare. Only untouched address space is
// added, so what the process holds in memory stays the same.
void growArenasInLargerSteps() {
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] { (void)::mallopt(M_TOP_PAD, 4 << 20); });
#endif
}

// The worker threads, started once and kept for the process: an install
// runs a handful of rounds, each of which would otherwise start and end its
// threads. One round at a time; a caller that finds one running starts
// threads of its own.
class WorkerPool {
public:
    // Starts `body` on `threads` of the pool's threads; false, with nothing
    // started, while another round runs.
    bool start(std::size_t threads, const std::function<void()>& body) {
        {
            const std::lock_guard lock(m_lock);
            if (m_body) {
                return false;
            }
            while (m_threads < threads) {
                std::thread([this] { serve(); }).detach();
                ++m_threads;
            }
            m_body = &body;
            m_waiting = threads;
            m_running = threads;
        }
        m_wake.notify_all();
        return true;
    }

    // Returns once every thread of the round has left its body.
    void finish() {
        std::unique_lock lock(m_lock);
        m_finished.wait(lock, [this] { return m_running == 0; });
        m_body = nullptr;
    }

private:
    void serve() {
        std::unique_lock lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [this] { return m_waiting > 0; });
            --m_waiting;
            const std::function<void()>& body = *m_body;
            lock.unlock();
            body();
            lock.lock();
            if (--m_running == 0) {
                m_finished.notify_all();
            }
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    const std::function<void()>* m_body = nullptr; // of the round that runs
    std::size_t m_threads = 0;
    std::size_t m_waiting = 0; // threads of the round not yet in its body
    std::size_t m_running = 0; // threads of the round not yet out of it
};

WorkerPool& workerPool() {
    // Never destroyed: its threads wait for work until the process ends.
    static WorkerPool* const pool = new WorkerPool;
    return *pool;
}

} // namespace

void runTasks(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& task,
              SharedProgress* progress) {
    const std::size_t threads = std::min<std::size_t>(workers, count);
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            task(i);
        }
        return;
    }
    growArenasInLargerSteps();
    std::atomic<std::size_t> next{0};
    std::mutex failedLock;
    std::exception_ptr failed;
    const std::function<void()> body = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < count;) {
            try {
                task(i);
            } catch (...) {
                const std::lock_guard lock(failedLock);
                if (!failed) {
                    failed = std::current_exception();
                }
                next = count;
            }
        }
        if (progress) {
            progress->workerDone();
        }
    };
    WorkerPool& pool = workerPool();
    if (pool.start(threads, body)) {
        if (progress) {
            progress->reportUntilDone(static_cast<unsigned>(threads));
        }
        pool.finish();
    } else {
        std::vector<std::jthread> own;
        own.reserve(threads);
        for (std::size_t t = 0; t < threads; ++t) {
            own.emplace_back(body);
        }
        if (progress) {
            progress->reportUntilDone(static_cast<unsigned>(threads));
        }
    }
    if (failed) {
        std::rethrow_exception(failed);
    }
}

} // namespace pellor

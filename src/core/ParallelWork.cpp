// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ParallelWork.h"

#include <algorithm>
#include <atomic>
#include <exception>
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
    {
        std::vector<std::jthread> pool;
        pool.reserve(threads);
        for (std::size_t t = 0; t < threads; ++t) {
            pool.emplace_back([&] {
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
            });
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

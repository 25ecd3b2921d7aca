// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ParallelWork.h"

#include <atomic>
#include <cstdint>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace pellor {
namespace {

// Round after round on the kept threads, every task runs exactly once, and
// the counts are reported on this thread in order.
TEST(ParallelWorkTest, EveryTaskOnceAndProgressInOrderRoundAfterRound) {
    for (const std::size_t count : {1u, 2u, 7u, 100u, 1000u}) {
        std::vector<std::atomic<int>> runs(count);
        std::vector<std::int64_t> reported;
        SharedProgress progress(0, [&](std::int64_t done) { reported.push_back(done); });
        runTasks(
            count, MaxWorkers,
            [&](std::size_t i) {
                progress.step();
                ++runs[i];
            },
            &progress);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(runs[i].load(), 1) << "task " << i << " of " << count;
        }
        ASSERT_EQ(reported.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(reported[i], static_cast<std::int64_t>(i));
        }
    }
}

// A task that runs tasks of its own gets threads of its own while the kept
// ones are busy, and the inner and outer rounds both finish.
TEST(ParallelWorkTest, TasksThatRunTasksFinish) {
    std::atomic<int> inner{0};
    runTasks(8, MaxWorkers,
             [&](std::size_t) { runTasks(8, MaxWorkers, [&](std::size_t) { ++inner; }); });
    EXPECT_EQ(inner.load(), 64);
}

// A failing task's exception comes back to the caller, and the next round
// runs normally on the same threads.
TEST(ParallelWorkTest, AFailedRoundLeavesTheThreadsForTheNext) {
    EXPECT_THROW(runTasks(50, MaxWorkers,
                          [](std::size_t i) {
                              if (i == 3) {
                                  throw std::runtime_error("task 3");
                              }
                          }),
                 std::runtime_error);
    std::atomic<int> ran{0};
    runTasks(50, MaxWorkers, [&](std::size_t) { ++ran; });
    EXPECT_EQ(ran.load(), 50);
}

} // namespace
} // namespace pellor

#include "common/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace frameloft {
namespace {

TEST(WorkerPool, RunsEveryJobOnceAndReturnsWhenAllAreDone)
{
    for (size_t count : { size_t { 0 }, size_t { 1 }, size_t { 3 }, size_t { 1000 } }) {
        std::vector<std::atomic<int>> runs(count);
        run_on_workers(count, [&](size_t i) { ++runs[i]; });
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(runs[i].load(), 1) << "job " << i << " of " << count;
    }
}

TEST(WorkerPool, JobsMayRunBatchesOfTheirOwn)
{
    std::atomic<int> inner { 0 };
    run_on_workers(8, [&](size_t) { run_on_workers(50, [&](size_t) { ++inner; }); });
    EXPECT_EQ(inner.load(), 8 * 50);
}

TEST(WorkerPool, AFailingJobIsReportedAfterTheOthersFinish)
{
    std::atomic<int> finished { 0 };
    EXPECT_THROW(run_on_workers(64,
                     [&](size_t i) {
                         if (i == 5)
                             throw std::runtime_error("job failed");
                         ++finished;
                     }),
        std::runtime_error);
    EXPECT_EQ(finished.load(), 63);
    // The pool stays usable.
    std::atomic<int> again { 0 };
    run_on_workers(10, [&](size_t) { ++again; });
    EXPECT_EQ(again.load(), 10);
}

} // namespace
} // namespace frameloft

#include "common/worker_pool.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace frameloft {
namespace {

struct Batch {
    const std::function<void(size_t)>* job;
    size_t count;
    std::atomic<size_t> next { 0 };
    size_t done = 0; // guarded by the pool's mutex
    std::exception_ptr error;
};

// How long a worker waits for new work before it ends. A burst of work keeps
// them all; a process that rests (the tray daemon between captures) gives
// their memory back.
constexpr std::chrono::seconds IDLE_WORKER_LIFETIME { 1 };

class WorkerPool {
public:
    // Never destroyed: it outlives every caller.
    static WorkerPool& shared()
    {
        static WorkerPool* pool = new WorkerPool(std::max(1u, std::thread::hardware_concurrency()) - 1);
        return *pool;
    }

    void run(size_t count, const std::function<void(size_t)>& job)
    {
        auto batch = std::make_shared<Batch>(&job, count);
        {
            std::lock_guard lock(mutex_);
            start_workers();
            if (live_ > 0)
                batches_.push_back(batch);
        }
        wake_.notify_all();
        work_on(*batch);
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [&] { return batch->done == batch->count; });
        std::erase(batches_, batch);
        if (batch->error)
            std::rethrow_exception(batch->error);
    }

private:
    explicit WorkerPool(unsigned workers)
        : wanted_(workers)
    {
    }

    // Brings the workers up to the wanted number; called with the mutex held.
    void start_workers()
    {
        while (live_ < wanted_) {
            try {
                std::thread([this] { serve(); }).detach();
                ++live_;
            } catch (const std::system_error&) {
                // Fewer workers: the callers do the rest.
                wanted_ = live_;
            }
        }
    }

    // Runs jobs of the batch until none is left to start.
    void work_on(Batch& batch)
    {
        for (size_t i; (i = batch.next++) < batch.count;) {
            std::exception_ptr error;
            try {
                (*batch.job)(i);
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard lock(mutex_);
            if (error && !batch.error)
                batch.error = error;
            if (++batch.done == batch.count)
                finished_.notify_all();
        }
    }

    void serve()
    {
        std::unique_lock lock(mutex_);
        while (true) {
            const bool has_work = wake_.wait_for(lock, IDLE_WORKER_LIFETIME, [&] {
                std::erase_if(batches_, [](const auto& b) { return b->next >= b->count; });
                return !batches_.empty();
            });
            if (!has_work) {
                --live_;
                return;
            }
            const std::shared_ptr<Batch> batch = batches_.front();
            lock.unlock();
            work_on(*batch);
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::deque<std::shared_ptr<Batch>> batches_;
    unsigned wanted_;
    unsigned live_ = 0; // guarded by the mutex
};

} // namespace

void run_on_workers(size_t count, const std::function<void(size_t)>& job)
{
    if (count == 0)
        return;
    WorkerPool::shared().run(count, job);
}

} // namespace frameloft

/*
 * Shares out numbered parts between the caller and waiting threads. Run publishes the work under
 * the mutex, takes parts itself, then waits until every part has returned and no worker still
 * holds the work. The fields describe one piece of work, so calls to Run must not overlap.
 */
#include "sound/workerpool.h"

#include <algorithm>

namespace pictone {

WorkerPool::WorkerPool(int threads) {
    for (int i = 1; i < threads; ++i) {
        workers_.emplace_back([this] { Work(); });
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    started_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void WorkerPool::RunParts(const std::function<void(int)>& part, int count) {
    // The atomic increment gives each index to one thread; next_ may run past count, which just
    // ends the loop.
    for (int i = next_.fetch_add(1); i < count; i = next_.fetch_add(1)) {
        part(i);
        if (remaining_.fetch_sub(1) == 1) {
            // remaining_ changes outside the mutex, so locking before notifying keeps the wake-up
            // from falling between Run's check and its sleep.
            std::lock_guard lock(mutex_);
            finished_.notify_all();
        }
    }
}

void WorkerPool::Run(int count, const std::function<void(int)>& part) {
    if (workers_.empty() || count <= 1) {
        for (int i = 0; i < count; ++i) {
            part(i);
        }
        return;
    }
    {
        std::lock_guard lock(mutex_);
        part_ = &part;
        count_ = count;
        next_ = 0;
        remaining_ = count;
        ++generation_;
    }
    // Only as many threads are woken as there are parts for besides the caller's.
    const int helpers = std::min(static_cast<int>(workers_.size()), count - 1);
    for (int i = 0; i < helpers; ++i) {
        started_.notify_one();
    }
    RunParts(part, count);
    std::unique_lock lock(mutex_);
    // A thread still looking for a part must have given up before the next work replaces it.
    finished_.wait(lock, [this] { return remaining_ == 0 && active_ == 0; });
    part_ = nullptr;
}

void WorkerPool::Work() {
    std::unique_lock lock(mutex_);
    std::uint64_t seen = 0;
    while (true) {
        started_.wait(lock, [&] { return quit_ || generation_ != seen; });
        if (quit_) {
            return;
        }
        seen = generation_;
        // A worker that wakes after Run has returned finds the work withdrawn and waits for the
        // next generation.
        if (part_ == nullptr) {
            continue;
        }
        const std::function<void(int)>& part = *part_;
        const int count = count_;
        ++active_;
        lock.unlock();
        RunParts(part, count);
        lock.lock();
        --active_;
        if (active_ == 0 && remaining_ == 0) {
            finished_.notify_all();
        }
    }
}

}  // namespace pictone

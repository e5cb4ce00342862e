#include "sound/workerpool.h"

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

bool WorkerPool::RunNext(std::unique_lock<std::mutex>& lock) {
    if (part_ == nullptr || next_ >= count_) {
        return false;
    }
    const int i = next_++;
    ++running_;
    const std::function<void(int)>& part = *part_;
    lock.unlock();
    part(i);
    lock.lock();
    --running_;
    if (running_ == 0 && next_ >= count_) {
        finished_.notify_all();
    }
    return true;
}

void WorkerPool::Run(int count, const std::function<void(int)>& part) {
    if (workers_.empty() || count <= 1) {
        for (int i = 0; i < count; ++i) {
            part(i);
        }
        return;
    }
    std::unique_lock lock(mutex_);
    part_ = &part;
    count_ = count;
    next_ = 0;
    ++generation_;
    started_.notify_all();
    while (RunNext(lock)) {
    }
    finished_.wait(lock, [this] { return running_ == 0 && next_ >= count_; });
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
        while (RunNext(lock)) {
        }
    }
}

}  // namespace pictone

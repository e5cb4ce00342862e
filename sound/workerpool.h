// A few threads kept for the life of a renderer, that run the independent parts of one piece of
// work side by side with the calling thread and return when every part is done. What a part
// computes never depends on which thread runs it, so the results are the same for any number of
// threads; with one thread nothing is started and the parts run on the caller, in order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pictone {

class WorkerPool {
  public:
    // threads counts the caller: threads - 1 threads are started (none for 1 or less).
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // How many threads run the parts, the caller's included.
    int Threads() const { return static_cast<int>(workers_.size()) + 1; }

    // Calls part(i) once for every i in [0, count) and returns when all have returned. part must
    // not throw, and parts run at once must touch nothing in common that either writes.
    void Run(int count, const std::function<void(int)>& part);

  private:
    void Work();
    // Runs parts of the current work until none is left.
    void RunParts(const std::function<void(int)>& part, int count);

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable started_;   // a new piece of work, or the end
    std::condition_variable finished_;  // the last part of the work returned
    const std::function<void(int)>* part_ = nullptr;
    int count_ = 0;
    std::atomic<int> next_{0};       // the next part to start
    std::atomic<int> remaining_{0};  // the parts not yet returned
    int active_ = 0;                 // threads that took up the work and have not put it down
    std::uint64_t generation_ = 0;
    bool quit_ = false;
};

}  // namespace pictone

// A fixed-size queue between one thread that pushes and one that pops, without locks: the player
// hands timed MIDI messages to JACK's process thread through it, which must never wait.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

namespace pictone {

template <typename T>
class SpscRing {
  public:
    // Holds up to `capacity` items.
    explicit SpscRing(std::size_t capacity) : items_(capacity + 1) {}

    // The producer's side: false when the ring is full (nothing is pushed).
    bool Push(const T& item) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t next = Next(tail);
        if (next == head_.load(std::memory_order_acquire)) {
            return false;
        }
        items_[tail] = item;
        tail_.store(next, std::memory_order_release);
        return true;
    }

    // The consumer's side: the oldest item, left in the ring; null when it is empty.
    const T* Front() const {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) {
            return nullptr;
        }
        return &items_[head];
    }
    // Drops the item Front gave.
    void Pop() {
        head_.store(Next(head_.load(std::memory_order_relaxed)), std::memory_order_release);
    }

    // Either side: whether nothing waits.
    bool Empty() const {
        return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
    }

  private:
    std::size_t Next(std::size_t at) const { return at + 1 == items_.size() ? 0 : at + 1; }

    std::vector<T> items_;
    std::atomic<std::size_t> head_{0};  // the next item to pop; written by the consumer
    std::atomic<std::size_t> tail_{0};  // the next slot to fill; written by the producer
};

}  // namespace pictone

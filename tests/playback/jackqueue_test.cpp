// The pieces of the JACK MIDI output that need no server: the ring between the player and JACK's
// process thread, and where in a period a message due at a time is written.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "playback/frameoffset.h"
#include "playback/spscring.h"

namespace pictone {
namespace {

TEST(SpscRing, KeepsOrderAcrossTheWrapAndRefusesWhenFull) {
    SpscRing<int> ring(3);
    EXPECT_TRUE(ring.Empty());
    EXPECT_EQ(ring.Front(), nullptr);
    int pushed = 0;
    int popped = 0;
    // Round after round fills the ring and empties part of it, so that the slots wrap.
    for (int round = 0; round < 5; ++round) {
        while (ring.Push(pushed)) {
            ++pushed;
        }
        EXPECT_EQ(pushed - popped, 3) << "round " << round;
        for (int i = 0; i < 2; ++i) {
            ASSERT_NE(ring.Front(), nullptr);
            EXPECT_EQ(*ring.Front(), popped);
            ring.Pop();
            ++popped;
        }
    }
    EXPECT_FALSE(ring.Empty());
    while (const int* front = ring.Front()) {
        EXPECT_EQ(*front, popped++);
        ring.Pop();
    }
    EXPECT_EQ(popped, pushed);
    EXPECT_TRUE(ring.Empty());
}

TEST(SpscRing, OneThreadPushesAnotherPopsEveryItemOnceInOrder) {
    constexpr int kItems = 200'000;
    SpscRing<int> ring(64);
    std::thread producer([&ring] {
        for (int i = 0; i < kItems; ++i) {
            while (!ring.Push(i)) {
                std::this_thread::yield();
            }
        }
    });
    int expected = 0;
    bool inOrder = true;
    while (expected < kItems) {
        if (const int* front = ring.Front()) {
            inOrder = inOrder && *front == expected;
            ++expected;
            ring.Pop();
        } else {
            std::this_thread::yield();
        }
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(ring.Empty());
}

TEST(FrameOffset, PlacesATimeAtItsFrameWithinThePeriod) {
    // A period of 256 frames from 1,000,000 µs to 1,005,333 µs.
    constexpr std::uint64_t kStart = 1'000'000;
    constexpr std::uint64_t kNext = 1'005'333;
    struct Case {
        std::uint64_t at;
        std::uint32_t last;
        std::uint32_t offset;
    };
    const Case cases[] = {
        {kStart, 0, 0},              // at the period's start
        {kStart - 3'000, 0, 0},      // late: at the start, not before it
        {kStart + 2'666, 0, 127},    // half way: 2666 × 256 / 5333
        {kNext - 1, 0, 255},         // the last microsecond: the last frame
        {kNext + 500, 0, 255},       // past the period: never beyond its last frame
        {kStart + 1'000, 100, 100},  // never before the message written before it
        {kStart + 4'000, 100, 192},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrameOffset(c.at, kStart, kNext, 256, c.last), c.offset)
            << "at " << c.at << ", after " << c.last;
    }
    // Without a period's length to go by, everything goes where the one before went.
    EXPECT_EQ(FrameOffset(kStart + 2'000, kStart, kStart, 256, 7), 7u);
}

}  // namespace
}  // namespace pictone

// Where in a JACK period a message due at a time goes: the frame offset of that time between the
// period's start and the next period's, never before the offset of the message written before it
// and never past the period's last frame.
#pragma once

#include <algorithm>
#include <cstdint>

namespace pictone {

// `at`, `current` and `next` on one clock (microseconds); `frames` the period's length; `last`
// the offset of the message written before in this period (0 for the first). A time before the
// period goes at its start.
inline std::uint32_t FrameOffset(std::uint64_t at, std::uint64_t current, std::uint64_t next,
                                 std::uint32_t frames, std::uint32_t last) {
    std::uint64_t offset = 0;
    if (at > current && next > current) {
        offset = (at - current) * frames / (next - current);
    }
    const std::uint64_t end = frames > 0 ? frames - 1 : 0;
    return static_cast<std::uint32_t>(
        std::clamp<std::uint64_t>(offset, std::min<std::uint64_t>(last, end), end));
}

}  // namespace pictone

#include "picture/colourindexer.h"

#include <bit>
#include <cstring>

namespace pictone {

ColourIndexer::ColourIndexer() {
    keys_.fill(kNoColour);  // kNoColour is never a colour value, so it marks an empty slot
    table_.reserve(256);
}

bool ColourIndexer::Map(const Colour* in, std::uint8_t* out, std::size_t count) {
    return MapWith([in](std::size_t i) { return in[i]; }, out, count);
}

bool ColourIndexer::MapBgr(const std::uint8_t* in, std::uint8_t* out, std::size_t count) {
    if (count == 0) {
        return true;
    }
    // B G R and the next pixel's first byte in one load; the last pixel, whose fourth byte may
    // lie past the data, byte by byte.
    const bool most = MapWith(
        [in](std::size_t i) {
            std::uint32_t v = 0;
            std::memcpy(&v, in + 3 * i, sizeof v);
            if constexpr (std::endian::native == std::endian::little) {
                v = __builtin_bswap32(v);
            }
            return static_cast<Colour>(v >> 8);
        },
        out, count - 1);
    const std::uint8_t* last = in + 3 * (count - 1);
    return most && MapWith(
                       [last](std::size_t) {
                           return static_cast<Colour>(last[2]) |
                                  (static_cast<Colour>(last[1]) << 8) |
                                  (static_cast<Colour>(last[0]) << 16);
                       },
                       out + count - 1, 1);
}

template <class Read>
bool ColourIndexer::MapWith(Read read, std::uint8_t* out, std::size_t count) {
    Colour last = last_;
    std::uint8_t lastIndex = lastIndex_;
    for (std::size_t i = 0; i < count; ++i) {
        const Colour c = read(i);
        // Pixel art repeats colours along a row, so most pixels stop at this test.
        if (c != last) {
            std::size_t slot = (c * 0x9E3779B1u) >> (32 - kSlotBits);
            while (keys_[slot] != c) {
                if (keys_[slot] == kNoColour) {
                    if (table_.size() == 256) {
                        last_ = last;
                        lastIndex_ = lastIndex;
                        return false;
                    }
                    keys_[slot] = c;
                    values_[slot] = static_cast<std::uint8_t>(table_.size());
                    table_.push_back(c);
                    break;
                }
                slot = (slot + 1) & (kSlots - 1);
            }
            last = c;
            lastIndex = values_[slot];
        }
        out[i] = lastIndex;
    }
    last_ = last;
    lastIndex_ = lastIndex;
    return true;
}

}  // namespace pictone

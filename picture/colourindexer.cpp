#include "picture/colourindexer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace pictone {

ColourIndexer::ColourIndexer(const MatchKernels& kernels) : kernels_(kernels) {
    keys_.fill(kNoColour);  // kNoColour is never a colour value, so it marks an empty slot
    table_.reserve(256);
}

bool ColourIndexer::Map(const Colour* in, std::uint8_t* out, std::size_t count) {
    return MapBlocks<1, 0>(
        in, out, count,
        [this](const Colour* from, std::size_t n, std::uint8_t* to) {
            return kernels_.colours(from, n, list_, to);
        },
        [this](const Colour* from, std::uint8_t* to, std::size_t n) {
            return MapWith([from](std::size_t i) { return from[i]; }, to, n);
        });
}

bool ColourIndexer::MapBgr(const std::uint8_t* in, std::uint8_t* out, std::size_t count) {
    return MapBlocks<3, kMatchBgrSlack>(
        in, out, count,
        [this](const std::uint8_t* from, std::size_t n, std::uint8_t* to) {
            return kernels_.bgr(from, n, list_, to);
        },
        [this](const std::uint8_t* from, std::uint8_t* to, std::size_t n) {
            return MapBgrOneByOne(from, to, n);
        });
}

// kStep: source elements to a pixel; kSlack: pixels the vector comparison needs after a block.
// match(in, count, out) is the vector comparison, oneByOne(in, out, count) the table's way.
template <std::size_t kStep, std::size_t kSlack, class T, class Match, class OneByOne>
bool ColourIndexer::MapBlocks(const T* in, std::uint8_t* out, std::size_t count, Match match,
                              OneByOne oneByOne) {
    std::size_t i = 0;
    while (i < count) {
        if (matching_ && list_.count > 0) {
            i += match(in + kStep * i, count - i, out + i);
            const std::size_t rest = count - i;
            if (rest == 0) {
                return true;
            }
            if (rest < kMatchBlock + kSlack) {
                // Too few pixels left for the comparison to read in place: compare a copy,
                // padded with the last pixel to whole blocks.
                const std::size_t padded = (rest <= kMatchBlock ? 1 : 2) * kMatchBlock + kSlack;
                T copy[(2 * kMatchBlock + kSlack) * kStep];
                std::uint8_t found[2 * kMatchBlock + kSlack];
                std::copy(in + kStep * i, in + kStep * count, copy);
                for (std::size_t k = rest; k < padded; ++k) {
                    std::copy(copy + kStep * (rest - 1), copy + kStep * rest, copy + kStep * k);
                }
                if (match(copy, padded, found) >= rest) {
                    std::memcpy(out + i, found, rest);
                    return true;
                }
            }
        }
        // A block with a colour the comparison does not know yet, or, once the picture has too
        // many colours for it, the rest.
        const std::size_t n = matching_ ? std::min(kMatchBlock, count - i) : count - i;
        if (!oneByOne(in + kStep * i, out + i, n)) {
            return false;
        }
        i += n;
        UpdateList();
    }
    return true;
}

void ColourIndexer::UpdateList() {
    if (!matching_) {
        return;
    }
    if (table_.size() > kMatchColours) {
        matching_ = false;
        return;
    }
    while (list_.count < table_.size()) {
        list_.Add(table_[list_.count]);
    }
}

bool ColourIndexer::MapBgrOneByOne(const std::uint8_t* in, std::uint8_t* out, std::size_t count) {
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

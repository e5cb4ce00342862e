// A file's colour palette as a table of distinct colours plus a lookup from file index to table
// index, so that palette entries of equal colour share one index.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "picture/bitmap.h"

namespace pictone {

// Lookup value of a file index past the end of the palette. It has bit 8 set, so decoders OR
// the looked-up values of a row together and test that bit once per row.
inline constexpr std::uint16_t kBadIndex = 0x100;

struct PaletteMap {
    std::vector<Colour> table;                // distinct colours, in palette order
    std::array<std::uint16_t, 256> lookup{};  // file index -> table index, or kBadIndex
};

// palette: at most 256 colour values (top byte 0) or kSeeThrough.
PaletteMap MapPalette(std::span<const Colour> palette);

}  // namespace pictone

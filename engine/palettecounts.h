// What is known of each palette colour of the loaded picture, as the colour page's legend tells it:
// its track letter, or that it is silent, and how many notes (pixels) it plays.
#pragma once

#include <array>
#include <cstdint>

#include "engine/converterstate.h"
#include "picture/bitmap.h"

namespace pictone {

// How many pixels of each palette colour the picture holds; see-through pixels count for none.
std::array<std::int64_t, kPaletteCapacity> PalettePixelCounts(
    const Bitmap& picture, const std::array<Colour, kPaletteCapacity>& palette, int count);

// The track letter (A to O, Z) of each palette colour when palette entry `silent` stays silent
// (-1: none does), in the order the score gives them: brightest first, equal brightness in palette
// order, at most 16 tracks. 0 for a colour that plays no track.
std::array<char, kPaletteCapacity> PaletteTrackLetters(
    const std::array<Colour, kPaletteCapacity>& palette, int count, int silent);

}  // namespace pictone

// Builds small BMP files for tests: uncompressed 24-bit, bottom-up, rows padded to 4 bytes.
#pragma once

#include <string>
#include <vector>

#include "picture/bitmap.h"

namespace pictone::test {

// pixels: width × height colour values, row by row, top row first.
std::string MakeBmp24(int width, int height, const std::vector<Colour>& pixels);

// A picture whose rows are given as strings of palette characters, top row first; each character
// is looked up in `colours` by its position in `keys`.
std::vector<Colour> PixelsFromRows(const std::vector<std::string>& rows, const std::string& keys,
                                   const std::vector<Colour>& colours);

inline constexpr Colour kRed = 0x0000FF;
inline constexpr Colour kGreen = 0x00FF00;
inline constexpr Colour kBlue = 0xFF0000;
inline constexpr Colour kWhite = 0xFFFFFF;
inline constexpr Colour kBlack = 0x000000;

}  // namespace pictone::test

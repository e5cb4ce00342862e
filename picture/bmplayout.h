// The header fields of a BMP file, read and checked: what the pixel decoder needs to know.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "picture/bitmap.h"

namespace pictone {

enum class BmpCoding {
    kRgb,        // uncompressed: palette indexes (1-8 bits), 5-5-5 (16), B G R (24), B G R x (32)
    kRle8,       // run-length coded 8-bit indexes
    kRle4,       // run-length coded 4-bit indexes
    kBitFields,  // 16 or 32 bits with a mask per channel
    kPng,        // the pixel data is a whole PNG file
};

struct BmpLayout {
    int width = 0;
    int height = 0;  // always positive; topDown tells the row order
    bool topDown = false;
    int bitsPerPixel = 0;
    BmpCoding coding = BmpCoding::kRgb;
    std::array<std::uint32_t, 3> masks{};  // red, green, blue: 16 and 32 bits per pixel
    std::vector<Colour> palette;           // 1 to 256 colours for 1 to 8 bits per pixel
    // Bytes from one row to the next as an uncompressed file stores them (the width in bits
    // rounded up to 4 bytes); for run-length data the length of row its runs may fill.
    std::size_t rowBytes = 0;
    // The pixel data: from the data offset to the end of the file (for kPng only the embedded
    // file). For uncompressed pictures it is known to hold every row.
    std::span<const std::uint8_t> pixels;
};

// Reads and checks the headers of the BMP file held in file. Answers false for anything that is
// not a BMP the decoder can read exactly; see the list in the source.
bool ReadBmpLayout(std::span<const std::uint8_t> file, BmpLayout& layout);

}  // namespace pictone

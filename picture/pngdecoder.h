// PNG pictures, decoded by QImageReader after a check of the file's chunk structure.
#pragma once

#include <cstdint>
#include <span>

#include "picture/bitmap.h"

namespace pictone {

// True when bytes start with the PNG signature.
bool HasPngSignature(std::span<const std::uint8_t> bytes);

// Decodes the PNG file held in file into bitmap. Answers false, leaving bitmap empty, for a file
// that is not a complete PNG (every chunk present up to IEND), one whose declared size is more
// than its compressed data can hold, or one QImageReader cannot decode. May throw
// std::bad_alloc.
bool DecodePng(std::span<const std::uint8_t> file, Bitmap& bitmap);

}  // namespace pictone

// Our strict BMP decoder: it gives exactly the pixels the file holds, or refuses the file.
#pragma once

#include <cstdint>
#include <span>

#include "picture/bitmap.h"

namespace pictone {

// Decodes the BMP file held in file into bitmap. Answers false, leaving bitmap empty, for a file
// that cannot be decoded exactly. May throw std::bad_alloc.
bool DecodeBmp(std::span<const std::uint8_t> file, Bitmap& bitmap);

}  // namespace pictone

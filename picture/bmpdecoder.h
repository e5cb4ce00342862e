// Our strict BMP decoder: it gives exactly the pixels the file holds, or refuses the file.
#pragma once

#include <cstdint>
#include <span>

#include "picture/bitmap.h"
#include "picture/imageload.h"

namespace pictone {

// Decodes the BMP file held in file into bitmap. Answers kUnreadable, leaving bitmap empty, for a
// file that cannot be decoded exactly, and kTooHigh, also leaving it empty, for a sound file of
// more than maxRows rows, whose data is checked without being stored. May throw std::bad_alloc.
// A large uncompressed picture is decoded in two bands of columns at once, on two threads, when
// options allow it.
LoadOutcome DecodeBmp(std::span<const std::uint8_t> file, int maxRows, Bitmap& bitmap,
                      const DecodeOptions& options = {});

}  // namespace pictone

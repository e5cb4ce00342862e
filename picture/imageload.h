// Loading a picture file into a Bitmap. The format is chosen by the file's content, from an
// explicit list: BMP (our own decoder) and PNG (through libpng). Anything else fails.
//
// A picture taller than the caller's row limit is never stored: its data is decoded with a
// working set of about a row, so that a corrupt file is still told apart from a sound one, and
// then it is refused.
#pragma once

#include <climits>
#include <cstdint>
#include <span>
#include <string>

#include "picture/bitmap.h"

namespace pictone {

enum class LoadOutcome {
    kLoaded,      // the picture is in the bitmap
    kTooHigh,     // the file decodes, but has more rows than the limit; the bitmap is empty
    kUnreadable,  // not a file of a known format, or one that cannot be decoded exactly
};

inline constexpr int kNoRowLimit = INT_MAX;

// Replaces bitmap with the picture in the file at path (UTF-8). A file that cannot be opened is
// kUnreadable. Never throws: a picture too large for the memory at hand is kUnreadable.
LoadOutcome LoadPicture(const std::string& path, int maxRows, Bitmap& bitmap);

// The same for a file's bytes held in memory.
LoadOutcome DecodePicture(std::span<const std::uint8_t> bytes, int maxRows, Bitmap& bitmap);

}  // namespace pictone

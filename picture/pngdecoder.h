// PNG pictures, decoded a row at a time through libpng's row interface after a check of the
// file's chunk structure.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "picture/bitmap.h"
#include "picture/imageload.h"

namespace pictone {

// True when bytes start with the PNG signature.
bool HasPngSignature(std::span<const std::uint8_t> bytes);

// The width and height that the file's header declares, or {0, 0} when it has no readable one.
std::pair<int, int> PngSize(std::span<const std::uint8_t> file);

// Decodes the PNG file held in file into bitmap. A pixel's colour is its stored colour, whatever
// its alpha, except that a see-through pixel (alpha 0, the tRNS key colour, a palette entry whose
// alpha is 0) is kSeeThrough; 16-bit samples become round(v × 255 / 65535), and grey samples of
// fewer bits are scaled to 0-255 exactly. Answers kUnreadable, leaving bitmap
// empty, for a file that is not a complete PNG (every chunk present up to IEND, every checksum
// of a critical chunk right), one whose declared size is more than its compressed data can
// hold, one whose pixels use an index past the palette, or one libpng cannot decode. A sound
// file of more than maxRows rows is decoded a row at a time without being stored and answers
// kTooHigh. One wider than kMaxColumns answers kTooWide, one whose rows show more than
// options.maxColours colours kTooManyColours (see DecodeOptions). May throw std::bad_alloc.
LoadOutcome DecodePng(std::span<const std::uint8_t> file, int maxRows, Bitmap& bitmap,
                      const DecodeOptions& options = {});

}  // namespace pictone

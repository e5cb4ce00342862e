// Loading a picture file into a Bitmap. The format is chosen by the file's content, from an
// explicit list: BMP (our own decoder), PNG (through libpng) and GIF (our own decoder). Anything
// else fails.
//
// A picture taller than the caller's row limit is never stored: its data is decoded with a
// working set of about a row, so that a corrupt file is still told apart from a sound one, and
// then it is refused.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "picture/bitmap.h"

namespace pictone {

enum class LoadOutcome {
    kLoaded,          // the picture is in the bitmap
    kTooHigh,         // the file decodes, but has more rows than the limit; the bitmap is empty
    kUnreadable,      // not a file of a known format, or one that cannot be decoded exactly
    kTooWide,         // the header declares more than kMaxColumns columns; nothing is decoded
    kTooManyColours,  // the decoded pixels showed more colours than the limit; decoding stopped
};

inline constexpr int kNoRowLimit = INT_MAX;

// The widest picture of any format: 2^22 columns (about 300 MB of pixels at 75 rows). A wider
// one is refused from its header, before any pixel is stored, whatever its data.
inline constexpr int kMaxColumns = 1 << 22;

// What a picture refused as kTooManyColours leaves its caller: its height and the distinct
// colours its decoded pixels showed until the decoder stopped, in the order it met them (row by
// row within a band of rows and columns), at least one more than the limit.
struct ColourRefusal {
    int height = 0;
    std::vector<Colour> colours;
};

// How a decoder may go about its work.
struct DecodeOptions {
    // Whether a large picture may be decoded on more than one thread.
    bool threads = true;
    // With threads: at most this many threads for the work that splits into parts (a GIF's
    // frames); 0 takes the machine's cores. The picture is the same for every count.
    unsigned threadCount = 0;
    // A picture whose decoded pixels show more colours than this (see-through pixels are none)
    // is refused as kTooManyColours as soon as the decoder sees them, before the rest is
    // decoded. Limits of 256 and more are not checked. When refusal is given, it is filled in.
    int maxColours = INT_MAX;
    ColourRefusal* refusal = nullptr;
    // Reads the file's bytes from an offset into a buffer, answering false when they cannot all
    // be read. When given, the pixel rows of an uncompressed picture are read through it in
    // pieces into a small buffer the decoder reuses, rather than from the bytes in view: the
    // pages of a mapped file then never become resident. May be called from two threads at once.
    std::function<bool(std::size_t offset, std::span<std::uint8_t> into)> readAt;
};

// Replaces bitmap with the picture in the file at path (UTF-8). A file that cannot be opened is
// kUnreadable. Never throws: a picture too large for the memory at hand is kUnreadable.
// maxColours and refusal: see DecodeOptions.
LoadOutcome LoadPicture(const std::string& path, int maxRows, Bitmap& bitmap,
                        int maxColours = INT_MAX, ColourRefusal* refusal = nullptr);

// The same for a file's bytes held in memory.
LoadOutcome DecodePicture(std::span<const std::uint8_t> bytes, int maxRows, Bitmap& bitmap,
                          const DecodeOptions& options = {});

}  // namespace pictone

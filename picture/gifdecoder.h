// GIF pictures (GIF87a and GIF89a), decoded from memory by our own LZW decoder (giflzw.h) after a
// check of the file's block structure.
//
// The picture is the logical screen, grown to hold every frame. Pixels no frame covers, and a
// frame's transparent index, are see-through (kSeeThrough). An animated GIF's frames are each
// composed onto the screen by the disposal method of the frame before (none and "leave" keep the
// screen, "background" makes the frame's area see-through again, "previous" puts back what the
// frame covered) and laid side by side from left to right: frame k fills columns k × width to
// (k + 1) × width − 1.
#pragma once

#include <cstdint>
#include <span>

#include "picture/bitmap.h"
#include "picture/imageload.h"

namespace pictone {

// True when bytes start with "GIF87a" or "GIF89a".
bool HasGifSignature(std::span<const std::uint8_t> bytes);

// Decodes the GIF file held in file into bitmap. Answers kUnreadable, leaving bitmap empty, for a
// file cut short (every block up to the trailer must be there), broken LZW data (see giflzw.h),
// data that ends before its frame is complete, a pixel whose index lies past its colour table
// (other than the frame's transparent index, which may), and a frame without a colour table.
// Frames side by side wider than kMaxColumns answer kTooWide before anything is decoded. Then
// every frame's data is checked code by code (in time that grows with the data, not with the
// pixels it stands for) before any pixel is stored; a sound file of more than maxRows rows then
// answers kTooHigh. Pixels that show more than
// options.maxColours colours answer kTooManyColours (see DecodeOptions): the check of the codes
// tells the colours each frame draws, so such a picture is never stored; its frames are composed
// only up to the one that shows a colour too many, to tell the colours in the order shown. With
// options.threads, a large animation's frames are decoded side by side on threads of their own
// (options.threadCount, or one a core, up to four) while the calling thread composes them in
// order; the picture is the same for any number of threads. May throw std::bad_alloc.
LoadOutcome DecodeGif(std::span<const std::uint8_t> file, int maxRows, Bitmap& bitmap,
                      const DecodeOptions& options = {});

}  // namespace pictone

// Builds small GIF files for tests through giflib's encoder: a logical screen with an optional
// global colour table, and frames with their own place, optional local table, interlacing,
// transparent index and disposal method.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/bitmap.h"

namespace pictone::test {

struct GifFrameFields {
    int left = 0;
    int top = 0;
    int width = 1;
    int height = 1;
    bool interlaced = false;
    std::vector<Colour> localTable;     // empty: the frame uses the global table
    int transparent = -1;               // the transparent index, or -1
    int disposal = 0;                   // 0 to 3; written in a graphic control extension
    bool control = false;               // write the extension even without transparency or disposal
    std::vector<std::uint8_t> indexes;  // width × height, row by row, top row first
};

struct GifFields {
    int width = 1;  // the logical screen
    int height = 1;
    std::vector<Colour> globalTable;  // empty: none
    std::vector<GifFrameFields> frames;
};

// The file's bytes: GIF89a when a frame has an extension, else GIF87a. Tables are padded to a
// power of two with black. An interlaced frame's rows are written in the four passes' order.
std::string MakeGif(const GifFields& fields);

// A one-frame GIF of width × height pixels given row by row (at most 256 distinct colours, in
// the global table in order of appearance); pixels equal to kSeeThrough use a transparent index.
std::string MakeGifPicture(int width, int height, const std::vector<Colour>& pixels,
                           bool interlaced = false);

}  // namespace pictone::test

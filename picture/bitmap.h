// The picture being converted: a width × height grid of colour values, loaded from a BMP or PNG
// file (see imageload.h).
//
// Colour values hold red in the low byte, then green, then blue, and 0 in the top byte; alpha is
// ignored, except that a see-through pixel (alpha 0 in a PNG, a GIF's transparent index) holds
// kSeeThrough, whatever colour the file stores for it. A read outside the picture gives
// kNoColour. Neither equals a colour value.
//
// Storage is column-major, because every consumer walks the picture column by column. A picture of
// at most 256 distinct colours is held as one byte per pixel indexing a table of distinct colours
// (a 2,000,000 × 75 picture then takes 150 MB, not 600 MB); a picture with more colours holds the
// colour values themselves. Loops read whole columns through IndexColumn() or ColourColumn()
// rather than calling Pixel() for every pixel.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/largepages.h"

namespace pictone {

using Colour = std::uint32_t;
inline constexpr Colour kNoColour = 0xFFFFFFFFu;
// A see-through pixel: never a note and not one of the picture's colours. Its top byte sets it
// apart from every colour value, so loops over colours skip it with one comparison.
inline constexpr Colour kSeeThrough = 0x01000000u;

// Pixel storage, column by column.
// A decoder writes every pixel, so the storage is not cleared first; a picture of hundreds of
// megabytes lives on huge pages.
using IndexStorage = std::vector<std::uint8_t, LargePageAllocator<std::uint8_t>>;
using ColourStorage = std::vector<Colour, LargePageAllocator<Colour>>;

class Bitmap {
  public:
    Bitmap() = default;  // an empty 0 × 0 picture

    int Width() const { return width_; }
    int Height() const { return height_; }

    Colour Pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) {
            return kNoColour;
        }
        const std::size_t i = static_cast<std::size_t>(x) * static_cast<std::size_t>(height_) +
                              static_cast<std::size_t>(y);
        return indexed_ ? table_[indexes_[i]] : colours_[i];
    }

    // True when the picture is held as indexes into IndexColours().
    bool IsIndexed() const { return indexed_; }
    // The distinct colours of an indexed picture (no two equal); empty otherwise.
    std::span<const Colour> IndexColours() const { return table_; }
    // Column x of an indexed picture: Height() indexes, top row first.
    const std::uint8_t* IndexColumn(int x) const {
        return indexes_.data() + static_cast<std::size_t>(x) * static_cast<std::size_t>(height_);
    }
    // Column x of a picture that is not indexed: Height() colour values, top row first.
    const Colour* ColourColumn(int x) const {
        return colours_.data() + static_cast<std::size_t>(x) * static_cast<std::size_t>(height_);
    }

    // Replaces the content with the picture in the file at path (UTF-8), however tall. Answers
    // false for any file that cannot be opened or decoded exactly; the picture is then empty.
    // (LoadPicture in imageload.h takes a row limit.)
    bool LoadFromFile(const std::string& path);

    // Replaces the content with width × height pixels given row by row, top row first. A value
    // of kSeeThrough stays see-through; other values lose their top byte.
    void Assign(int width, int height, std::span<const Colour> rowMajor);

    // Makes the picture empty (0 × 0).
    void Clear();

    // For decoders: replace the content with prepared column-major storage. table must hold
    // distinct colours and every index must be below its size.
    void AdoptIndexed(int width, int height, std::vector<Colour> table, IndexStorage indexes);
    void AdoptColours(int width, int height, ColourStorage colours);

  private:
    int width_ = 0;
    int height_ = 0;
    bool indexed_ = true;
    std::vector<Colour> table_;
    IndexStorage indexes_;
    ColourStorage colours_;
};

}  // namespace pictone

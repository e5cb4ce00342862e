// Assembles a decoded picture in the column-major storage of Bitmap.
//
// Decoders read the file row by row, but the picture is kept column by column, and writing a
// row straight into column-major storage touches a new cache line for every pixel. So decoders
// decode a tile (a few hundred columns of a band of rows, small enough to stay in cache) in row
// order and hand it here, where it is transposed into the picture's columns.
//
// Two kinds of source:
// - indexed (palette files): tile values are indexes into a table of distinct colours given up
//   front; colours of the table that no pixel uses are dropped at the end;
// - colours (true-colour files): tile values are colour values, given a byte index each as long
//   as the picture has at most 256 distinct colours; at the 257th the builder switches to holding
//   colour values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/bitmap.h"
#include "picture/colourindexer.h"

namespace pictone {

// A tile: `columns` pixels of each of `rows` rows, starting at column x and row y (row 0 is the
// top row). Row r of the tile starts `stride` values after row r - 1.
struct Tile {
    int x = 0;
    int y = 0;
    int columns = 0;
    int rows = 0;
    std::size_t stride = 0;
};

// The tile size decoders use for a picture: columns a multiple of 8 (so that tiles of 1-, 2-
// and 4-bit rows start on a byte), rows at most a band, about 32,768 pixels in all.
struct TileShape {
    int columns = 0;
    int rows = 0;
};
TileShape ChooseTileShape(int width, int height);

// Whether the decoded picture is kept, or only its data checked (a picture over the row limit).
enum class BuildMode { kStore, kCheckOnly };

class PictureBuilder {
  public:
    // Allocates width × height bytes (may throw std::bad_alloc) unless mode is kCheckOnly, when
    // tiles are dropped and nothing is allocated. The caller has checked that the file holds
    // data for that many pixels.
    PictureBuilder(int width, int height, BuildMode mode = BuildMode::kStore);

    // Whether tiles are kept: a decoder may skip producing tile values when they are not.
    bool Stores() const { return store_; }

    // Indexed source: the table of distinct colours that tile values index.
    void SetTable(std::vector<Colour> table);
    // Puts a tile of indexes into the table given by SetTable.
    void PutIndexes(const Tile& tile, const std::uint8_t* values);

    // Colour source: puts a tile of colour values (top byte 0).
    void PutColours(const Tile& tile, const Colour* values);

    // Hands the finished picture to bitmap (an empty one in kCheckOnly mode). The builder is
    // empty afterwards.
    void Finish(Bitmap& bitmap);

  private:
    void SwitchToColours();

    int width_;
    int height_;
    bool store_;
    bool fromTable_ = false;  // indexes come from SetTable's table, not from the indexer
    bool holdsColours_ = false;
    std::vector<Colour> table_;
    IndexStorage indexes_;
    ColourStorage colours_;
    ColourIndexer indexer_;
    std::vector<std::uint8_t> scratch_;  // a tile of indexes for PutColours
};

}  // namespace pictone

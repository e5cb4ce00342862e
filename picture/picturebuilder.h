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
//
// A large picture can be built in two bands of columns at once, one thread each (SplitAt): each
// band has a colour indexer of its own, and JoinBands makes one table of them, the same table a
// single band would have made.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "picture/bitmap.h"
#include "picture/colourindexer.h"
#include "picture/imageload.h"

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

// Whether the decoded picture is kept, or only its data checked (a picture over the row limit),
// or its colours counted against the colour limit without keeping a pixel (a picture known to
// show too many, whose refusal still tells the colours in the order decoding meets them).
enum class BuildMode { kStore, kCheckOnly, kCountOnly };

class PictureBuilder {
  public:
    // Allocates width × height bytes (may throw std::bad_alloc) unless mode is kCheckOnly, when
    // tiles are dropped and nothing is allocated, or kCountOnly, when tiles count towards the
    // colour limit (see SetColourLimit) and are then dropped. The caller has checked that the
    // file holds data for that many pixels.
    PictureBuilder(int width, int height, BuildMode mode = BuildMode::kStore);

    // Whether tiles are kept: a decoder may skip producing tile values when they are not.
    bool Stores() const { return store_; }

    // Indexed source: the table of distinct colours that tile values index.
    void SetTable(std::vector<Colour> table);
    // Puts a tile of indexes into the table given by SetTable, for band `band` (see PutColours).
    void PutIndexes(const Tile& tile, const std::uint8_t* values, int band = 0);

    // A picture of more than `most` colours (see-through is none) is refused as soon as a band's
    // tiles show one colour more: TooManyColours() then answers true, and the decoder stops.
    // Tiles put after that are dropped. Call before any tile is put. Two bands count their own
    // colours, so a picture whose bands show at most `most` each is told only when complete.
    // A limit of 256 or more is not checked.
    void SetColourLimit(int most);
    bool TooManyColours() const;
    // The same for one band, which its own thread may ask while the other band is being put.
    bool TooManyColours(int band) const { return bands_[static_cast<std::size_t>(band)].tooMany; }
    // After TooManyColours(): fills refusal (when given) with the picture's height and the
    // colours shown, the first band's before the second's, and answers kTooManyColours.
    LoadOutcome RefuseColours(ColourRefusal* refusal) const;

    // Colour source: puts a tile of colour values (top byte 0, or kSeeThrough) of band `band`.
    // Answers false, keeping nothing of the tile, when the picture is split and the band has met
    // more colours than byte indexes can tell apart: the band stops there, and after JoinBands its
    // tiles from BandResume(band) on are put again. Unsplit, it always answers true.
    bool PutColours(const Tile& tile, const Colour* values, int band = 0);

    // The same for a tile of 24-bit pixels stored B G R: rows[r] holds the tile's row r.
    bool PutBgr(const Tile& tile, std::span<const std::uint8_t* const> rows, int band = 0);

    // Splits the columns into two bands, [0, at) and [at, width), for two threads to put the tiles
    // of one band each (no tile crosses `at`). Call before any tile is put.
    void SplitAt(int at);
    // After every band's tiles are put (or a band stopped): joins the bands' colour tables.
    // Answers false when the colours do not fit byte indexes: the builder then holds colour
    // values, keeping the tiles put so far, and each band's columns from BandResume(band) to its
    // end are still to be put.
    bool JoinBands();
    // After JoinBands answered true: whether the second band's indexes must be brought to the
    // joined table, which RenumberColumns does for the columns [begin, end) of that band. Two
    // threads may each do a part at once. Finish needs every column done.
    bool Renumbers() const { return renumbers_; }
    void RenumberColumns(int begin, int end);
    int BandResume(int band) const { return bands_[static_cast<std::size_t>(band)].resume; }

    // Hands the finished picture to bitmap (an empty one in kCheckOnly mode). The builder is
    // empty afterwards.
    void Finish(Bitmap& bitmap);

  private:
    // A band of columns [begin, end); tiles from column `resume` on are not kept.
    struct Band {
        int begin = 0;
        int end = 0;
        int resume = 0;
        ColourIndexer indexer;
        std::vector<std::uint8_t> scratch;  // a tile of indexes for PutColours
        std::vector<Colour> colours;        // a tile of colour values for PutBgr
        // The colour limit: table entries of an indexed source no tile of the band has shown
        // yet (1) or that are no colour or shown already (0), the colours shown, and whether
        // they are more than the limit.
        std::array<std::uint8_t, 256> unshown{};
        std::vector<Colour> shown;
        bool tooMany = false;
    };

    void SwitchToColours();
    // The colour limit on a tile of indexes into the table; on the colours a band's indexer
    // has met.
    void CountShown(Band& band, const Tile& tile, const std::uint8_t* values);
    void CountMet(Band& band);
    void PrepareLimit();

    int width_;
    int height_;
    bool store_;
    bool counts_;             // tiles are counted against the colour limit (stored or not)
    bool fromTable_ = false;  // indexes come from SetTable's table, not from the indexer
    bool holdsColours_ = false;
    bool joined_ = false;       // table_ holds the joined tables of two bands
    bool renumbers_ = false;    // the second band's indexes go through renumber_ to table_
    int colourLimit_ = -1;      // -1: none
    bool countsTable_ = false;  // the table holds more colours than the limit: tiles are counted
    std::array<std::uint8_t, 256> renumber_{};
    std::vector<Colour> table_;
    IndexStorage indexes_;
    ColourStorage colours_;
    std::vector<Band> bands_;
};

}  // namespace pictone

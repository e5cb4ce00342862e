// Gives each distinct colour of a picture a byte index, as long as there are at most 256.
//
// While the picture has met at most kMatchColours colours, blocks of pixels are compared with
// all of them at once by vector instructions (colourmatch.h); only a block that holds a colour not
// met yet goes through the table of distinct colours a pixel at a time. Either way the colours
// get their indexes in the order they are first met.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/bitmap.h"
#include "picture/colourmatch.h"

namespace pictone {

class ColourIndexer {
  public:
    // kernels: the vector comparisons to use (tests pass each one the processor runs).
    explicit ColourIndexer(const MatchKernels& kernels = BestMatchKernels());

    // Writes the index of in[i] to out[i] for i < count, adding new colours to the table. Answers
    // false, with out only partly written, when a 257th distinct colour appears. Colours must have
    // a top byte of 0, or be kSeeThrough.
    bool Map(const Colour* in, std::uint8_t* out, std::size_t count);
    // The same for count pixels of 24 bits stored B G R, as a BMP file holds them. Reads only the
    // 3 × count bytes at in.
    bool MapBgr(const std::uint8_t* in, std::uint8_t* out, std::size_t count);

    // The distinct colours met so far; index i of Map() stands for Table()[i].
    const std::vector<Colour>& Table() const { return table_; }

  private:
    template <class Read>
    bool MapWith(Read read, std::uint8_t* out, std::size_t count);
    bool MapBgrOneByOne(const std::uint8_t* in, std::uint8_t* out, std::size_t count);
    // The pixels through the vector comparison wherever it knows every colour of a block, the
    // other blocks one pixel at a time.
    template <std::size_t kStep, std::size_t kSlack, class T, class Match, class OneByOne>
    bool MapBlocks(const T* in, std::uint8_t* out, std::size_t count, Match match,
                   OneByOne oneByOne);
    // Brings the vector comparison's list up to the table, or stops using it when the table has
    // grown past kMatchColours.
    void UpdateList();

    // Open addressing at most half full: 256 colours in 512 slots.
    static constexpr std::size_t kSlots = 512;
    static constexpr unsigned kSlotBits = 9;

    std::array<Colour, kSlots> keys_;
    std::array<std::uint8_t, kSlots> values_{};
    std::vector<Colour> table_;
    Colour last_ = kNoColour;
    std::uint8_t lastIndex_ = 0;
    const MatchKernels& kernels_;
    MatchList list_;
    bool matching_ = true;  // the table has at most kMatchColours colours
};

}  // namespace pictone

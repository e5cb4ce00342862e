// Gives each distinct colour of a picture a byte index, as long as there are at most 256.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/bitmap.h"

namespace pictone {

class ColourIndexer {
  public:
    ColourIndexer();

    // Writes the index of in[i] to out[i] for i < count, adding new colours to the table. Answers
    // false, with out only partly written, when a 257th distinct colour appears. Colours must have
    // a top byte of 0.
    bool Map(const Colour* in, std::uint8_t* out, std::size_t count);
    // The same for count pixels of 24 bits stored B G R, as a BMP file holds them.
    bool MapBgr(const std::uint8_t* in, std::uint8_t* out, std::size_t count);

    // The distinct colours met so far; index i of Map() stands for Table()[i].
    const std::vector<Colour>& Table() const { return table_; }

  private:
    template <class Read>
    bool MapWith(Read read, std::uint8_t* out, std::size_t count);

    // Open addressing at most half full: 256 colours in 512 slots.
    static constexpr std::size_t kSlots = 512;
    static constexpr unsigned kSlotBits = 9;

    std::array<Colour, kSlots> keys_;
    std::array<std::uint8_t, kSlots> values_{};
    std::vector<Colour> table_;
    Colour last_ = kNoColour;
    std::uint8_t lastIndex_ = 0;
};

}  // namespace pictone

#include "picture/colourindexer.h"

namespace pictone {

ColourIndexer::ColourIndexer() {
    keys_.fill(kNoColour);  // kNoColour is never a colour value, so it marks an empty slot
    table_.reserve(256);
}

bool ColourIndexer::Map(const Colour* in, std::uint8_t* out, std::size_t count) {
    Colour last = last_;
    std::uint8_t lastIndex = lastIndex_;
    for (std::size_t i = 0; i < count; ++i) {
        const Colour c = in[i];
        // Pixel art repeats colours along a row, so most pixels stop at this test.
        if (c != last) {
            std::size_t slot = (c * 0x9E3779B1u) >> (32 - kSlotBits);
            while (keys_[slot] != c) {
                if (keys_[slot] == kNoColour) {
                    if (table_.size() == 256) {
                        last_ = last;
                        lastIndex_ = lastIndex;
                        return false;
                    }
                    keys_[slot] = c;
                    values_[slot] = static_cast<std::uint8_t>(table_.size());
                    table_.push_back(c);
                    break;
                }
                slot = (slot + 1) & (kSlots - 1);
            }
            last = c;
            lastIndex = values_[slot];
        }
        out[i] = lastIndex;
    }
    last_ = last;
    lastIndex_ = lastIndex;
    return true;
}

}  // namespace pictone

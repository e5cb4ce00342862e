#include "picture/bmprle.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pictone {

bool DecodeRunLength(const BmpLayout& layout, const PaletteMap& palette, PictureBuilder& builder) {
    const auto width = static_cast<std::size_t>(layout.width);
    const auto height = static_cast<std::size_t>(layout.height);
    const std::uint8_t* data = layout.pixels.data();
    const std::size_t size = layout.pixels.size();
    const bool four = layout.coding == BmpCoding::kRle4;
    const std::array<std::uint16_t, 256>& lookup = palette.lookup;

    // Pixels that delta, end-of-line and end-of-picture codes skip are not given by the file.
    // They get palette entry 0, the colour the format's background stands for; leaving them out
    // is not possible in a picture where every pixel becomes a note. The layout checks made
    // sure the palette has an entry 0 and that the data is large enough to account for this
    // buffer.
    std::vector<std::uint8_t> rows(width * height, static_cast<std::uint8_t>(lookup[0] & 0xFFu));
    std::uint16_t seen = lookup[0];  // OR of all looked-up values: kBadIndex marks a bad index

    std::size_t x = 0;
    std::size_t fileRow = 0;  // rows are stored bottom row first
    std::size_t at = 0;
    bool ended = false;
    while (!ended) {
        if (size - at < 2) {
            // Data that stops after the last row's end-of-line code lacks only the final
            // end-of-picture code; anything shorter leaves pixels unknown.
            if (fileRow < height) {
                return false;
            }
            break;
        }
        const std::uint8_t count = data[at];
        const std::uint8_t code = data[at + 1];
        at += 2;
        if (count != 0) {
            // A run: count pixels of one value (RLE4: two values taking turns).
            if (fileRow >= height || count > width - x) {
                return false;
            }
            std::uint8_t* out = rows.data() + (height - 1 - fileRow) * width + x;
            if (four) {
                const std::uint16_t even = lookup[code >> 4];
                const std::uint16_t odd = lookup[code & 0x0F];
                seen |= even | (count > 1 ? odd : 0);
                for (std::size_t i = 0; i < count; ++i) {
                    out[i] = static_cast<std::uint8_t>((i % 2 == 0 ? even : odd) & 0xFFu);
                }
            } else {
                const std::uint16_t value = lookup[code];
                seen |= value;
                std::fill_n(out, count, static_cast<std::uint8_t>(value & 0xFFu));
            }
            x += count;
            continue;
        }
        switch (code) {
            case 0:  // end of line
                x = 0;
                ++fileRow;
                break;
            case 1:  // end of picture
                ended = true;
                break;
            case 2: {  // delta: move right and up (towards the top of the picture)
                if (size - at < 2) {
                    return false;
                }
                x += data[at];
                fileRow += data[at + 1];
                at += 2;
                if (x > width || fileRow >= height) {
                    return false;
                }
                break;
            }
            default: {  // absolute: `code` values follow, padded to an even number of bytes
                const std::size_t bytes = four ? (code + 1u) / 2 : code;
                const std::size_t padded = bytes + bytes % 2;
                if (size - at < padded || fileRow >= height || code > width - x) {
                    return false;
                }
                const std::uint8_t* in = data + at;
                std::uint8_t* out = rows.data() + (height - 1 - fileRow) * width + x;
                for (std::size_t i = 0; i < code; ++i) {
                    const std::uint8_t index =
                        four ? static_cast<std::uint8_t>(i % 2 == 0 ? in[i / 2] >> 4
                                                                    : in[i / 2] & 0x0F)
                             : in[i];
                    const std::uint16_t value = lookup[index];
                    seen |= value;
                    out[i] = static_cast<std::uint8_t>(value & 0xFFu);
                }
                x += code;
                at += padded;
                break;
            }
        }
    }
    if ((seen & kBadIndex) != 0) {
        return false;
    }

    const TileShape shape = ChooseTileShape(layout.width, layout.height);
    for (int y = 0; y < layout.height; y += shape.rows) {
        Tile tile;
        tile.y = y;
        tile.columns = layout.width;
        tile.rows = std::min(shape.rows, layout.height - y);
        tile.stride = width;
        builder.PutIndexes(tile, rows.data() + static_cast<std::size_t>(y) * width);
    }
    return true;
}

}  // namespace pictone

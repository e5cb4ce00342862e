#include "picture/bmprle.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pictone {

namespace {

// The decoded rows of one band of the picture, handed to the builder band by band as the codes
// move up the picture (rows are stored bottom row first and codes never move down). Pixels no
// code sets keep the background index. A builder that keeps nothing gets no band at all.
class BandWriter {
  public:
    BandWriter(int width, int height, std::uint8_t background, PictureBuilder& builder)
        : width_(static_cast<std::size_t>(width)),
          height_(static_cast<std::size_t>(height)),
          bandRows_(static_cast<std::size_t>(ChooseTileShape(width, height).rows)),
          background_(background),
          builder_(builder) {
        if (builder_.Stores()) {
            band_.assign(width_ * bandRows_, background_);
        }
    }

    // Where the pixels of file row fileRow (below the picture's height) go, or null when the
    // builder keeps nothing. Bands below that row are handed over first.
    std::uint8_t* Row(std::size_t fileRow) {
        if (band_.empty()) {
            return nullptr;
        }
        while (fileRow >= bandStart_ + bandRows_) {
            HandOver();
        }
        // The band's rows are kept top row first, as the builder takes them.
        return band_.data() + (bandStart_ + bandRows_ - 1 - fileRow) * width_;
    }

    // Hands over every band not yet handed over.
    void Finish() {
        while (!band_.empty() && bandStart_ < height_) {
            HandOver();
        }
    }

  private:
    void HandOver() {
        const std::size_t rows = std::min(bandRows_, height_ - bandStart_);
        Tile tile;
        tile.y = static_cast<int>(height_ - bandStart_ - rows);
        tile.columns = static_cast<int>(width_);
        tile.rows = static_cast<int>(rows);
        tile.stride = width_;
        builder_.PutIndexes(tile, band_.data() + (bandRows_ - rows) * width_);
        std::fill(band_.begin(), band_.end(), background_);
        bandStart_ += bandRows_;
    }

    std::size_t width_;
    std::size_t height_;
    std::size_t bandRows_;
    std::uint8_t background_;
    PictureBuilder& builder_;
    std::vector<std::uint8_t> band_;
    std::size_t bandStart_ = 0;  // file row of the band's bottom row
};

}  // namespace

bool DecodeRunLength(const BmpLayout& layout, const PaletteMap& palette, PictureBuilder& builder) {
    const auto width = static_cast<std::size_t>(layout.width);
    const auto height = static_cast<std::size_t>(layout.height);
    const std::uint8_t* data = layout.pixels.data();
    const std::size_t size = layout.pixels.size();
    const bool four = layout.coding == BmpCoding::kRle4;
    const std::array<std::uint16_t, 256>& lookup = palette.lookup;
    // Writers count the row's padding as pixels: a run may go on to the end of the row as an
    // uncompressed file would store it (the width rounded up to 4 bytes). What lies past the
    // width is dropped.
    const std::size_t stored = layout.rowBytes * (four ? 2 : 1);

    // Pixels that delta, end-of-line and end-of-picture codes skip are not given by the file.
    // They get palette entry 0, the colour the format's background stands for; leaving them out
    // is not possible in a picture where every pixel becomes a note. The layout checks made
    // sure the palette has an entry 0.
    BandWriter rows(layout.width, layout.height, static_cast<std::uint8_t>(lookup[0] & 0xFFu),
                    builder);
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
            if (fileRow >= height || count > stored - x) {
                return false;
            }
            const std::size_t kept = x < width ? std::min<std::size_t>(count, width - x) : 0;
            std::uint8_t* out = rows.Row(fileRow);
            if (four) {
                const std::uint16_t even = lookup[code >> 4];
                const std::uint16_t odd = lookup[code & 0x0F];
                seen |= even | (count > 1 ? odd : 0);
                if (out != nullptr) {
                    for (std::size_t i = 0; i < kept; ++i) {
                        out[x + i] = static_cast<std::uint8_t>((i % 2 == 0 ? even : odd) & 0xFFu);
                    }
                }
            } else {
                const std::uint16_t value = lookup[code];
                seen |= value;
                if (out != nullptr) {
                    std::fill_n(out + x, kept, static_cast<std::uint8_t>(value & 0xFFu));
                }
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
                if (x > stored || fileRow >= height) {
                    return false;
                }
                break;
            }
            default: {  // absolute: `code` values follow, padded to an even number of bytes
                const std::size_t bytes = four ? (code + 1u) / 2 : code;
                const std::size_t padded = bytes + bytes % 2;
                if (size - at < padded || fileRow >= height || code > stored - x) {
                    return false;
                }
                const std::uint8_t* in = data + at;
                std::uint8_t* out = rows.Row(fileRow);
                for (std::size_t i = 0; i < code; ++i) {
                    const std::uint8_t index =
                        four ? static_cast<std::uint8_t>(i % 2 == 0 ? in[i / 2] >> 4
                                                                    : in[i / 2] & 0x0F)
                             : in[i];
                    const std::uint16_t value = lookup[index];
                    seen |= value;
                    if (out != nullptr && x + i < width) {
                        out[x + i] = static_cast<std::uint8_t>(value & 0xFFu);
                    }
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
    rows.Finish();
    return true;
}

}  // namespace pictone

#include "picture/bmpdecoder.h"

#include <algorithm>
#include <bit>
#include <type_traits>
#include <utility>
#include <vector>

#include "picture/bmplayout.h"
#include "picture/bmprle.h"
#include "picture/palettemap.h"
#include "picture/picturebuilder.h"
#include "picture/pngdecoder.h"

namespace pictone {

namespace {

// Scales one bit-field channel to 0-255 with round(v × 255 / max), through a table for
// channels of up to 16 bits.
class Channel {
  public:
    explicit Channel(std::uint32_t mask)
        : mask_(mask), shift_(mask == 0 ? 0 : std::countr_zero(mask)), max_(mask >> shift_) {
        if (max_ <= 0xFFFFu) {
            table_.resize(std::size_t{max_} + 1);
            for (std::uint32_t v = 0; v <= max_; ++v) {
                table_[v] = Scale(v);
            }
        }
    }

    std::uint32_t operator()(std::uint32_t pixel) const {
        const std::uint32_t v = (pixel & mask_) >> shift_;
        return table_.empty() ? Scale(v) : table_[v];
    }

  private:
    std::uint8_t Scale(std::uint32_t v) const {
        if (max_ == 0) {
            return 0;  // a channel without bits reads as 0
        }
        const std::uint64_t twice = 2 * std::uint64_t{v} * 255 + max_;
        return static_cast<std::uint8_t>(twice / (2 * std::uint64_t{max_}));
    }

    std::uint32_t mask_;
    int shift_;
    std::uint32_t max_;
    std::vector<std::uint8_t> table_;
};

std::uint32_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
}

std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Reads `count` palette indexes of kBits bits from row, starting at column x (a multiple of 8),
// as table indexes. Answers false when one is past the palette.
template <int kBits>
bool ReadIndexes(const std::uint8_t* row, int x, int count,
                 const std::array<std::uint16_t, 256>& lookup, std::uint8_t* out) {
    const std::uint8_t* in = row + static_cast<std::size_t>(x) * kBits / 8;
    std::uint16_t seen = 0;
    if constexpr (kBits == 8) {
        for (int i = 0; i < count; ++i) {
            const std::uint16_t value = lookup[in[i]];
            seen |= value;
            out[i] = static_cast<std::uint8_t>(value);
        }
    } else {
        constexpr int kPerByte = 8 / kBits;
        constexpr unsigned kMask = (1u << kBits) - 1;
        for (int i = 0; i < count; ++i) {
            const unsigned shift = 8 - kBits - (i % kPerByte) * kBits;
            const std::uint16_t value = lookup[(in[i / kPerByte] >> shift) & kMask];
            seen |= value;
            out[i] = static_cast<std::uint8_t>(value);
        }
    }
    return (seen & kBadIndex) == 0;
}

// Walks the picture tile by tile; decodeRow(fileRow, x, count, out) fills one tile row.
template <class T, class DecodeRow>
bool DecodeTiles(const BmpLayout& layout, DecodeRow decodeRow, PictureBuilder& builder) {
    const TileShape shape = ChooseTileShape(layout.width, layout.height);
    std::vector<T> values(static_cast<std::size_t>(shape.columns) *
                          static_cast<std::size_t>(shape.rows));
    for (int y = 0; y < layout.height; y += shape.rows) {
        const int rows = std::min(shape.rows, layout.height - y);
        for (int x = 0; x < layout.width; x += shape.columns) {
            const int columns = std::min(shape.columns, layout.width - x);
            for (int r = 0; r < rows; ++r) {
                const int pictureRow = y + r;
                const int fileRow = layout.topDown ? pictureRow : layout.height - 1 - pictureRow;
                const std::uint8_t* row =
                    layout.pixels.data() + static_cast<std::size_t>(fileRow) * layout.rowBytes;
                if (!decodeRow(row, x, columns,
                               values.data() + static_cast<std::size_t>(r) * columns)) {
                    return false;
                }
            }
            const Tile tile{x, y, columns, rows, static_cast<std::size_t>(columns)};
            if constexpr (std::is_same_v<T, std::uint8_t>) {
                builder.PutIndexes(tile, values.data());
            } else {
                builder.PutColours(tile, values.data());
            }
        }
    }
    return true;
}

bool DecodeIndexed(const BmpLayout& layout, const PaletteMap& palette, PictureBuilder& builder) {
    const auto& lookup = palette.lookup;
    switch (layout.bitsPerPixel) {
        case 1:
            return DecodeTiles<std::uint8_t>(
                layout,
                [&](const std::uint8_t* row, int x, int count, std::uint8_t* out) {
                    return ReadIndexes<1>(row, x, count, lookup, out);
                },
                builder);
        case 2:
            return DecodeTiles<std::uint8_t>(
                layout,
                [&](const std::uint8_t* row, int x, int count, std::uint8_t* out) {
                    return ReadIndexes<2>(row, x, count, lookup, out);
                },
                builder);
        case 4:
            return DecodeTiles<std::uint8_t>(
                layout,
                [&](const std::uint8_t* row, int x, int count, std::uint8_t* out) {
                    return ReadIndexes<4>(row, x, count, lookup, out);
                },
                builder);
        default:
            return DecodeTiles<std::uint8_t>(
                layout,
                [&](const std::uint8_t* row, int x, int count, std::uint8_t* out) {
                    return ReadIndexes<8>(row, x, count, lookup, out);
                },
                builder);
    }
}

bool DecodeTrueColour(const BmpLayout& layout, PictureBuilder& builder) {
    if (!builder.Stores()) {
        return true;  // every bit pattern is a colour, and the layout has checked the data's size
    }
    if (layout.bitsPerPixel == 24) {
        return DecodeTiles<Colour>(
            layout,
            [](const std::uint8_t* row, int x, int count, Colour* out) {
                const std::uint8_t* in = row + static_cast<std::size_t>(x) * 3;
                for (int i = 0; i < count; ++i, in += 3) {
                    out[i] = static_cast<Colour>(in[2]) | (static_cast<Colour>(in[1]) << 8) |
                             (static_cast<Colour>(in[0]) << 16);
                }
                return true;
            },
            builder);
    }
    const bool plain32 = layout.bitsPerPixel == 32 && layout.masks[0] == 0x00FF0000u &&
                         layout.masks[1] == 0x0000FF00u && layout.masks[2] == 0x000000FFu;
    if (plain32) {
        return DecodeTiles<Colour>(
            layout,
            [](const std::uint8_t* row, int x, int count, Colour* out) {
                const std::uint8_t* in = row + static_cast<std::size_t>(x) * 4;
                for (int i = 0; i < count; ++i, in += 4) {
                    out[i] = static_cast<Colour>(in[2]) | (static_cast<Colour>(in[1]) << 8) |
                             (static_cast<Colour>(in[0]) << 16);
                }
                return true;
            },
            builder);
    }
    const Channel red(layout.masks[0]);
    const Channel green(layout.masks[1]);
    const Channel blue(layout.masks[2]);
    if (layout.bitsPerPixel == 16) {
        // Every 16-bit value's colour, worked out once.
        std::vector<Colour> colours(65536);
        for (std::uint32_t v = 0; v < 65536; ++v) {
            colours[v] = red(v) | (green(v) << 8) | (blue(v) << 16);
        }
        return DecodeTiles<Colour>(
            layout,
            [&](const std::uint8_t* row, int x, int count, Colour* out) {
                const std::uint8_t* in = row + static_cast<std::size_t>(x) * 2;
                for (int i = 0; i < count; ++i, in += 2) {
                    out[i] = colours[Le16(in)];
                }
                return true;
            },
            builder);
    }
    return DecodeTiles<Colour>(
        layout,
        [&](const std::uint8_t* row, int x, int count, Colour* out) {
            const std::uint8_t* in = row + static_cast<std::size_t>(x) * 4;
            for (int i = 0; i < count; ++i, in += 4) {
                const std::uint32_t v = Le32(in);
                out[i] = red(v) | (green(v) << 8) | (blue(v) << 16);
            }
            return true;
        },
        builder);
}

}  // namespace

LoadOutcome DecodeBmp(std::span<const std::uint8_t> file, int maxRows, Bitmap& bitmap) {
    bitmap.Clear();
    BmpLayout layout;
    if (!ReadBmpLayout(file, layout)) {
        return LoadOutcome::kUnreadable;
    }
    if (layout.coding == BmpCoding::kPng) {
        // The embedded file is the picture; it must have the size the header declares.
        const LoadOutcome outcome = DecodePng(layout.pixels, maxRows, bitmap);
        if (outcome == LoadOutcome::kUnreadable ||
            PngSize(layout.pixels) != std::pair{layout.width, layout.height}) {
            bitmap.Clear();
            return LoadOutcome::kUnreadable;
        }
        return outcome;
    }
    const bool tooHigh = layout.height > maxRows;
    PictureBuilder builder(layout.width, layout.height,
                           tooHigh ? BuildMode::kCheckOnly : BuildMode::kStore);
    bool decoded = false;
    if (layout.bitsPerPixel <= 8) {
        const PaletteMap palette = MapPalette(layout.palette);
        builder.SetTable(palette.table);
        const bool runLength =
            layout.coding == BmpCoding::kRle8 || layout.coding == BmpCoding::kRle4;
        decoded = runLength ? DecodeRunLength(layout, palette, builder)
                            : DecodeIndexed(layout, palette, builder);
    } else {
        decoded = DecodeTrueColour(layout, builder);
    }
    if (!decoded) {
        return LoadOutcome::kUnreadable;
    }
    if (tooHigh) {
        return LoadOutcome::kTooHigh;
    }
    builder.Finish(bitmap);
    return LoadOutcome::kLoaded;
}

}  // namespace pictone

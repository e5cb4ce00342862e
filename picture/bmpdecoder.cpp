#include "picture/bmpdecoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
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

// Reads `count` palette indexes of kBits bits from in, the first of them in its top bits,
// as table indexes. Answers false when one is past the palette.
template <int kBits>
bool ReadIndexes(const std::uint8_t* in, int count, const std::array<std::uint16_t, 256>& lookup,
                 std::uint8_t* out) {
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

// Pictures from this many pixels on are decoded on two threads, when they are one band of rows:
// below it a thread costs about as much as it saves.
constexpr std::int64_t kThreadedPixels = std::int64_t{1} << 20;

// Rows read through DecodeOptions::readAt come in strips of about this many bytes a row.
constexpr std::size_t kStripBytes = std::size_t{32} << 10;

// Where a band's tile rows come from: straight from the file's bytes in view, or, when the
// options give a reader, from strips of the rows read into a buffer of our own that is reused
// (at most the band's rows × one strip, never more than the rows hold).
class RowSource {
  public:
    RowSource(const BmpLayout& layout, std::size_t pixelsOffset, const DecodeOptions& options)
        : layout_(layout), pixelsOffset_(pixelsOffset), readAt_(options.readAt) {}

    // How many columns to Load at once: a multiple of tileColumns.
    int StripColumns(int tileColumns) const {
        if (!readAt_) {
            return layout_.width;
        }
        const std::size_t columns =
            kStripBytes * 8 / static_cast<std::size_t>(layout_.bitsPerPixel);
        const auto tiles =
            std::max<std::size_t>(1, columns / static_cast<std::size_t>(tileColumns));
        return static_cast<int>(std::min<std::size_t>(tiles * static_cast<std::size_t>(tileColumns),
                                                      static_cast<std::size_t>(layout_.width)));
    }

    // Makes columns [x, x + count) of picture rows [y, y + rows) ready (x a multiple of 8).
    // Answers false when they cannot be read.
    bool Load(int y, int rows, int x, int count) {
        y_ = y;
        x_ = x;
        if (!readAt_) {
            return true;
        }
        stripBytes_ = ByteEnd(x + count) - ByteOf(x);
        strip_.resize(stripBytes_ * static_cast<std::size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            const std::span<std::uint8_t> into(
                strip_.data() + static_cast<std::size_t>(r) * stripBytes_, stripBytes_);
            if (!readAt_(pixelsOffset_ + RowStart(y + r) + ByteOf(x), into)) {
                return false;
            }
        }
        return true;
    }

    // The byte where column x of picture row y_ + r starts, for a loaded x (a multiple of 8).
    const std::uint8_t* At(int r, int x) const {
        if (!readAt_) {
            return layout_.pixels.data() + RowStart(y_ + r) + ByteOf(x);
        }
        return strip_.data() + static_cast<std::size_t>(r) * stripBytes_ + ByteOf(x) - ByteOf(x_);
    }

  private:
    std::size_t RowStart(int pictureRow) const {
        const int fileRow = layout_.topDown ? pictureRow : layout_.height - 1 - pictureRow;
        return static_cast<std::size_t>(fileRow) * layout_.rowBytes;
    }
    std::size_t ByteOf(int column) const {
        return static_cast<std::size_t>(column) * static_cast<std::size_t>(layout_.bitsPerPixel) /
               8;
    }
    std::size_t ByteEnd(int column) const {
        return (static_cast<std::size_t>(column) * static_cast<std::size_t>(layout_.bitsPerPixel) +
                7) /
               8;
    }

    const BmpLayout& layout_;
    std::size_t pixelsOffset_;
    const std::function<bool(std::size_t, std::span<std::uint8_t>)>& readAt_;
    std::vector<std::uint8_t> strip_;
    std::size_t stripBytes_ = 0;
    int y_ = 0;
    int x_ = 0;
};

// Tile rows of 24-bit pixels, handed to the builder as stored (PictureBuilder::PutBgr).
struct BgrRows {};

enum class BandResult {
    kDone,
    kUnreadable,  // the data cannot be decoded exactly
    kStopped,     // the builder stopped the band at column `from`
};

// Walks columns [from, to) of the picture tile by tile; decodeRow(in, count, out) decodes
// `count` pixels from the byte `in` of a row (for BgrRows the builder reads the rows itself),
// and the tiles go to the builder's band `band`.
// `from` and `to` are multiples of the tile width, or `to` the picture's width.
template <class T, class DecodeRow>
BandResult DecodeColumns(const BmpLayout& layout, std::size_t pixelsOffset,
                         const DecodeRow& decodeRow, PictureBuilder& builder, int band, int& from,
                         int to, const DecodeOptions& options) {
    const TileShape shape = ChooseTileShape(layout.width, layout.height);
    constexpr bool kBgr = std::is_same_v<T, BgrRows>;
    std::vector<T> values(
        kBgr ? 0 : static_cast<std::size_t>(shape.columns) * static_cast<std::size_t>(shape.rows));
    std::vector<const std::uint8_t*> rowsAt(kBgr ? static_cast<std::size_t>(shape.rows) : 0);
    RowSource source(layout, pixelsOffset, options);
    const int stripColumns = source.StripColumns(shape.columns);
    for (int y = 0; y < layout.height; y += shape.rows) {
        const int rows = std::min(shape.rows, layout.height - y);
        for (int x = from; x < to;) {
            const int stripEnd = std::min(to, x + stripColumns);
            if (!source.Load(y, rows, x, stripEnd - x)) {
                return BandResult::kUnreadable;
            }
            for (; x < stripEnd; x += shape.columns) {
                const int columns = std::min(shape.columns, stripEnd - x);
                const Tile tile{x, y, columns, rows, static_cast<std::size_t>(columns)};
                if constexpr (kBgr) {
                    for (int r = 0; r < rows; ++r) {
                        rowsAt[static_cast<std::size_t>(r)] = source.At(r, x);
                    }
                    if (!builder.PutBgr(tile, {rowsAt.data(), static_cast<std::size_t>(rows)},
                                        band)) {
                        from = x;
                        return BandResult::kStopped;
                    }
                    if (builder.TooManyColours(band)) {
                        return BandResult::kUnreadable;  // DecodeBmp tells the two apart
                    }
                } else {
                    for (int r = 0; r < rows; ++r) {
                        if (!decodeRow(source.At(r, x), columns,
                                       values.data() + static_cast<std::size_t>(r) * columns)) {
                            return BandResult::kUnreadable;
                        }
                    }
                    if constexpr (std::is_same_v<T, std::uint8_t>) {
                        builder.PutIndexes(tile, values.data(), band);
                    } else if (!builder.PutColours(tile, values.data(), band)) {
                        from = x;
                        return BandResult::kStopped;
                    }
                    if (builder.TooManyColours(band)) {
                        return BandResult::kUnreadable;  // DecodeBmp tells the two apart
                    }
                }
            }
        }
    }
    return BandResult::kDone;
}

// Runs first on a new thread and second on this one, and waits for both. When no thread can be
// started, runs both here. An exception either throws comes out here.
void RunBoth(const std::function<void()>& first, const std::function<void()>& second) {
    std::exception_ptr failed;
    std::thread helper;
    try {
        helper = std::thread([&] {
            try {
                first();
            } catch (...) {
                failed = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        first();
        second();
        return;
    }
    try {
        second();
    } catch (...) {
        helper.join();
        throw;
    }
    helper.join();
    if (failed) {
        std::rethrow_exception(failed);
    }
}

// Decodes the whole picture into builder: a large picture of one band of rows in two bands of
// columns at once, one on another thread.
template <class T, class DecodeRow>
bool DecodeTiles(const BmpLayout& layout, std::size_t pixelsOffset, DecodeRow decodeRow,
                 PictureBuilder& builder, const DecodeOptions& options) {
    const TileShape shape = ChooseTileShape(layout.width, layout.height);
    const int half = layout.width / 2 / shape.columns * shape.columns;
    const bool split = options.threads && builder.Stores() && shape.rows == layout.height &&
                       half > 0 && std::int64_t{layout.width} * layout.height >= kThreadedPixels &&
                       std::thread::hardware_concurrency() > 1;
    if (!split) {
        int from = 0;
        return DecodeColumns<T>(layout, pixelsOffset, decodeRow, builder, 0, from, layout.width,
                                options) == BandResult::kDone;
    }
    builder.SplitAt(half);
    const std::array<int, 2> to{half, layout.width};
    std::array<int, 2> from{0, half};
    std::array<BandResult, 2> result{};
    const auto decodeBands = [&] {
        RunBoth(
            [&] {
                result[1] = DecodeColumns<T>(layout, pixelsOffset, decodeRow, builder, 1, from[1],
                                             to[1], options);
            },
            [&] {
                result[0] = DecodeColumns<T>(layout, pixelsOffset, decodeRow, builder, 0, from[0],
                                             to[0], options);
            });
    };
    decodeBands();
    if (result[0] == BandResult::kUnreadable || result[1] == BandResult::kUnreadable) {
        return false;
    }
    if (builder.JoinBands()) {
        if (builder.Renumbers()) {
            const int middle = half + (layout.width - half) / 2;
            RunBoth([&] { builder.RenumberColumns(middle, layout.width); },
                    [&] { builder.RenumberColumns(half, middle); });
        }
        return true;
    }
    // Too many colours for byte indexes: the rest of each band goes in as colour values.
    from = {builder.BandResume(0), builder.BandResume(1)};
    decodeBands();
    return result[0] == BandResult::kDone && result[1] == BandResult::kDone;
}

bool DecodeIndexed(const BmpLayout& layout, std::size_t pixelsOffset, const PaletteMap& palette,
                   PictureBuilder& builder, const DecodeOptions& options) {
    const auto& lookup = palette.lookup;
    switch (layout.bitsPerPixel) {
        case 1:
            return DecodeTiles<std::uint8_t>(
                layout, pixelsOffset,
                [&](const std::uint8_t* in, int count, std::uint8_t* out) {
                    return ReadIndexes<1>(in, count, lookup, out);
                },
                builder, options);
        case 2:
            return DecodeTiles<std::uint8_t>(
                layout, pixelsOffset,
                [&](const std::uint8_t* in, int count, std::uint8_t* out) {
                    return ReadIndexes<2>(in, count, lookup, out);
                },
                builder, options);
        case 4:
            return DecodeTiles<std::uint8_t>(
                layout, pixelsOffset,
                [&](const std::uint8_t* in, int count, std::uint8_t* out) {
                    return ReadIndexes<4>(in, count, lookup, out);
                },
                builder, options);
        default:
            return DecodeTiles<std::uint8_t>(
                layout, pixelsOffset,
                [&](const std::uint8_t* in, int count, std::uint8_t* out) {
                    return ReadIndexes<8>(in, count, lookup, out);
                },
                builder, options);
    }
}

bool DecodeTrueColour(const BmpLayout& layout, std::size_t pixelsOffset, PictureBuilder& builder,
                      const DecodeOptions& options) {
    if (!builder.Stores()) {
        return true;  // every bit pattern is a colour, and the layout has checked the data's size
    }
    if (layout.bitsPerPixel == 24) {
        // The builder reads the stored bytes itself.
        return DecodeTiles<BgrRows>(layout, pixelsOffset, nullptr, builder, options);
    }
    const bool plain32 = layout.bitsPerPixel == 32 && layout.masks[0] == 0x00FF0000u &&
                         layout.masks[1] == 0x0000FF00u && layout.masks[2] == 0x000000FFu;
    if (plain32) {
        return DecodeTiles<Colour>(
            layout, pixelsOffset,
            [](const std::uint8_t* in, int count, Colour* out) {
                for (int i = 0; i < count; ++i, in += 4) {
                    out[i] = static_cast<Colour>(in[2]) | (static_cast<Colour>(in[1]) << 8) |
                             (static_cast<Colour>(in[0]) << 16);
                }
                return true;
            },
            builder, options);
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
            layout, pixelsOffset,
            [&](const std::uint8_t* in, int count, Colour* out) {
                for (int i = 0; i < count; ++i, in += 2) {
                    out[i] = colours[Le16(in)];
                }
                return true;
            },
            builder, options);
    }
    return DecodeTiles<Colour>(
        layout, pixelsOffset,
        [&](const std::uint8_t* in, int count, Colour* out) {
            for (int i = 0; i < count; ++i, in += 4) {
                const std::uint32_t v = Le32(in);
                out[i] = red(v) | (green(v) << 8) | (blue(v) << 16);
            }
            return true;
        },
        builder, options);
}

}  // namespace

LoadOutcome DecodeBmp(std::span<const std::uint8_t> file, int maxRows, Bitmap& bitmap,
                      const DecodeOptions& options) {
    bitmap.Clear();
    BmpLayout layout;
    if (!ReadBmpLayout(file, layout)) {
        return LoadOutcome::kUnreadable;
    }
    if (layout.width > kMaxColumns) {
        return LoadOutcome::kTooWide;
    }
    if (layout.coding == BmpCoding::kPng) {
        // The embedded file is the picture; it must have the size the header declares.
        const LoadOutcome outcome = DecodePng(layout.pixels, maxRows, bitmap, options);
        if (outcome == LoadOutcome::kUnreadable ||
            PngSize(layout.pixels) != std::pair{layout.width, layout.height}) {
            bitmap.Clear();
            return LoadOutcome::kUnreadable;
        }
        return outcome;
    }
    const auto pixelsOffset = static_cast<std::size_t>(layout.pixels.data() - file.data());
    const bool tooHigh = layout.height > maxRows;
    PictureBuilder builder(layout.width, layout.height,
                           tooHigh ? BuildMode::kCheckOnly : BuildMode::kStore);
    builder.SetColourLimit(options.maxColours);
    bool decoded = false;
    if (layout.bitsPerPixel <= 8) {
        const PaletteMap palette = MapPalette(layout.palette);
        builder.SetTable(palette.table);
        const bool runLength =
            layout.coding == BmpCoding::kRle8 || layout.coding == BmpCoding::kRle4;
        decoded = runLength ? DecodeRunLength(layout, palette, builder)
                            : DecodeIndexed(layout, pixelsOffset, palette, builder, options);
    } else {
        decoded = DecodeTrueColour(layout, pixelsOffset, builder, options);
    }
    if (builder.TooManyColours()) {
        return builder.RefuseColours(options.refusal);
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

#include "picture/pngdecoder.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "picture/palettemap.h"
#include "picture/picturebuilder.h"

namespace pictone {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Deflate never expands data by more than about 1032 : 1.
constexpr std::uint64_t kMostInflation = 1100;

// Raw rows read ahead of being put into the picture, at most this many bytes of them (and at
// least one row).
constexpr std::size_t kBandBytes = std::size_t{16} << 20;

std::uint32_t Be32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

struct PngFacts {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Walks the chunks from IHDR to IEND, so that a file that stops early is refused before any
// decoding; then a picture wider than kMaxColumns is refused as too wide. The size check keeps a
// small file from declaring a picture far larger than its compressed data could describe.
// Answers kLoaded when the file may be decoded.
LoadOutcome CheckStructure(std::span<const std::uint8_t> file, PngFacts& facts) {
    constexpr LoadOutcome kBroken = LoadOutcome::kUnreadable;
    const std::size_t size = file.size();
    if (!HasPngSignature(file) || size < 8 + 12 + 13) {
        return kBroken;
    }
    const std::uint8_t* ihdr = file.data() + 8;
    if (Be32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0) {
        return kBroken;
    }
    facts.width = Be32(ihdr + 8);
    facts.height = Be32(ihdr + 12);
    const std::uint8_t depth = ihdr[16];
    const std::uint8_t colourType = ihdr[17];
    if (facts.width == 0 || facts.height == 0 || facts.width > INT_MAX || facts.height > INT_MAX ||
        depth == 0 || depth > 16) {
        return kBroken;
    }
    std::uint64_t channels = 0;
    switch (colourType) {
        case 0:
        case 3:
            channels = 1;
            break;
        case 2:
            channels = 3;
            break;
        case 4:
            channels = 2;
            break;
        case 6:
            channels = 4;
            break;
        default:
            return kBroken;
    }
    std::uint64_t compressed = 0;
    std::size_t at = 8;
    bool ended = false;
    while (!ended) {
        if (size - at < 12) {
            return kBroken;
        }
        const std::uint64_t length = Be32(file.data() + at);
        if (length > 0x7FFFFFFFu || size - at - 12 < length) {
            return kBroken;
        }
        const std::uint8_t* type = file.data() + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            compressed += length;
        }
        ended = std::memcmp(type, "IEND", 4) == 0;
        at += 12 + static_cast<std::size_t>(length);
    }
    if (facts.width > static_cast<std::uint32_t>(kMaxColumns)) {
        return LoadOutcome::kTooWide;
    }
    // Filter byte plus packed samples per row; interlacing adds a little, within the margin.
    const std::uint64_t rowBytes = 1 + (facts.width * channels * depth + 7) / 8;
    return facts.height <= (compressed * kMostInflation + 4096) / rowBytes ? LoadOutcome::kLoaded
                                                                           : kBroken;
}

// libpng's view of the file: bytes handed out from memory; running out is an error.
struct MemoryInput {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
};

void ReadInput(png_structp png, png_bytep out, png_size_t length) {
    auto* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
    if (input->size - input->at < length) {
        png_error(png, "data ends early");
    }
    std::memcpy(out, input->data + input->at, length);
    input->at += length;
}

// A failure anywhere in libpng ends up back at the setjmp of the function that called it.
[[noreturn]] void OnError(png_structp png, png_const_charp /*message*/) {
    png_longjmp(png, 1);
}
void OnWarning(png_structp /*png*/, png_const_charp /*message*/) {}

// libpng's and zlib's memory goes through operator new, like the rest of the program's, so
// that the allocation tests see it; running out makes libpng fail rather than throw.
png_voidp Allocate(png_structp /*png*/, png_alloc_size_t size) {
    return ::operator new(size, std::nothrow);
}
void Release(png_structp /*png*/, png_voidp p) {
    ::operator delete(p);
}

// Owns libpng's read state.
class PngReader {
  public:
    PngReader() {
        png_ = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning, nullptr,
                                        Allocate, Release);
        if (png_ != nullptr) {
            info_ = png_create_info_struct(png_);
        }
        if (png_ == nullptr || info_ == nullptr) {
            png_destroy_read_struct(&png_, &info_, nullptr);
            throw std::bad_alloc();
        }
    }
    ~PngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

  private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

enum class Kind { kPalette, kGrey, kColour };

// What the decoder needs to know of the picture, read from its header chunks.
struct PngFormat {
    int width = 0;
    int height = 0;
    int depth = 0;
    int channels = 0;  // samples per pixel as libpng hands them over
    int passes = 1;    // 7 for an interlaced file
    Kind kind = Kind::kColour;
    std::size_t rowBytes = 0;
    std::array<Colour, 256> palette{};  // entries with alpha 0 are kSeeThrough
    int paletteSize = 0;
    // kColour pictures: whether the samples are grey, which sample of a pixel is its alpha (-1
    // for none), and the tRNS key colour (raw samples: grey, or red, green, blue) when keyed.
    bool grey = false;
    int alphaSample = -1;
    bool keyed = false;
    std::array<std::uint16_t, 3> key{};
    // kGrey pictures: the grey level of the tRNS key, or -1.
    int keyLevel = -1;
};

// The functions below call libpng, which leaves them by longjmp on any failure: they hold no
// object that needs destroying.

// Reads the header chunks and asks for raw samples: one byte per sample below 8 bits, every
// other depth as stored, no expansion, no alpha handling, no gamma. A picture of more than
// maxRows rows is only checked, and only its palette indexes need to be looked at: other
// samples below 8 bits then stay packed, which saves expanding every row.
bool StartReading(const PngReader& reader, MemoryInput& input, int maxRows, PngFormat& format) {
    png_structp png = reader.png();
    png_infop info = reader.info();
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_read_fn(png, &input, ReadInput);
    // The structure check bounds the size; libpng's own default limit is lower.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colourType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX) {
        return false;
    }
    format.width = static_cast<int>(width);
    format.height = static_cast<int>(height);
    format.depth = depth;
    // Transparency: alphas of palette entries, or one key colour a pixel may match.
    png_bytep transAlpha = nullptr;
    int transCount = 0;
    png_color_16p transColour = nullptr;
    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0 &&
                         png_get_tRNS(png, info, &transAlpha, &transCount, &transColour) != 0;
    const bool hasKey = hasTrns && colourType != PNG_COLOR_TYPE_PALETTE && transColour != nullptr;
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp entries = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &entries, &count) == 0 || count <= 0 || count > 256) {
            return false;
        }
        for (int i = 0; i < count; ++i) {
            const bool seeThrough =
                hasTrns && transAlpha != nullptr && i < transCount && transAlpha[i] == 0;
            format.palette[static_cast<std::size_t>(i)] =
                seeThrough ? kSeeThrough
                           : static_cast<Colour>(entries[i].red) |
                                 (static_cast<Colour>(entries[i].green) << 8) |
                                 (static_cast<Colour>(entries[i].blue) << 16);
        }
        format.paletteSize = count;
        format.kind = Kind::kPalette;
    } else if (colourType == PNG_COLOR_TYPE_GRAY && (!hasKey || depth <= 8)) {
        // Grey samples index a table of grey levels; the key's level is see-through there.
        format.kind = Kind::kGrey;
        format.keyLevel = hasKey ? transColour->gray : -1;
    } else {
        // Colours, and grey pictures that need their alpha or a 16-bit key looked at per pixel.
        format.kind = Kind::kColour;
        format.grey = (colourType & PNG_COLOR_MASK_COLOR) == 0;
        if ((colourType & PNG_COLOR_MASK_ALPHA) != 0) {
            format.alphaSample = format.grey ? 1 : 3;
        } else if (hasKey) {
            format.keyed = true;
            format.key = format.grey ? std::array<std::uint16_t, 3>{transColour->gray, 0, 0}
                                     : std::array<std::uint16_t, 3>{
                                           transColour->red, transColour->green, transColour->blue};
        }
    }
    const bool unpack = depth < 8 && (format.kind == Kind::kPalette || format.height <= maxRows);
    if (unpack) {
        png_set_packing(png);
    }
    format.passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    format.channels = png_get_channels(png, info);
    format.rowBytes = png_get_rowbytes(png, info);
    const std::size_t bits = static_cast<std::size_t>(format.width) *
                             static_cast<std::size_t>(format.channels) *
                             static_cast<std::size_t>(unpack ? 8 : depth);
    return format.channels >= 1 && format.rowBytes == (bits + 7) / 8;
}

// Reads the next row of the current pass into row (rowBytes long).
bool ReadRow(const PngReader& reader, std::uint8_t* row) {
    if (setjmp(png_jmpbuf(reader.png()))) {
        return false;
    }
    png_read_row(reader.png(), row, nullptr);
    return true;
}

// Reads the chunks after the picture data, up to IEND.
bool FinishReading(const PngReader& reader) {
    if (setjmp(png_jmpbuf(reader.png()))) {
        return false;
    }
    png_read_end(reader.png(), nullptr);
    return true;
}

// A 16-bit sample as 8 bits: round(v × 255 / 65535). No value falls exactly half-way.
std::uint8_t Round16(std::uint32_t v) {
    return static_cast<std::uint8_t>((v * 255 + 32767) / 65535);
}

// Sample i of a raw row, as 8 bits.
template <bool kSixteen>
std::uint8_t Sample(const std::uint8_t* row, std::size_t i) {
    if constexpr (kSixteen) {
        return Round16((static_cast<std::uint32_t>(row[2 * i]) << 8) | row[2 * i + 1]);
    } else {
        return row[i];
    }
}

// Puts `rows` raw rows (starting at picture row y, rowBytes apart) into the builder, tile by
// tile; pixelAt(row, x) gives the tile value of pixel x of a raw row.
template <class T, class PixelAt>
void PutRows(const std::uint8_t* raw, std::size_t rowBytes, int y, int rows, int width,
             std::vector<T>& values, int tileColumns, PixelAt pixelAt, PictureBuilder& builder) {
    for (int x = 0; x < width; x += tileColumns) {
        const int columns = std::min(tileColumns, width - x);
        for (int r = 0; r < rows; ++r) {
            const std::uint8_t* row = raw + static_cast<std::size_t>(r) * rowBytes;
            T* out =
                values.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(columns);
            for (int i = 0; i < columns; ++i) {
                out[i] = pixelAt(row, x + i);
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

// A raw sample as stored, 8 or 16 bits.
template <bool kSixteen>
std::uint16_t RawSample(const std::uint8_t* row, std::size_t i) {
    if constexpr (kSixteen) {
        return static_cast<std::uint16_t>((row[2 * i] << 8) | row[2 * i + 1]);
    } else {
        return row[i];
    }
}

// The colour of a pixel of a kColour picture that is grey, has alpha or has a key colour:
// kSeeThrough for alpha 0 or the key (compared as stored, before any rounding), else its colour.
template <bool kSixteen>
struct SeeThroughPixel {
    const PngFormat& format;

    Colour operator()(const std::uint8_t* row, int x) const {
        const auto channels = static_cast<std::size_t>(format.channels);
        const std::size_t i = static_cast<std::size_t>(x) * channels;
        if (format.alphaSample >= 0 &&
            RawSample<kSixteen>(row, i + static_cast<std::size_t>(format.alphaSample)) == 0) {
            return kSeeThrough;
        }
        if (format.grey) {
            if (format.keyed && RawSample<kSixteen>(row, i) == format.key[0]) {
                return kSeeThrough;
            }
            const Colour g = Sample<kSixteen>(row, i);
            return g | (g << 8) | (g << 16);
        }
        if (format.keyed && RawSample<kSixteen>(row, i) == format.key[0] &&
            RawSample<kSixteen>(row, i + 1) == format.key[1] &&
            RawSample<kSixteen>(row, i + 2) == format.key[2]) {
            return kSeeThrough;
        }
        return static_cast<Colour>(Sample<kSixteen>(row, i)) |
               (static_cast<Colour>(Sample<kSixteen>(row, i + 1)) << 8) |
               (static_cast<Colour>(Sample<kSixteen>(row, i + 2)) << 16);
    }
};

// Turns raw rows into tiles for the picture's kind of pixel.
class RowConverter {
  public:
    RowConverter(const PngFormat& format, const PaletteMap& palette, PictureBuilder& builder)
        : format_(format), palette_(palette), builder_(builder) {
        const TileShape shape = ChooseTileShape(format.width, format.height);
        tileColumns_ = shape.columns;
        const std::size_t tilePixels =
            static_cast<std::size_t>(shape.columns) * static_cast<std::size_t>(shape.rows);
        if (format.kind == Kind::kColour) {
            colours_.resize(tilePixels);
        } else {
            indexes_.resize(tilePixels);
        }
    }

    // The tile rows a band may hold at most.
    int TileRows() const { return ChooseTileShape(format_.width, format_.height).rows; }

    void Put(const std::uint8_t* raw, int y, int rows) {
        const auto channels = static_cast<std::size_t>(format_.channels);
        const std::size_t rowBytes = format_.rowBytes;
        const int width = format_.width;
        const bool sixteen = format_.depth == 16;
        switch (format_.kind) {
            case Kind::kPalette: {
                const auto& lookup = palette_.lookup;
                PutRows<std::uint8_t>(
                    raw, rowBytes, y, rows, width, indexes_, tileColumns_,
                    [&](const std::uint8_t* row, int x) {
                        return static_cast<std::uint8_t>(lookup[row[x]] & 0xFFu);
                    },
                    builder_);
                break;
            }
            case Kind::kGrey:
                // Grey levels index a table of the levels the depth has (see GreyLevels).
                if (sixteen) {
                    PutRows<std::uint8_t>(
                        raw, rowBytes, y, rows, width, indexes_, tileColumns_,
                        [&](const std::uint8_t* row, int x) {
                            return Sample<true>(row, static_cast<std::size_t>(x) * channels);
                        },
                        builder_);
                } else {
                    PutRows<std::uint8_t>(
                        raw, rowBytes, y, rows, width, indexes_, tileColumns_,
                        [&](const std::uint8_t* row, int x) {
                            return Sample<false>(row, static_cast<std::size_t>(x) * channels);
                        },
                        builder_);
                }
                break;
            case Kind::kColour:
                if (format_.grey || format_.alphaSample >= 0 || format_.keyed) {
                    if (sixteen) {
                        PutRows<Colour>(raw, rowBytes, y, rows, width, colours_, tileColumns_,
                                        SeeThroughPixel<true>{format_}, builder_);
                    } else {
                        PutRows<Colour>(raw, rowBytes, y, rows, width, colours_, tileColumns_,
                                        SeeThroughPixel<false>{format_}, builder_);
                    }
                } else if (sixteen) {
                    PutRows<Colour>(
                        raw, rowBytes, y, rows, width, colours_, tileColumns_,
                        [&](const std::uint8_t* row, int x) {
                            const std::size_t i = static_cast<std::size_t>(x) * channels;
                            return static_cast<Colour>(Sample<true>(row, i)) |
                                   (static_cast<Colour>(Sample<true>(row, i + 1)) << 8) |
                                   (static_cast<Colour>(Sample<true>(row, i + 2)) << 16);
                        },
                        builder_);
                } else {
                    PutRows<Colour>(
                        raw, rowBytes, y, rows, width, colours_, tileColumns_,
                        [&](const std::uint8_t* row, int x) {
                            const std::size_t i = static_cast<std::size_t>(x) * channels;
                            return static_cast<Colour>(row[i]) |
                                   (static_cast<Colour>(row[i + 1]) << 8) |
                                   (static_cast<Colour>(row[i + 2]) << 16);
                        },
                        builder_);
                }
                break;
        }
    }

  private:
    const PngFormat& format_;
    const PaletteMap& palette_;
    PictureBuilder& builder_;
    int tileColumns_ = 0;
    std::vector<std::uint8_t> indexes_;
    std::vector<Colour> colours_;
};

// The colours of the grey levels a grey picture's samples index: 2^depth levels spread over
// 0-255 for depths below 8, else the 256 levels of 8 bits (16-bit samples are rounded first).
// The level keyLevel (the tRNS key of a picture of at most 8 bits), if any, is see-through.
std::vector<Colour> GreyLevels(int depth, int keyLevel) {
    const int levels = depth < 8 ? 1 << depth : 256;
    std::vector<Colour> table;
    for (int v = 0; v < levels; ++v) {
        const auto grey = static_cast<Colour>(v * 255 / (levels - 1));
        table.push_back(v == keyLevel ? kSeeThrough : grey | (grey << 8) | (grey << 16));
    }
    return table;
}

// True when every palette index of the raw row is within the palette.
bool IndexesValid(const std::uint8_t* row, int width, const PaletteMap& palette) {
    std::uint16_t seen = 0;
    for (int x = 0; x < width; ++x) {
        seen |= palette.lookup[row[x]];
    }
    return (seen & kBadIndex) == 0;
}

}  // namespace

bool HasPngSignature(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= sizeof kSignature &&
           std::memcmp(bytes.data(), kSignature, sizeof kSignature) == 0;
}

std::pair<int, int> PngSize(std::span<const std::uint8_t> file) {
    if (!HasPngSignature(file) || file.size() < 8 + 8 + 8 ||
        std::memcmp(file.data() + 12, "IHDR", 4) != 0) {
        return {0, 0};
    }
    const std::uint32_t width = Be32(file.data() + 16);
    const std::uint32_t height = Be32(file.data() + 20);
    if (width > INT_MAX || height > INT_MAX) {
        return {0, 0};
    }
    return {static_cast<int>(width), static_cast<int>(height)};
}

LoadOutcome DecodePng(std::span<const std::uint8_t> file, int maxRows, Bitmap& bitmap,
                      const DecodeOptions& options) {
    bitmap.Clear();
    PngFacts facts;
    if (const LoadOutcome checked = CheckStructure(file, facts); checked != LoadOutcome::kLoaded) {
        return checked;
    }
    PngReader reader;
    MemoryInput input{file.data(), file.size(), 0};
    PngFormat format;
    if (!StartReading(reader, input, maxRows, format)) {
        return LoadOutcome::kUnreadable;
    }
    PaletteMap palette;
    if (format.kind == Kind::kPalette) {
        palette = MapPalette(
            std::span(format.palette).first(static_cast<std::size_t>(format.paletteSize)));
    }
    const bool tooHigh = format.height > maxRows;
    const bool checkIndexes = format.kind == Kind::kPalette;
    const int width = format.width;
    const int height = format.height;

    if (tooHigh) {
        // Decode every row into one buffer, to tell a sound file from a corrupt one.
        std::vector<std::uint8_t> row(format.rowBytes);
        for (int pass = 0; pass < format.passes; ++pass) {
            for (int y = 0; y < height; ++y) {
                if (!ReadRow(reader, row.data()) ||
                    (checkIndexes && !IndexesValid(row.data(), width, palette))) {
                    return LoadOutcome::kUnreadable;
                }
            }
        }
        return FinishReading(reader) ? LoadOutcome::kTooHigh : LoadOutcome::kUnreadable;
    }

    PictureBuilder builder(width, height);
    builder.SetColourLimit(options.maxColours);
    if (format.kind == Kind::kPalette) {
        builder.SetTable(palette.table);
    } else if (format.kind == Kind::kGrey) {
        builder.SetTable(GreyLevels(format.depth, format.keyLevel));
    }
    RowConverter converter(format, palette, builder);
    const std::size_t rowBytes = format.rowBytes;
    if (format.passes > 1) {
        // The passes of an interlaced file each fill in part of every row: the picture's raw
        // rows are held until the last pass is read.
        std::vector<std::uint8_t> image(rowBytes * static_cast<std::size_t>(height));
        for (int pass = 0; pass < format.passes; ++pass) {
            for (int y = 0; y < height; ++y) {
                if (!ReadRow(reader, image.data() + static_cast<std::size_t>(y) * rowBytes)) {
                    return LoadOutcome::kUnreadable;
                }
            }
        }
        const int band = converter.TileRows();
        for (int y = 0; y < height; y += band) {
            const int rows = std::min(band, height - y);
            for (int r = 0; r < rows && checkIndexes; ++r) {
                if (!IndexesValid(image.data() + static_cast<std::size_t>(y + r) * rowBytes, width,
                                  palette)) {
                    return LoadOutcome::kUnreadable;
                }
            }
            converter.Put(image.data() + static_cast<std::size_t>(y) * rowBytes, y, rows);
            if (builder.TooManyColours()) {
                return builder.RefuseColours(options.refusal);
            }
        }
    } else {
        const int band = static_cast<int>(std::clamp<std::size_t>(
            kBandBytes / rowBytes, 1, static_cast<std::size_t>(converter.TileRows())));
        std::vector<std::uint8_t> raw(rowBytes * static_cast<std::size_t>(band));
        for (int y = 0; y < height; y += band) {
            const int rows = std::min(band, height - y);
            for (int r = 0; r < rows; ++r) {
                std::uint8_t* row = raw.data() + static_cast<std::size_t>(r) * rowBytes;
                if (!ReadRow(reader, row) || (checkIndexes && !IndexesValid(row, width, palette))) {
                    return LoadOutcome::kUnreadable;
                }
            }
            converter.Put(raw.data(), y, rows);
            if (builder.TooManyColours()) {
                return builder.RefuseColours(options.refusal);
            }
        }
    }
    if (!FinishReading(reader)) {
        return LoadOutcome::kUnreadable;
    }
    builder.Finish(bitmap);
    return LoadOutcome::kLoaded;
}

}  // namespace pictone

#include "picture/picturebuilder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace pictone {

namespace {

constexpr int kTilePixels = 32768;
constexpr int kBandRows = 128;

#if defined(__SSE2__)
// Writes the 16 × 16 bytes at in (rows `stride` apart) as 16 columns of 16 bytes at out (columns
// `height` apart), by interleaving ever wider pieces of the rows.
void Transpose16(const std::uint8_t* in, std::size_t stride, std::uint8_t* out,
                 std::size_t height) {
    __m128i r[16];
    for (std::size_t i = 0; i < 16; ++i) {
        r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i * stride));
    }
    // Rows 2p and 2p + 1, byte by byte: [p][h] holds columns 8h to 8h + 7.
    __m128i pairs[8][2];
    for (std::size_t p = 0; p < 8; ++p) {
        pairs[p][0] = _mm_unpacklo_epi8(r[2 * p], r[2 * p + 1]);
        pairs[p][1] = _mm_unpackhi_epi8(r[2 * p], r[2 * p + 1]);
    }
    // Rows 4q to 4q + 3: [q][m] holds columns 4m to 4m + 3.
    __m128i quads[4][4];
    for (std::size_t q = 0; q < 4; ++q) {
        for (std::size_t h = 0; h < 2; ++h) {
            quads[q][2 * h] = _mm_unpacklo_epi16(pairs[2 * q][h], pairs[2 * q + 1][h]);
            quads[q][2 * h + 1] = _mm_unpackhi_epi16(pairs[2 * q][h], pairs[2 * q + 1][h]);
        }
    }
    // Rows 8o to 8o + 7: [o][n] holds columns 2n and 2n + 1.
    __m128i octets[2][8];
    for (std::size_t o = 0; o < 2; ++o) {
        for (std::size_t m = 0; m < 4; ++m) {
            octets[o][2 * m] = _mm_unpacklo_epi32(quads[2 * o][m], quads[2 * o + 1][m]);
            octets[o][2 * m + 1] = _mm_unpackhi_epi32(quads[2 * o][m], quads[2 * o + 1][m]);
        }
    }
    for (std::size_t n = 0; n < 8; ++n) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * n * height),
                         _mm_unpacklo_epi64(octets[0][n], octets[1][n]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (2 * n + 1) * height),
                         _mm_unpackhi_epi64(octets[0][n], octets[1][n]));
    }
}
#endif

#if defined(__wasm_simd128__)
// The same with WebAssembly's 128-bit vectors: rows interleaved byte by byte, then in pairs,
// fours and eights of bytes.
void Transpose16(const std::uint8_t* in, std::size_t stride, std::uint8_t* out,
                 std::size_t height) {
    v128_t r[16];
    for (std::size_t i = 0; i < 16; ++i) {
        r[i] = wasm_v128_load(in + i * stride);
    }
    // Rows 2p and 2p + 1, byte by byte: [p][h] holds columns 8h to 8h + 7.
    v128_t pairs[8][2];
    for (std::size_t p = 0; p < 8; ++p) {
        pairs[p][0] = wasm_i8x16_shuffle(r[2 * p], r[2 * p + 1], 0, 16, 1, 17, 2, 18, 3, 19, 4, 20,
                                         5, 21, 6, 22, 7, 23);
        pairs[p][1] = wasm_i8x16_shuffle(r[2 * p], r[2 * p + 1], 8, 24, 9, 25, 10, 26, 11, 27, 12,
                                         28, 13, 29, 14, 30, 15, 31);
    }
    // Rows 4q to 4q + 3: [q][m] holds columns 4m to 4m + 3.
    v128_t quads[4][4];
    for (std::size_t q = 0; q < 4; ++q) {
        for (std::size_t h = 0; h < 2; ++h) {
            quads[q][2 * h] =
                wasm_i16x8_shuffle(pairs[2 * q][h], pairs[2 * q + 1][h], 0, 8, 1, 9, 2, 10, 3, 11);
            quads[q][2 * h + 1] = wasm_i16x8_shuffle(pairs[2 * q][h], pairs[2 * q + 1][h], 4, 12, 5,
                                                     13, 6, 14, 7, 15);
        }
    }
    // Rows 8o to 8o + 7: [o][n] holds columns 2n and 2n + 1.
    v128_t octets[2][8];
    for (std::size_t o = 0; o < 2; ++o) {
        for (std::size_t m = 0; m < 4; ++m) {
            octets[o][2 * m] = wasm_i32x4_shuffle(quads[2 * o][m], quads[2 * o + 1][m], 0, 4, 1, 5);
            octets[o][2 * m + 1] =
                wasm_i32x4_shuffle(quads[2 * o][m], quads[2 * o + 1][m], 2, 6, 3, 7);
        }
    }
    for (std::size_t n = 0; n < 8; ++n) {
        wasm_v128_store(out + 2 * n * height, wasm_i64x2_shuffle(octets[0][n], octets[1][n], 0, 2));
        wasm_v128_store(out + (2 * n + 1) * height,
                        wasm_i64x2_shuffle(octets[0][n], octets[1][n], 1, 3));
    }
}
#endif

#if defined(__x86_64__)
// Replaces each of the `count` bytes at p, all below 32, by table[byte]: 32 at a time by two
// 16-entry shuffles; the last few one by one.
__attribute__((target("avx2"))) void RenumberSmallAvx2(std::uint8_t* p, std::size_t count,
                                                       const std::uint8_t* table) {
    const __m256i low =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
    const __m256i high =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16)));
    const __m256i fifteen = _mm256_set1_epi8(15);
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        auto* at = reinterpret_cast<__m256i*>(p + i);
        const __m256i v = _mm256_loadu_si256(at);
        // Shuffles use the low four bits; v > 15 picks the second half of the table.
        _mm256_storeu_si256(
            at, _mm256_blendv_epi8(_mm256_shuffle_epi8(low, v), _mm256_shuffle_epi8(high, v),
                                   _mm256_cmpgt_epi8(v, fifteen)));
    }
    for (; i < count; ++i) {
        p[i] = table[p[i]];
    }
}

bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}
#endif

// Writes the tile's rows into the columns of a column-major picture of `height` rows. The tile
// rows are read across while each column is written in order; with at most kBandRows rows the
// cache lines being read stay in the first-level cache.
template <class T>
void TransposeInto(const Tile& tile, const T* values, T* picture, std::size_t height) {
    const auto rows = static_cast<std::size_t>(tile.rows);
    const std::size_t stride = tile.stride;
#if defined(__SSE2__) || defined(__wasm_simd128__)
    if constexpr (sizeof(T) == 1) {
        // Bytes go in blocks of 16 × 16; the last block of rows and of columns ends at the
        // tile's edge, overlapping the block before (its bytes are written twice, the same).
        const auto columns = static_cast<std::size_t>(tile.columns);
        if (rows >= 16 && columns >= 16) {
            std::uint8_t* corner = picture + static_cast<std::size_t>(tile.x) * height +
                                   static_cast<std::size_t>(tile.y);
            for (std::size_t c0 = 0; c0 < columns; c0 += 16) {
                const std::size_t c = std::min(c0, columns - 16);
                for (std::size_t r0 = 0; r0 < rows; r0 += 16) {
                    const std::size_t r = std::min(r0, rows - 16);
                    Transpose16(values + r * stride + c, stride, corner + c * height + r, height);
                }
            }
            return;
        }
    }
#endif
    for (int x = 0; x < tile.columns; ++x) {
        T* column = picture + static_cast<std::size_t>(tile.x + x) * height +
                    static_cast<std::size_t>(tile.y);
        const T* source = values + x;
        for (std::size_t r = 0; r < rows; ++r) {
            column[r] = source[r * stride];
        }
    }
}

}  // namespace

TileShape ChooseTileShape(int width, int height) {
    TileShape shape;
    shape.rows = std::min(height, kBandRows);
    int columns = kTilePixels / std::max(shape.rows, 1);
    columns = std::max(8, columns - columns % 8);
    shape.columns = std::min(width, columns);
    return shape;
}

PictureBuilder::PictureBuilder(int width, int height, BuildMode mode)
    : width_(width),
      height_(height),
      store_(mode == BuildMode::kStore),
      counts_(mode != BuildMode::kCheckOnly) {
    if (store_) {
        indexes_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    }
    bands_.resize(1);
    bands_[0].end = width;
    bands_[0].resume = width;
}

void PictureBuilder::SplitAt(int at) {
    bands_.resize(2);
    bands_[1].unshown = bands_[0].unshown;
    bands_[0].end = at;
    bands_[0].resume = at;
    bands_[1].begin = at;
    bands_[1].end = width_;
    bands_[1].resume = width_;
}

void PictureBuilder::SetTable(std::vector<Colour> table) {
    fromTable_ = true;
    table_ = std::move(table);
    PrepareLimit();
}

void PictureBuilder::SetColourLimit(int most) {
    colourLimit_ = most >= 0 && most < 256 ? most : -1;
    PrepareLimit();
}

void PictureBuilder::PrepareLimit() {
    if (colourLimit_ < 0 || !fromTable_) {
        return;
    }
    // A table of at most the limit's colours needs no counting.
    const auto colours = static_cast<std::size_t>(
        std::count_if(table_.begin(), table_.end(), [](Colour c) { return c != kSeeThrough; }));
    countsTable_ = colours > static_cast<std::size_t>(colourLimit_);
    for (Band& b : bands_) {
        b.unshown.fill(0);
        for (std::size_t i = 0; i < table_.size() && i < 256; ++i) {
            b.unshown[i] = table_[i] != kSeeThrough ? 1 : 0;
        }
    }
}

bool PictureBuilder::TooManyColours() const {
    return std::any_of(bands_.begin(), bands_.end(), [](const Band& b) { return b.tooMany; });
}

void PictureBuilder::CountShown(Band& band, const Tile& tile, const std::uint8_t* values) {
    const auto columns = static_cast<std::size_t>(tile.columns);
    // One pass tells whether the tile shows a colour not shown before; only then is it counted.
    // A row like the one above shows nothing new (pixel art repeats rows).
    std::uint8_t any = 0;
    for (int r = 0; r < tile.rows; ++r) {
        const std::uint8_t* row = values + static_cast<std::size_t>(r) * tile.stride;
        if (r > 0 && std::memcmp(row, row - tile.stride, columns) == 0) {
            continue;
        }
        for (std::size_t x = 0; x < columns; ++x) {
            any |= band.unshown[row[x]];
        }
    }
    if (any == 0) {
        return;
    }
    for (int r = 0; r < tile.rows; ++r) {
        const std::uint8_t* row = values + static_cast<std::size_t>(r) * tile.stride;
        for (std::size_t x = 0; x < columns; ++x) {
            if (band.unshown[row[x]] != 0) {
                band.unshown[row[x]] = 0;
                band.shown.push_back(table_[row[x]]);
                if (band.shown.size() > static_cast<std::size_t>(colourLimit_)) {
                    band.tooMany = true;
                    return;
                }
            }
        }
    }
}

LoadOutcome PictureBuilder::RefuseColours(ColourRefusal* refusal) const {
    if (refusal != nullptr) {
        refusal->height = height_;
        refusal->colours.clear();
        for (const Band& b : bands_) {
            const std::vector<Colour>& met = countsTable_ ? b.shown : b.indexer.Table();
            for (const Colour c : met) {
                if (c != kSeeThrough && std::find(refusal->colours.begin(), refusal->colours.end(),
                                                  c) == refusal->colours.end()) {
                    refusal->colours.push_back(c);
                }
            }
        }
    }
    return LoadOutcome::kTooManyColours;
}

void PictureBuilder::CountMet(Band& band) {
    const std::vector<Colour>& met = band.indexer.Table();
    if (colourLimit_ < 0 || met.size() <= static_cast<std::size_t>(colourLimit_)) {
        return;
    }
    const bool seeThrough = std::find(met.begin(), met.end(), kSeeThrough) != met.end();
    band.tooMany = met.size() - (seeThrough ? 1 : 0) > static_cast<std::size_t>(colourLimit_);
}

void PictureBuilder::PutIndexes(const Tile& tile, const std::uint8_t* values, int band) {
    if (!counts_) {
        return;
    }
    if (countsTable_) {
        Band& b = bands_[static_cast<std::size_t>(band)];
        if (!b.tooMany) {
            CountShown(b, tile, values);
        }
        if (b.tooMany) {
            return;
        }
    }
    if (!store_) {
        return;
    }
    TransposeInto(tile, values, indexes_.data(), static_cast<std::size_t>(height_));
}

bool PictureBuilder::PutColours(const Tile& tile, const Colour* values, int band) {
    if (!counts_) {
        return true;
    }
    Band& b = bands_[static_cast<std::size_t>(band)];
    if (b.tooMany) {
        return true;
    }
    if (!holdsColours_) {
        const auto columns = static_cast<std::size_t>(tile.columns);
        b.scratch.resize(columns * static_cast<std::size_t>(tile.rows));
        bool fits = true;
        for (int r = 0; r < tile.rows && fits; ++r) {
            const Colour* row = values + static_cast<std::size_t>(r) * tile.stride;
            std::uint8_t* out = b.scratch.data() + static_cast<std::size_t>(r) * columns;
            if (r > 0 && std::memcmp(row, row - tile.stride, columns * sizeof(Colour)) == 0) {
                // Pixel art repeats rows: a row like the one above has its indexes.
                std::memcpy(out, out - columns, columns);
            } else {
                fits = b.indexer.Map(row, out, columns);
            }
        }
        if (colourLimit_ >= 0) {
            // More than 256 colours are more than any limit a byte index allows.
            CountMet(b);
            b.tooMany = b.tooMany || !fits;
            if (b.tooMany) {
                return true;
            }
        }
        if (!store_) {
            return true;
        }
        if (fits) {
            Tile packed = tile;
            packed.stride = columns;
            TransposeInto(packed, b.scratch.data(), indexes_.data(),
                          static_cast<std::size_t>(height_));
            return true;
        }
        if (bands_.size() > 1) {
            // The other band may still be writing indexes: switch once both have stopped.
            b.resume = tile.x;
            return false;
        }
        SwitchToColours();
    }
    TransposeInto(tile, values, colours_.data(), static_cast<std::size_t>(height_));
    return true;
}

bool PictureBuilder::PutBgr(const Tile& tile, std::span<const std::uint8_t* const> rows, int band) {
    if (!counts_) {
        return true;
    }
    Band& b = bands_[static_cast<std::size_t>(band)];
    if (b.tooMany) {
        return true;
    }
    const auto columns = static_cast<std::size_t>(tile.columns);
    const std::size_t pixels = columns * static_cast<std::size_t>(tile.rows);
    if (!holdsColours_) {
        // Straight to indexes: runs of one colour cost a comparison of the stored bytes.
        b.scratch.resize(pixels);
        bool fits = true;
        for (int r = 0; r < tile.rows && fits; ++r) {
            const std::uint8_t* row = rows[static_cast<std::size_t>(r)];
            std::uint8_t* out = b.scratch.data() + static_cast<std::size_t>(r) * columns;
            if (r > 0 &&
                std::memcmp(row, rows[static_cast<std::size_t>(r) - 1], 3 * columns) == 0) {
                // Pixel art repeats rows: a row like the one above has its indexes.
                std::memcpy(out, out - columns, columns);
            } else {
                fits = b.indexer.MapBgr(row, out, columns);
            }
        }
        if (colourLimit_ >= 0) {
            CountMet(b);
            b.tooMany = b.tooMany || !fits;
            if (b.tooMany) {
                return true;
            }
        }
        if (!store_) {
            return true;
        }
        if (fits) {
            Tile packed = tile;
            packed.stride = columns;
            TransposeInto(packed, b.scratch.data(), indexes_.data(),
                          static_cast<std::size_t>(height_));
            return true;
        }
    }
    // Colour values, through PutColours, which switches to holding them or stops the band.
    b.colours.resize(pixels);
    for (int r = 0; r < tile.rows; ++r) {
        const std::uint8_t* in = rows[static_cast<std::size_t>(r)];
        Colour* out = b.colours.data() + static_cast<std::size_t>(r) * columns;
        for (std::size_t i = 0; i < columns; ++i, in += 3) {
            out[i] = static_cast<Colour>(in[2]) | (static_cast<Colour>(in[1]) << 8) |
                     (static_cast<Colour>(in[0]) << 16);
        }
    }
    Tile packed = tile;
    packed.stride = columns;
    return PutColours(packed, b.colours.data(), band);
}

bool PictureBuilder::JoinBands() {
    if (!store_ || fromTable_ || holdsColours_ || bands_.size() < 2) {
        return true;  // nothing to join: tiles of indexes share the table given up front
    }
    bool fits = bands_[0].resume == bands_[0].end && bands_[1].resume == bands_[1].end;
    // The second band's colours go after the first band's, as a single band would have met
    // them.
    std::vector<Colour> table = bands_[0].indexer.Table();
    std::array<std::uint8_t, 256> renumber{};
    bool same = true;
    const std::vector<Colour>& second = bands_[1].indexer.Table();
    for (std::size_t k = 0; k < second.size() && fits; ++k) {
        auto found = std::find(table.begin(), table.end(), second[k]);
        if (found == table.end()) {
            if (table.size() == 256) {
                fits = false;
                break;
            }
            found = table.insert(table.end(), second[k]);
        }
        renumber[k] = static_cast<std::uint8_t>(found - table.begin());
        same = same && renumber[k] == k;
    }
    if (!fits) {
        SwitchToColours();
        return false;
    }
    renumbers_ = !same;
    renumber_ = renumber;
    table_ = std::move(table);
    joined_ = true;
    return true;
}

void PictureBuilder::RenumberColumns(int begin, int end) {
    if (!renumbers_) {
        return;
    }
    const auto h = static_cast<std::size_t>(height_);
    std::uint8_t* index = indexes_.data() + static_cast<std::size_t>(begin) * h;
    std::uint8_t* const stop = indexes_.data() + static_cast<std::size_t>(end) * h;
#if defined(__x86_64__)
    // A band of few colours (the usual case) has indexes below 32.
    static const bool avx2 = HasAvx2();
    if (avx2 && bands_[1].indexer.Table().size() <= 32) {
        RenumberSmallAvx2(index, static_cast<std::size_t>(stop - index), renumber_.data());
        return;
    }
#endif
    for (; index != stop; ++index) {
        *index = renumber_[*index];
    }
}

void PictureBuilder::SwitchToColours() {
    // Each band's kept columns become colour values; the others are written by later tiles.
    colours_.resize(indexes_.size());
    const auto h = static_cast<std::size_t>(height_);
    for (Band& b : bands_) {
        const std::vector<Colour>& table = b.indexer.Table();
        const std::size_t end = static_cast<std::size_t>(b.resume) * h;
        for (std::size_t i = static_cast<std::size_t>(b.begin) * h; i < end; ++i) {
            colours_[i] = table[indexes_[i]];
        }
        b.scratch = {};
    }
    indexes_ = {};
    holdsColours_ = true;
}

void PictureBuilder::Finish(Bitmap& bitmap) {
    if (!store_) {
        bitmap.Clear();
        return;
    }
    if (holdsColours_) {
        bitmap.AdoptColours(width_, height_, std::move(colours_));
        return;
    }
    if (!fromTable_) {
        bitmap.AdoptIndexed(width_, height_,
                            joined_ ? std::move(table_) : bands_[0].indexer.Table(),
                            std::move(indexes_));
        return;
    }
    // Keep only the colours some pixel uses, so the table lists exactly the picture's colours.
    std::array<bool, 256> used{};
    for (const std::uint8_t index : indexes_) {
        used[index] = true;
    }
    // Indexes change only when an unused colour comes before a used one.
    std::array<std::uint8_t, 256> renumber{};
    std::vector<Colour> kept;
    bool moved = false;
    for (std::size_t i = 0; i < table_.size(); ++i) {
        if (used[i]) {
            renumber[i] = static_cast<std::uint8_t>(kept.size());
            moved = moved || kept.size() != i;
            kept.push_back(table_[i]);
        }
    }
    if (moved) {
        for (std::uint8_t& index : indexes_) {
            index = renumber[index];
        }
    }
    bitmap.AdoptIndexed(width_, height_, std::move(kept), std::move(indexes_));
}

}  // namespace pictone

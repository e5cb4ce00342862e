#include "engine/columnwalk.h"

#include <cstring>
#include <system_error>
#include <thread>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace pictone {

namespace walk_detail {

namespace {

// Runs first and second at the same time, second on a thread of its own; both on the calling
// thread, one after the other, when no thread can be started.
template <class First, class Second>
void RunSideBySide(First first, Second second) {
    std::thread other;
    try {
        other = std::thread(second);
    } catch (const std::system_error&) {
        first();
        second();
        return;
    }
    first();
    other.join();
}

// Adds a chunk of rows found together: bit j of `bits` is row from + j.
void AddRows(RowSet& rows, std::uint64_t bits, int from) {
    if (from >= 64) {
        rows.high |= bits << (from - 64);
    } else {
        rows.low |= bits << from;
        if (from > 0) {
            rows.high |= bits >> (64 - from);
        }
    }
}

// Rows of one column of `height` rows by comparing its bytes one at a time.
RowSet IndexRowsOfColumn(const std::uint8_t* column, int height, std::uint8_t wanted) {
    RowSet rows;
    for (int y = 0; y < height; ++y) {
        if (column[y] == wanted) {
            AddRows(rows, 1, y);
        }
    }
    return rows;
}

void IndexRowsPlain(const std::uint8_t* base, int height, int /*stored*/, const int* ks, int count,
                    std::uint8_t wanted, RowSet* out) {
    for (int i = 0; i < count; ++i) {
        out[i] = IndexRowsOfColumn(
            base + static_cast<std::size_t>(ks[i]) * static_cast<std::size_t>(height), height,
            wanted);
    }
}

#if defined(__x86_64__)

// Columns are read scattered between repeats or, more often, one after the other, but so fast
// that the processor's own fetching falls behind: fetch the column this far ahead.
constexpr int kFetchAhead = 48;

void FetchAhead(const std::uint8_t* base, std::size_t height, int stored, int k) {
    if (k + kFetchAhead < stored) {
        const std::uint8_t* column = base + static_cast<std::size_t>(k + kFetchAhead) * height;
        _mm_prefetch(reinterpret_cast<const char*>(column), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(column + height - 1), _MM_HINT_T0);
    }
}

// 16 rows at a time; the last chunk of a column ends at its end, overlapping rows seen before,
// so that no load reads past the column. Columns of fewer than 16 rows go byte by byte.
void IndexRowsSse2(const std::uint8_t* base, int height, int stored, const int* ks, int count,
                   std::uint8_t wanted, RowSet* out) {
    const __m128i key = _mm_set1_epi8(static_cast<char>(wanted));
    const auto h = static_cast<std::size_t>(height);
    for (int i = 0; i < count; ++i) {
        FetchAhead(base, h, stored, ks[i]);
        const std::uint8_t* column = base + static_cast<std::size_t>(ks[i]) * h;
        if (height < 16) {
            out[i] = IndexRowsOfColumn(column, height, wanted);
            continue;
        }
        RowSet rows;
        auto match16 = [&](int at) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + at));
            return static_cast<std::uint64_t>(
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, key))));
        };
        for (int y = 0; y + 16 <= height; y += 16) {
            AddRows(rows, match16(y), y);
        }
        AddRows(rows, match16(height - 16), height - 16);
        out[i] = rows;
    }
}

// The rows among the 32 at p that hold `key`, as bits.
__attribute__((target("avx2"))) inline std::uint64_t Match32(const std::uint8_t* p, __m256i key) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, key)));
}

// 32 rows at a time, in the same way, for columns of 32 to 95 rows; others go the SSE2 way.
__attribute__((target("avx2"))) void IndexRowsAvx2(const std::uint8_t* base, int height, int stored,
                                                   const int* ks, int count, std::uint8_t wanted,
                                                   RowSet* out) {
    if (height < 32 || height > 95) {
        IndexRowsSse2(base, height, stored, ks, count, wanted, out);
        return;
    }
    const __m256i key = _mm256_set1_epi8(static_cast<char>(wanted));
    const auto h = static_cast<std::size_t>(height);
    const int last = height - 32;
    for (int i = 0; i < count; ++i) {
        FetchAhead(base, h, stored, ks[i]);
        const std::uint8_t* column = base + static_cast<std::size_t>(ks[i]) * h;
        const std::uint64_t first = Match32(column, key);
        const std::uint64_t end = Match32(column + last, key);
        RowSet rows;
        if (height < 64) {
            rows.low = first | end << last;
        } else {
            // At most 96 rows: the middle chunk is rows 32 to 63, the last reaches past 64.
            rows.low = first | Match32(column + 32, key) << 32 | end << last;
            rows.high = end >> (64 - last);
        }
        out[i] = rows;
    }
}

constexpr IndexRowsKernel kSse2{IndexRowsSse2, "sse2"};
constexpr IndexRowsKernel kAvx2{IndexRowsAvx2, "avx2"};

bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

#endif

#if defined(__wasm_simd128__)

// WebAssembly's 128-bit vectors: 16 rows at a time, the last chunk of a column ending at its end,
// as the SSE2 kernel does. Columns of fewer than 16 rows go byte by byte.
void IndexRowsSimd128(const std::uint8_t* base, int height, int /*stored*/, const int* ks,
                      int count, std::uint8_t wanted, RowSet* out) {
    const v128_t key = wasm_i8x16_splat(static_cast<std::int8_t>(wanted));
    const auto h = static_cast<std::size_t>(height);
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* column = base + static_cast<std::size_t>(ks[i]) * h;
        if (height < 16) {
            out[i] = IndexRowsOfColumn(column, height, wanted);
            continue;
        }
        auto match16 = [&](int at) {
            return static_cast<std::uint64_t>(
                wasm_i8x16_bitmask(wasm_i8x16_eq(wasm_v128_load(column + at), key)));
        };
        RowSet rows;
        for (int y = 0; y + 16 <= height; y += 16) {
            AddRows(rows, match16(y), y);
        }
        AddRows(rows, match16(height - 16), height - 16);
        out[i] = rows;
    }
}

constexpr IndexRowsKernel kSimd128{IndexRowsSimd128, "simd128"};

#endif

constexpr IndexRowsKernel kPlain{IndexRowsPlain, "plain"};

const IndexRowsKernel& BestIndexRows() {
#if defined(__x86_64__)
    return HasAvx2() ? kAvx2 : kSse2;
#elif defined(__wasm_simd128__)
    return kSimd128;
#else
    return kPlain;
#endif
}

}  // namespace

std::span<const IndexRowsKernel> RunnableIndexRowsKernels() {
#if defined(__x86_64__)
    static const IndexRowsKernel all[] = {kPlain, kSse2, kAvx2};
    return std::span<const IndexRowsKernel>(all, HasAvx2() ? 3 : 2);
#elif defined(__wasm_simd128__)
    static const IndexRowsKernel all[] = {kPlain, kSimd128};
    return all;
#else
    static const IndexRowsKernel all[] = {kPlain};
    return all;
#endif
}

void RowsOfColumns(const ColumnSource& columns, const TrackSource& track, const int* ks, int count,
                   RowSet* out) {
    const int height = static_cast<int>(columns.height);
    if (!columns.indexed) {
        const auto h = columns.height;
        for (int i = 0; i < count; ++i) {
            const Colour* column = columns.colours + static_cast<std::size_t>(ks[i]) * h;
            RowSet rows;
            for (int y = 0; y < height; ++y) {
                if (column[y] == track.colour) {
                    AddRows(rows, 1, y);
                }
            }
            out[i] = rows;
        }
        return;
    }
    if (track.wantedIndex < 0) {
        std::fill(out, out + count, RowSet{});
        return;
    }
    static const IndexRowsKernel& best = BestIndexRows();
    best.rows(columns.indexes, height, columns.stored, ks, count,
              static_cast<std::uint8_t>(track.wantedIndex), out);
}

void RepeatedColumns::Mark(const Bitmap& picture, bool threads) {
    const int width = picture.Width();
    words_.assign(static_cast<std::size_t>(width) / 64 + 1, 0);
    if (!threads) {
        MarkRange(picture, 1, width);
        return;
    }
    // Split on a word boundary, so that the threads never write the same word.
    const int middle = std::max(1, width / 2 / 64 * 64);
    RunSideBySide([&] { MarkRange(picture, 1, std::min(middle, width)); },
                  [&] { MarkRange(picture, middle, width); });
}

void RepeatedColumns::MarkRange(const Bitmap& picture, int from, int to) {
    const auto height = static_cast<std::size_t>(picture.Height());
    for (int x = from; x < to; ++x) {
        const bool same =
            picture.IsIndexed()
                ? std::memcmp(picture.IndexColumn(x), picture.IndexColumn(x - 1), height) == 0
                : std::memcmp(picture.ColourColumn(x), picture.ColourColumn(x - 1),
                              height * sizeof(Colour)) == 0;
        if (same) {
            words_[static_cast<std::size_t>(x) / 64] |= std::uint64_t{1} << (x % 64);
        }
    }
}

namespace {

// The largest copy of the columns that do not repeat: with the buffers of the score's pipeline,
// the score then never takes more than 64 MB beside the picture.
constexpr std::size_t kMaxCompactBytes = std::size_t{52} << 20;

// When most columns repeat, copies the others so that the tracks read them as one stream.
void CompactColumns(ColumnSource& columns, const RepeatedColumns& repeats, const Bitmap& picture,
                    int blockColumns, bool threads) {
    const int width = picture.Width();
    std::vector<int> starts;
    int fresh = 0;
    for (int x0 = 0; x0 < width; x0 += blockColumns) {
        starts.push_back(fresh);
        fresh += repeats.FreshBefore(x0, std::min(width, x0 + blockColumns));
    }
    const bool indexed = columns.indexed;
    const std::size_t columnBytes = columns.height * (indexed ? 1 : sizeof(Colour));
    const std::size_t bytes = static_cast<std::size_t>(fresh) * columnBytes;
    if (static_cast<std::int64_t>(fresh) * 4 > width || bytes > kMaxCompactBytes) {
        return;
    }
    if (indexed) {
        columns.indexCopy = IndexStorage(bytes);
    } else {
        columns.colourCopy = ColourStorage(bytes / sizeof(Colour));
    }
    char* copy = indexed ? reinterpret_cast<char*>(columns.indexCopy.data())
                         : reinterpret_cast<char*>(columns.colourCopy.data());
    const char* source = indexed ? reinterpret_cast<const char*>(picture.IndexColumn(0))
                                 : reinterpret_cast<const char*>(picture.ColourColumn(0));
    auto copyBlocks = [&](int firstBlock, int endBlock) {
        for (int b = firstBlock; b < endBlock; ++b) {
            const int x0 = b * blockColumns;
            const int x1 = std::min(width, x0 + blockColumns);
            char* to =
                copy + static_cast<std::size_t>(starts[static_cast<std::size_t>(b)]) * columnBytes;
            for (int x = repeats.RunEnd(x0, x1); x < x1; x = repeats.RunEnd(x + 1, x1)) {
                std::memcpy(to, source + static_cast<std::size_t>(x) * columnBytes, columnBytes);
                to += columnBytes;
            }
        }
    };
    const int blocks = static_cast<int>(starts.size());
    if (threads) {
        RunSideBySide([&] { copyBlocks(0, blocks / 2); }, [&] { copyBlocks(blocks / 2, blocks); });
    } else {
        copyBlocks(0, blocks);
    }
    columns.compact = true;
    columns.stored = fresh;
    columns.blockStarts = std::move(starts);
    columns.indexes = indexed ? columns.indexCopy.data() : nullptr;
    columns.colours = indexed ? nullptr : columns.colourCopy.data();
}

}  // namespace

}  // namespace walk_detail

namespace {

// Below this many columns times tracks a second thread costs more than it saves.
constexpr std::int64_t kThreadedWork = std::int64_t{1} << 18;
constexpr int kBlockColumns = 16384;

}  // namespace

ColumnWalk::ColumnWalk(const Bitmap& picture, std::span<const Colour> trackColours,
                       const ProgressHook* progress, bool threads)
    : progress_(progress) {
    const int tracks = static_cast<int>(trackColours.size());
    width_ = picture.Width();
    height_ = picture.Height();
    blockColumns_ = std::max(1, std::min(width_, kBlockColumns));
    blocksPerTrack_ = std::max(1, (width_ + blockColumns_ - 1) / blockColumns_);
    for (const Colour colour : trackColours) {
        walk_detail::TrackSource track;
        track.colour = colour;
        if (picture.IsIndexed()) {
            const auto table = picture.IndexColours();
            for (std::size_t k = 0; k < table.size(); ++k) {
                if (table[k] == track.colour) {
                    track.wantedIndex = static_cast<int>(k);
                }
            }
        }
        tracks_.push_back(track);
    }
    worthThreads_ = threads && progress == nullptr && std::thread::hardware_concurrency() > 1 &&
                    static_cast<std::int64_t>(width_) * tracks >= kThreadedWork;

    walk_detail::ColumnSource& columns = columns_;
    columns.height = static_cast<std::size_t>(height_);
    columns.stored = width_;
    const bool indexed = picture.IsIndexed();
    columns.indexed = indexed;
    columns.indexes = indexed ? picture.IndexColumn(0) : nullptr;
    columns.colours = indexed ? nullptr : picture.ColourColumn(0);
    if (progress != nullptr || tracks_.empty()) {
        return;
    }
    repeats_.Mark(picture, worthThreads_);
    walk_detail::CompactColumns(columns, repeats_, picture, blockColumns_, worthThreads_);
}

RowSet ColumnWalk::RowsAt(int t, int x) const {
    // Where column x is held: in a compact copy, the last column stored up to x.
    int k = x;
    if (columns_.compact) {
        const int block = x / blockColumns_;
        k = columns_.blockStarts[static_cast<std::size_t>(block)] +
            repeats_.FreshBefore(block * blockColumns_, x + 1) - 1;
    }
    RowSet rows;
    walk_detail::RowsOfColumns(columns_, tracks_[static_cast<std::size_t>(t)], &k, 1, &rows);
    return rows;
}

}  // namespace pictone

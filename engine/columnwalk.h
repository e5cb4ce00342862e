// The score's column walk: for every track (a note colour) and every pixel column, the rows that
// sound. The score's text, the wizard's lines and the sound destinations are all made from it, so
// the picture is interpreted in one place only.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/converterstate.h"

namespace pictone {

// The rows of one column that hold a track's colour, as a bit set: bit y is row y (0 = top).
// A picture has at most 75 rows, so two words suffice.
struct RowSet {
    std::uint64_t low = 0;   // rows 0..63
    std::uint64_t high = 0;  // rows 64..127
    bool Empty() const { return (low | high) == 0; }
    // Exactly one row (the set is not empty).
    bool Single() const {
        return (low & (low - 1)) == 0 && (high & (high - 1)) == 0 && (low == 0 || high == 0);
    }
    // The row of a single-row set.
    int OnlyRow() const { return low != 0 ? std::countr_zero(low) : 64 + std::countr_zero(high); }
    bool operator==(const RowSet&) const = default;

    // Calls f(y) for every row, from the bottom-most row up (y descending).
    template <class F>
    void ForEachBottomUp(F f) const {
        for (std::uint64_t bits = high; bits != 0;) {
            const int b = 63 - std::countl_zero(bits);
            f(64 + b);
            bits &= ~(std::uint64_t{1} << b);
        }
        for (std::uint64_t bits = low; bits != 0;) {
            const int b = 63 - std::countl_zero(bits);
            f(b);
            bits &= ~(std::uint64_t{1} << b);
        }
    }
};

namespace walk_detail {

// The columns the tracks read: the picture's own, or a copy of only those columns that do not
// repeat the one before them. Pixel art repeats most columns (a held note is a run of equal
// columns), and the copy is then a fraction of the picture that every track reads as one stream
// instead of picking scattered columns out of memory.
struct ColumnSource {
    const std::uint8_t* indexes = nullptr;  // indexed: column k at indexes + k * height
    const Colour* colours = nullptr;        // otherwise: column k at colours + k * height
    std::size_t height = 0;
    int stored = 0;  // columns held at indexes or colours
    bool indexed = true;
    bool compact = false;          // holds only the columns that do not repeat the one before
    std::vector<int> blockStarts;  // compact: the copy's columns before each block's first
    IndexStorage indexCopy;
    ColourStorage colourCopy;

    void Prefetch(int k) const {
        const char* begin = indexed ? reinterpret_cast<const char*>(indexes + k * height)
                                    : reinterpret_cast<const char*>(colours + k * height);
        const std::size_t bytes = height * (indexed ? 1 : sizeof(Colour));
        for (std::size_t at = 0; at < bytes; at += 64) {
            __builtin_prefetch(begin + at);
        }
        __builtin_prefetch(begin + bytes - 1);
    }
};

// One track: its colour, and where that colour is in the picture's table.
struct TrackSource {
    Colour colour = 0;
    int wantedIndex = -1;  // the colour's index in an indexed picture; -1 when absent
};

// The rows of track in `count` columns of columns: out[i] for column ks[i]. Compares whole
// stretches of a column at once with vector instructions (AVX2 where the processor has it).
void RowsOfColumns(const ColumnSource& columns, const TrackSource& track, const int* ks, int count,
                   RowSet* out);

// A way of finding the rows of an indexed picture's columns that hold one index: writes to out[i]
// the rows of the column at base + ks[i] × height (1 to 128 rows) that hold `wanted`, reading
// no byte outside the `stored` columns at base.
struct IndexRowsKernel {
    void (*rows)(const std::uint8_t* base, int height, int stored, const int* ks, int count,
                 std::uint8_t wanted, RowSet* out);
    const char* name;
};

// Every kernel this processor runs, the plain loop first; for tests.
std::span<const IndexRowsKernel> RunnableIndexRowsKernels();

// Which columns equal the column before them, pixel for pixel. There every track has the same
// rows as in the column before, so the column need not be read again for each track.
class RepeatedColumns {
  public:
    // Marks the columns of picture; with `threads`, half of them on a second thread.
    void Mark(const Bitmap& picture, bool threads);

    bool Repeats(int x) const {
        return (words_[static_cast<std::size_t>(x) / 64] >> (x % 64) & 1) != 0;
    }

    // The first column from x on (below limit) that does not repeat the one before it, or limit.
    int RunEnd(int x, int limit) const {
        while (x < limit) {
            const std::uint64_t fresh = ~words_[static_cast<std::size_t>(x) / 64] >> (x % 64);
            if (fresh != 0) {
                return std::min(limit, x + std::countr_zero(fresh));
            }
            x = (x | 63) + 1;
        }
        return limit;
    }

    // The first column from x on (below limit) that repeats the one before it, or limit.
    int NextRepeat(int x, int limit) const {
        while (x < limit) {
            const std::uint64_t repeats = words_[static_cast<std::size_t>(x) / 64] >> (x % 64);
            if (repeats != 0) {
                return std::min(limit, x + std::countr_zero(repeats));
            }
            x = (x | 63) + 1;
        }
        return limit;
    }

    // The number of columns before `to` that do not repeat the one before them.
    int FreshBefore(int from, int to) const {
        int count = 0;
        for (int x = RunEnd(from, to); x < to; x = RunEnd(x + 1, to)) {
            ++count;
        }
        return count;
    }

  private:
    void MarkRange(const Bitmap& picture, int from, int to);

    std::vector<std::uint64_t> words_;  // bit x % 64 of word x / 64: column x repeats x - 1
};

}  // namespace walk_detail

// One conversion's walk over a picture for a list of track colours: it gives each track's rows
// column by column, in blocks that can be walked in any order and on any thread, since each block
// reads the column before it again.
class ColumnWalk {
  public:
    // With progress, every column of every track is reported to it as it is walked (one thread
    // only). Without, columns that repeat the one before are handed on as runs; `threads` lets
    // the preparation of a large picture use a second thread.
    // picture must outlive the walk; trackColours are the tracks' colours, in order (at most 16).
    ColumnWalk(const Bitmap& picture, std::span<const Colour> trackColours,
               const ProgressHook* progress, bool threads);

    int Tracks() const { return static_cast<int>(tracks_.size()); }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Columns are walked in blocks of BlockColumns(); a track has BlocksPerTrack() of them.
    int BlockColumns() const { return blockColumns_; }
    int BlocksPerTrack() const { return blocksPerTrack_; }
    // Whether a second thread pays for this picture (large, and no progress to report).
    bool WorthThreads() const { return worthThreads_; }

    // Walks block `block` of track t from left to right. For a column read from the picture it
    // calls visitor.Column(rows, previous, x), previous being the rows of column x − 1 (empty
    // for column 0); for columns that repeat the column before, visitor.Repeat(rows, count),
    // count ≥ 1, with rows those of the last column handed on.
    template <class Visitor>
    void WalkBlock(int t, int block, Visitor& visitor) const;

    // The rows of track t in column x (0 ≤ x < Width()).
    RowSet RowsAt(int t, int x) const;

  private:
    std::vector<walk_detail::TrackSource> tracks_;
    int width_ = 0;
    int height_ = 0;
    int blockColumns_ = 1;
    int blocksPerTrack_ = 0;
    bool worthThreads_ = false;
    const ProgressHook* progress_ = nullptr;
    walk_detail::RepeatedColumns repeats_;  // marked when there is no progress to report
    walk_detail::ColumnSource columns_;
};

template <class Visitor>
void ColumnWalk::WalkBlock(int t, int block, Visitor& visitor) const {
    const int x0 = block * blockColumns_;
    const int x1 = std::min(width_, x0 + blockColumns_);
    const walk_detail::TrackSource& track = tracks_[static_cast<std::size_t>(t)];
    const walk_detail::ColumnSource& columns = columns_;
    // k: where column x is in `columns`. A compact copy holds only the columns that do not
    // repeat the one before them, so a column that does is the copy's column before.
    int k = x0;
    if (columns.compact) {
        k = columns.blockStarts[static_cast<std::size_t>(block)] -
            (x0 > 0 && repeats_.Repeats(x0) ? 1 : 0);
    }
    // The rows of the previous column; empty when it was silent, or none came yet.
    RowSet previous;
    if (x0 > 0) {
        const int before =
            columns.compact ? columns.blockStarts[static_cast<std::size_t>(block)] - 1 : x0 - 1;
        walk_detail::RowsOfColumns(columns, track, &before, 1, &previous);
    }
    const std::int64_t total = static_cast<std::int64_t>(width_) * std::ssize(tracks_);
    std::int64_t done = static_cast<std::int64_t>(t) * width_ + x0;
    const ProgressHook* const progress = progress_;
    const bool skipRepeats = progress == nullptr;
    // The columns to read go in batches: their rows are found in one tight loop, whose loads the
    // processor overlaps, and then handed on one by one.
    constexpr int kBatch = 64;
    int xs[kBatch];
    int ks[kBatch];
    int ends[kBatch];  // the column after the run of repeats that follows xs[i]
    RowSet rows[kBatch];
    for (int x = x0; x < x1;) {
        int n = 0;
        while (n < kBatch && x < x1) {
            // Columns x to `fresh` − 1 are read, one after the other.
            const int fresh =
                skipRepeats ? repeats_.NextRepeat(x + 1, std::min(x1, x + (kBatch - n))) : x + 1;
            for (; x < fresh; ++x, ++k, ++n) {
                xs[n] = x;
                ks[n] = k;
                ends[n] = x + 1;
            }
            if (skipRepeats && x < x1 && repeats_.Repeats(x)) {
                // The columns that repeat the last one read have its rows.
                const int end = repeats_.RunEnd(x, x1);
                ends[n - 1] = end;
                x = end;
                if (!columns.compact) {
                    k = end;
                    if (x < x1) {
                        // The columns to read are scattered between repeats, which the
                        // processor does not foresee.
                        columns.Prefetch(k);
                    }
                }
            }
        }
        walk_detail::RowsOfColumns(columns, track, ks, n, rows);
        for (int i = 0; i < n; ++i) {
            if (progress != nullptr) {
                ++done;
                (*progress)(static_cast<std::int32_t>(done * 100 / total));
            }
            visitor.Column(rows[i], previous, xs[i]);
            previous = rows[i];
            if (ends[i] > xs[i] + 1) {
                visitor.Repeat(rows[i], ends[i] - xs[i] - 1);
            }
        }
    }
}

}  // namespace pictone

#include "music/walknotes.h"

#include <algorithm>
#include <utility>

namespace pictone {

namespace {

// Keeps a track's key sets in the block's table as its note stream goes.
struct KeyFiller {
    const std::array<std::uint8_t, 128>& keys;
    KeySet* column;   // the block's first column, this track's entry
    int stride;       // entries a column
    std::int64_t x0;  // the block's first column
    int next = 0;     // the next column, counted from x0
    KeySet current;

    void Column(const RowSet& rows, int x) {
        current = KeysOf(keys, rows);
        next = static_cast<int>(x - x0);
        Put(1);
    }
    void Repeat(const RowSet& /*rows*/, int count) { Put(count); }
    void Put(int count) {
        for (int i = 0; i < count; ++i) {
            column[static_cast<std::size_t>(next + i) * static_cast<std::size_t>(stride)] = current;
        }
        next += count;
    }
    static KeySet KeysOf(const std::array<std::uint8_t, 128>& keys, const RowSet& rows) {
        KeySet set;
        rows.ForEachBottomUp([&](int y) { set.Add(keys[static_cast<std::size_t>(y)]); });
        return set;
    }
};

// The same for a track that does not strike every key afresh: also the keys it strikes.
struct StrikeFiller {
    KeyFiller sounding;
    KeySet* freshColumn;  // the block's first column, this track's entry in the fresh table
    KeySet fresh;

    void Column(const RowSet& rows, const RowSet& freshRows, int x) {
        fresh = KeyFiller::KeysOf(sounding.keys, freshRows);
        const auto at = static_cast<int>(x - sounding.x0);
        sounding.Column(rows, x);
        freshColumn[static_cast<std::size_t>(at) * static_cast<std::size_t>(sounding.stride)] =
            fresh;
    }
    void Repeat(const RowSet& rows, const RowSet& freshRows, int count) {
        fresh = KeyFiller::KeysOf(sounding.keys, freshRows);
        const int at = sounding.next;
        sounding.Repeat(rows, count);
        for (int i = 0; i < count; ++i) {
            freshColumn[static_cast<std::size_t>(at + i) *
                        static_cast<std::size_t>(sounding.stride)] = fresh;
        }
    }
};

}  // namespace

PerformanceNotes::PerformanceNotes(const Performance& performance) : performance_(performance) {
    for (int t = 0; t < performance.Tracks(); ++t) {
        allFresh_ = allFresh_ && performance.StrikesEveryRow(t);
    }
}

bool PerformanceNotes::EveryKeyFresh(int t) const {
    return performance_.StrikesEveryRow(t);
}

void PerformanceNotes::Load(int block) {
    // Another pass over the same columns: the table holds them already.
    if (loaded_ >= 0 && performance_.BlocksAlike(block, loaded_)) {
        loaded_ = block;
        return;
    }
    // A range played again and again keeps the table before too, so that a short range across
    // two of the walk's blocks is walked once, not at every wrap.
    if (performance_.Repeats() > 1) {
        std::swap(block_, spareBlock_);
        std::swap(fresh_, spareFresh_);
        std::swap(loaded_, spareLoaded_);
        if (loaded_ >= 0 && performance_.BlocksAlike(block, loaded_)) {
            loaded_ = block;
            return;
        }
    }
    const int tracks = performance_.Tracks();
    const ColumnWalk& walk = performance_.Source().Walk();
    const std::size_t entries =
        static_cast<std::size_t>(walk.BlockColumns()) * static_cast<std::size_t>(tracks);
    block_.assign(entries, KeySet{});
    if (!allFresh_) {
        fresh_.assign(entries, KeySet{});
    }
    const std::int64_t x0 = performance_.BlockStart(block);
    for (int t = 0; t < tracks; ++t) {
        if (performance_.Sound(t).mute) {
            continue;
        }
        KeyFiller filler{performance_.RowKeys(t), block_.data() + t, tracks, x0, 0, {}};
        if (performance_.StrikesEveryRow(t)) {
            performance_.WalkSounding(t, block, filler);
        } else {
            StrikeFiller strikes{filler, fresh_.data() + t, {}};
            performance_.WalkStrikes(t, block, strikes);
        }
    }
    loaded_ = block;
}

void PerformanceNotes::Read(std::int64_t first, int count, KeySet* keys, KeySet* fresh) {
    const int tracks = performance_.Tracks();
    for (int c = 0; c < count;) {
        const std::int64_t x = first + c;
        const int block = performance_.BlockOfColumn(x);
        if (block != loaded_) {
            Load(block);
        }
        const auto at = static_cast<int>(x - performance_.BlockStart(block));
        const int n = std::min(count - c, performance_.BlockWidth(block) - at);
        const auto from = static_cast<std::ptrdiff_t>(at) * tracks;
        const auto entries = static_cast<std::ptrdiff_t>(n) * tracks;
        const auto to = static_cast<std::ptrdiff_t>(c) * tracks;
        std::copy_n(block_.begin() + from, entries, keys + to);
        if (!allFresh_) {
            std::copy_n(fresh_.begin() + from, entries, fresh + to);
        }
        c += n;
    }
    // Where reading starts (or starts again), nothing sounded before: every key is struck there,
    // a held note that runs into the column too.
    if (count > 0 && first != next_ && !allFresh_) {
        std::copy_n(keys, tracks, fresh);
    }
    next_ = first + count;
}

namespace {

// A piece, its performance and the notes read from it, kept together.
class OwnedScoreNotes final : public NoteSource {
  public:
    OwnedScoreNotes(const Bitmap& picture, std::span<const Colour> palette,
                    const Settings& settings, const MusicTiming& timing, const PlaySpan& span)
        : piece_(picture, palette, settings),
          performance_(piece_, timing, span),
          notes_(performance_) {}
    int Tracks() const override { return notes_.Tracks(); }
    std::int64_t Columns() const override { return notes_.Columns(); }
    void Read(std::int64_t first, int count, KeySet* keys, KeySet* fresh) override {
        notes_.Read(first, count, keys, fresh);
    }
    bool EveryKeyFresh(int t) const override { return notes_.EveryKeyFresh(t); }
    const Arrangement& Sounds() const override { return notes_.Sounds(); }
    std::int64_t PictureColumn(std::int64_t column) const override {
        return notes_.PictureColumn(column);
    }
    const Performance* Performed() const override { return &performance_; }

  private:
    Piece piece_;
    Performance performance_;
    PerformanceNotes notes_;
};

}  // namespace

std::unique_ptr<NoteSource> MakeScoreNotes(const Bitmap& picture, std::span<const Colour> palette,
                                           const Settings& settings, const MusicTiming& timing,
                                           const PlaySpan& span) {
    return std::make_unique<OwnedScoreNotes>(picture, palette, settings, timing, span);
}

}  // namespace pictone

#include "music/walknotes.h"

#include <algorithm>

namespace pictone {

namespace {

// Keeps a track's key sets in the block's table as its note stream goes.
struct KeyFiller {
    const std::array<std::uint8_t, 128>& keys;
    KeySet* column;  // the block's first column, this track's entry
    int stride;      // entries a column
    int x0;          // the block's first column
    int next = 0;    // the next column, counted from x0
    KeySet current;

    void Column(const RowSet& rows, int x) {
        current = KeySet{};
        rows.ForEachBottomUp([&](int y) { current.Add(keys[static_cast<std::size_t>(y)]); });
        next = x - x0;
        Put(1);
    }
    void Repeat(const RowSet& /*rows*/, int count) { Put(count); }
    void Put(int count) {
        for (int i = 0; i < count; ++i) {
            column[static_cast<std::size_t>(next + i) * static_cast<std::size_t>(stride)] = current;
        }
        next += count;
    }
};

}  // namespace

PerformanceNotes::PerformanceNotes(const Performance& performance) : performance_(performance) {}

void PerformanceNotes::Load(int block) {
    const int tracks = performance_.Tracks();
    const ColumnWalk& walk = performance_.Source().Walk();
    block_.assign(static_cast<std::size_t>(walk.BlockColumns()) * static_cast<std::size_t>(tracks),
                  KeySet{});
    for (int t = 0; t < tracks; ++t) {
        if (performance_.Sound(t).mute) {
            continue;
        }
        KeyFiller filler{
            performance_.RowKeys(), block_.data() + t, tracks, block * walk.BlockColumns(), 0, {}};
        performance_.WalkSounding(t, block, filler);
    }
    loaded_ = block;
}

void PerformanceNotes::Read(std::int64_t first, int count, KeySet* keys) {
    const int tracks = performance_.Tracks();
    const int blockColumns = performance_.Source().Walk().BlockColumns();
    for (int c = 0; c < count;) {
        const std::int64_t x = first + c;
        const auto block = static_cast<int>(x / blockColumns);
        if (block != loaded_) {
            Load(block);
        }
        const auto at = static_cast<int>(x - static_cast<std::int64_t>(block) * blockColumns);
        const int n = std::min(count - c, blockColumns - at);
        std::copy_n(block_.begin() + static_cast<std::ptrdiff_t>(at) * tracks,
                    static_cast<std::ptrdiff_t>(n) * tracks,
                    keys + static_cast<std::ptrdiff_t>(c) * tracks);
        c += n;
    }
}

namespace {

// A piece, its performance and the notes read from it, kept together.
class OwnedScoreNotes final : public NoteSource {
  public:
    OwnedScoreNotes(const Bitmap& picture, std::span<const Colour> palette,
                    const Settings& settings, const MusicTiming& timing)
        : piece_(picture, palette, settings), performance_(piece_, timing), notes_(performance_) {}
    int Tracks() const override { return notes_.Tracks(); }
    std::int64_t Columns() const override { return notes_.Columns(); }
    void Read(std::int64_t first, int count, KeySet* keys) override {
        notes_.Read(first, count, keys);
    }
    const Arrangement& Sounds() const override { return notes_.Sounds(); }

  private:
    Piece piece_;
    Performance performance_;
    PerformanceNotes notes_;
};

}  // namespace

std::unique_ptr<NoteSource> MakeScoreNotes(const Bitmap& picture, std::span<const Colour> palette,
                                           const Settings& settings, const MusicTiming& timing) {
    return std::make_unique<OwnedScoreNotes>(picture, palette, settings, timing);
}

}  // namespace pictone

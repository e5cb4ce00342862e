/*
 * Turns a column walk into key sets, holding one block of columns for all tracks at a time. Load
 * walks the tracks that are not muted into the block's table through KeyFiller, and Read copies
 * runs of columns out of it, loading another block whenever the wanted column lies elsewhere.
 * Reading forwards therefore walks each block once, while going back to an earlier block walks it
 * again.
 */
#include "music/walknotes.h"

#include <algorithm>

namespace pictone {

namespace {

// Keeps a track's key sets in the block's table as the walk hands on its columns.
struct KeyFiller {
    const std::array<std::uint8_t, 128>& keys;
    KeySet* column;  // the block's first column, this track's entry
    int stride;      // entries a column
    int x0;          // the block's first column
    int next = 0;    // the next column, counted from x0
    KeySet current;

    void Column(const RowSet& rows, const RowSet& /*previous*/, int x) {
        current = KeySet{};
        rows.ForEachBottomUp([&](int y) { current.Add(keys[static_cast<std::size_t>(y)]); });
        // Placed by x rather than by counting on, so columns the walk passes over keep the empty
        // sets Load put there.
        next = x - x0;
        Put(1);
    }
    void Repeat(const RowSet& /*rows*/, int count) { Put(count); }
    void Put(int count) {
        for (int i = 0; i < count; ++i) {
            // Tracks are interleaved: with 3 tracks, column 2 of track 1 is entry 1 + 2 * 3 = 7.
            column[static_cast<std::size_t>(next + i) * static_cast<std::size_t>(stride)] = current;
        }
        next += count;
    }
};

}  // namespace

std::array<std::uint8_t, 128> RowKeys(const ColumnWalk& walk, const ScaleKey& scale) {
    std::array<std::uint8_t, 128> keys{};
    for (int y = 0; y < walk.Height() && y < 128; ++y) {
        // Steps beyond the MIDI range are held at 0 or 127, so several rows can then share a key.
        keys[static_cast<std::size_t>(y)] =
            static_cast<std::uint8_t>(std::clamp(KeyOfStep(scale, walk.StepOfRow(y)), 0, 127));
    }
    return keys;
}

WalkNotes::WalkNotes(const ColumnWalk& walk, const Arrangement& arrangement)
    : walk_(walk), arrangement_(arrangement), keys_(RowKeys(walk, arrangement.scale)) {}

void WalkNotes::Load(int block) {
    const int tracks = walk_.Tracks();
    // Emptied for every block, because muted tracks are skipped below and would otherwise keep the
    // previous block's keys.
    block_.assign(static_cast<std::size_t>(walk_.BlockColumns()) * static_cast<std::size_t>(tracks),
                  KeySet{});
    for (int t = 0; t < tracks; ++t) {
        if (arrangement_.Track(t).mute) {
            continue;
        }
        KeyFiller filler{keys_, block_.data() + t, tracks, block * walk_.BlockColumns(), 0, {}};
        walk_.WalkBlock(t, block, filler);
    }
    loaded_ = block;
}

void WalkNotes::Read(std::int64_t first, int count, KeySet* keys) {
    const int tracks = walk_.Tracks();
    const int blockColumns = walk_.BlockColumns();
    for (int c = 0; c < count;) {
        const std::int64_t x = first + c;
        const auto block = static_cast<int>(x / blockColumns);
        if (block != loaded_) {
            Load(block);
        }
        const auto at = static_cast<int>(x - static_cast<std::int64_t>(block) * blockColumns);
        // A run stops at the block's end: with blocks of 100 columns, 100 columns from 250 are
        // copied as 50 from block 2 and 50 from block 3.
        const int n = std::min(count - c, blockColumns - at);
        std::copy_n(block_.begin() + static_cast<std::ptrdiff_t>(at) * tracks,
                    static_cast<std::ptrdiff_t>(n) * tracks,
                    keys + static_cast<std::ptrdiff_t>(c) * tracks);
        c += n;
    }
}

namespace {

// A walk and the notes read from it, kept together.
class OwnedWalkNotes final : public NoteSource {
  public:
    explicit OwnedWalkNotes(ConverterState& state)
        : walk_(state, nullptr, true), notes_(walk_, ArrangementOf(state.Music, walk_.Tracks())) {}
    int Tracks() const override { return notes_.Tracks(); }
    std::int64_t Columns() const override { return notes_.Columns(); }
    void Read(std::int64_t first, int count, KeySet* keys) override {
        notes_.Read(first, count, keys);
    }
    const Arrangement& Sounds() const override { return notes_.Sounds(); }

  private:
    // Declared before notes_, which keeps a reference to it and whose arrangement needs its track
    // count.
    ColumnWalk walk_;
    WalkNotes notes_;
};

}  // namespace

std::unique_ptr<NoteSource> MakeScoreNotes(ConverterState& state) {
    return std::make_unique<OwnedWalkNotes>(state);
}

}  // namespace pictone

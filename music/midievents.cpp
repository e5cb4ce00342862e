#include "music/midievents.h"

#include <algorithm>

namespace pictone {

int TrackStartMessages(const Performance& performance, int t, std::array<ChannelMessage, 2>& out) {
    const auto channel = static_cast<std::uint8_t>(performance.Channel(t));
    // The channel's instrument and volume are those of its first track.
    out[0] = {{static_cast<std::uint8_t>(0xC0 | channel),
               static_cast<std::uint8_t>(performance.ChannelProgram(t)), 0},
              2};
    const TrackSound sound = performance.ChannelSound(t);
    if (!sound.volumeChosen) {
        return 1;
    }
    out[1] = {
        {static_cast<std::uint8_t>(0xB0 | channel), 7, static_cast<std::uint8_t>(sound.volume)}, 3};
    return 2;
}

namespace {

// Collects one track's events of a block, with the column each sounds at.
struct TrackCollector {
    const Performance& performance;
    std::vector<TimedMessage>& out;
    int t;
    std::uint8_t status;
    std::int64_t first;   // where playing starts
    RowSet& startStruck;  // what the track's channel strikes at `first`, the tracks before it
    std::int64_t column = 0;

    void Put(std::int64_t at, const RowSet& releases, const RowSet& strikes) {
        ForEachNoteEvent(performance.RowKeys(t), releases, strikes,
                         [&](std::uint8_t key, std::uint8_t velocity) {
                             out.push_back({at, {{status, key, velocity}, 3}});
                         });
    }
    // The events at the start of column `at`, whose change is `change` and whose rows are `rows`.
    void At(std::int64_t at, const NoteChange& change, const RowSet& rows) {
        if (at < first) {
            return;
        }
        if (at > first) {
            Put(at, change.releases, change.strikes);
            return;
        }
        std::array<ChannelMessage, 2> start;
        const int count = TrackStartMessages(performance, t, start);
        for (int i = 0; i < count; ++i) {
            out.push_back({at, start[static_cast<std::size_t>(i)]});
        }
        // Nothing sounded before: the track strikes what it sounds, except a key that a track
        // before it on the same channel struck already (drum tracks share their rows' keys).
        const RowSet fresh{rows.low & ~startStruck.low, rows.high & ~startStruck.high};
        startStruck = RowSet{startStruck.low | rows.low, startStruck.high | rows.high};
        Put(at, {}, fresh);
    }
    void Column(const NoteChange& change, const RowSet& rows, int x) {
        column = x;
        At(column++, change, rows);
    }
    void Repeat(const NoteChange& change, const RowSet& rows, int count) {
        const std::int64_t end = column + count;
        if (change.Empty() && (end <= first || column > first)) {
            column = end;  // nothing changes in these columns
            return;
        }
        for (; column < end; ++column) {
            At(column, change, rows);
        }
    }
    void End(const RowSet& releases) {
        if (first < performance.Columns()) {
            Put(performance.Columns(), releases, {});
        }
    }
};

}  // namespace

PerformanceEvents::PerformanceEvents(const Performance& performance, std::int64_t first)
    : performance_(performance),
      first_(std::clamp<std::int64_t>(first, 0, performance.Columns())),
      block_(performance.Columns() == 0 ? 0 : performance.BlockOfColumn(first_)) {}

bool PerformanceEvents::Next(std::vector<TimedMessage>& out) {
    out.clear();
    if (performance_.Columns() == 0 || first_ >= performance_.Columns() ||
        block_ >= performance_.Blocks()) {
        return false;
    }
    const int block = block_++;
    const std::int64_t x0 = performance_.BlockStart(block);
    raw_.clear();
    std::array<RowSet, 16> startStruck{};
    for (int t = 0; t < performance_.Tracks(); ++t) {
        const int channel = performance_.Channel(t);
        TrackCollector collector{performance_,
                                 raw_,
                                 t,
                                 static_cast<std::uint8_t>(0x90 | channel),
                                 first_,
                                 startStruck[static_cast<std::size_t>(channel)],
                                 x0};
        performance_.WalkNotes(t, block, collector);
    }
    // In column order, the tracks' order kept within a column (a counting sort); the music's end
    // is the column after the block's last.
    const auto columns = static_cast<std::size_t>(performance_.BlockWidth(block)) + 1;
    counts_.assign(columns + 1, 0);
    for (const TimedMessage& event : raw_) {
        ++counts_[static_cast<std::size_t>(event.column - x0) + 1];
    }
    for (std::size_t c = 1; c <= columns; ++c) {
        counts_[c] += counts_[c - 1];
    }
    out.resize(raw_.size());
    for (const TimedMessage& event : raw_) {
        out[counts_[static_cast<std::size_t>(event.column - x0)]++] = event;
    }
    return true;
}

}  // namespace pictone

// The MIDI events of a performance, as the MIDI file and a MIDI port both send them: each track
// starts with its channel's program change and, when chosen, its channel volume; then at every
// column boundary it releases (a note-on of velocity 0) and strikes (velocity 100) what its note
// stream changes there, each from the bottom-most row up.
//
// PerformanceEvents merges the tracks into the order a player of the MIDI file hears them (by
// time, the tracks in their order at the same time), from any column on, a stretch of columns at
// a time.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "music/performance.h"

namespace pictone {

// The velocity every note is struck with.
inline constexpr std::uint8_t kStrikeVelocity = 100;

// A channel message: a status byte and its one or two data bytes.
struct ChannelMessage {
    std::array<std::uint8_t, 3> bytes{};
    std::uint8_t size = 0;
    bool operator==(const ChannelMessage&) const = default;
};

// The messages track t starts with: its channel's program change, then its channel's volume when
// one was chosen. Answers how many (1 or 2) were put into `out`.
int TrackStartMessages(const Performance& performance, int t, std::array<ChannelMessage, 2>& out);

// Calls f(key, velocity) for every note event of a change: the releases (velocity 0), then the
// strikes (kStrikeVelocity), each from the bottom-most row up.
template <class F>
void ForEachNoteEvent(const std::array<std::uint8_t, 128>& keys, const RowSet& releases,
                      const RowSet& strikes, F&& f) {
    releases.ForEachBottomUp([&](int y) { f(keys[static_cast<std::size_t>(y)], std::uint8_t{0}); });
    strikes.ForEachBottomUp([&](int y) { f(keys[static_cast<std::size_t>(y)], kStrikeVelocity); });
}

// An event of the merged stream: the column boundary it sounds at (Columns() for the releases at
// the music's end) and its message.
struct TimedMessage {
    std::int64_t column = 0;
    ChannelMessage message;
};

class PerformanceEvents {
  public:
    // Walks `performance` (which must outlive this) from column `first` on. At `first` every track
    // sends its start messages, then strikes what it sounds there (a held note that runs into the
    // column too), so that playing from any column leaves nothing sounding at the end and no
    // key struck twice.
    PerformanceEvents(const Performance& performance, std::int64_t first);

    // Replaces `out` with the events of the next stretch of columns (a block of the piece's walk,
    // fewer from a later start), in playing order. False when the walk is over (out is empty).
    bool Next(std::vector<TimedMessage>& out);

  private:
    const Performance& performance_;
    std::int64_t first_;
    int block_;
    std::vector<TimedMessage> raw_;      // this block's events, track by track
    std::vector<std::uint32_t> counts_;  // events a column of the block, then where each starts
};

}  // namespace pictone

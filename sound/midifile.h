// The score's notes as a Standard MIDI File (format 1): a first track with the sequence name, a
// 4/4 time signature and the tempo, then one track per colour, in the score's order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/columnwalk.h"
#include "sound/music.h"

namespace pictone {

// How the file counts time. A column is a whole number of ticks. The tempo field holds at most
// 16,777,215 µs a quarter; for slower tempos (1 to 3 quarters a minute) the file's quarter is a
// fraction of the music's, with every tick count scaled to match, so the music is the same.
struct MidiTiming {
    int division = 480;             // ticks a quarter (the file's quarter), 1..32767
    std::int64_t columnTicks = 60;  // ticks a column
    std::uint32_t tempo = 480000;   // µs a quarter (the file's quarter)
};

MidiTiming MidiTimingOf(const MusicTiming& music);

// The MIDI channel (0-based) of track t (0..15): one channel a track, in order, skipping channel
// index 9 (General MIDI's percussion). There are 15 such channels: the 16th track shares the last
// one with the 15th.
int MidiChannelOfTrack(int track);

// Where the file's bytes go, in order. A sink that can patch lets each track's length be filled
// in after its events; otherwise every track is walked twice, once to count its bytes.
class MidiSink {
  public:
    virtual bool Write(std::string_view bytes) = 0;
    virtual bool CanPatch() const = 0;
    // Overwrites bytes already written, offset counted from the file's start.
    virtual bool Patch(std::uint64_t offset, std::string_view bytes) = 0;

  protected:
    ~MidiSink() = default;
};

// Writes the file for the notes of walk: every pixel is a note of its row's key, struck at its
// column's start (velocity 100) and released at its end; a note repeated in the next column is
// released and struck again at the same tick. Where two tracks share a channel, each key's events
// at any tick come from one of them only, so no order in which a player merges the tracks can end
// a note early: the channel sounds exactly the keys of both. sequenceName names the first track.
// Answers false when the sink refused bytes.
bool WriteMidi(const ColumnWalk& walk, const MusicTiming& timing, std::string_view sequenceName,
               MidiSink& sink);

}  // namespace pictone

// The score's notes as a Standard MIDI File (format 1): a first track with the sequence name, a
// 4/4 time signature and the tempo, then one track per colour, in the score's order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/columnwalk.h"
#include "music/music.h"
#include "music/tracks.h"
#include "platform/bytesink.h"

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

// Where the file's bytes go, in order. A sink that can patch lets each track's length be filled
// in after its events; otherwise every track is walked twice, once to count its bytes.
using MidiSink = ByteSink;

// Writes the file for the notes of walk as `arrangement` plays them: every pixel is a note of its
// row's key in the arrangement's scale, struck at its column's start (velocity 100) and released at
// its end; a note repeated in the next column is released and struck again at the same tick, or,
// for a track that holds, goes on sounding. Each track starts with a program change (its chosen
// instrument, program 0 when none is chosen) and, when its volume was chosen, a channel volume; a
// muted track has no notes. The two tracks that share a channel play the first one's instrument
// and volume. Every row must sound a key (RowsFit). Where two tracks share a channel, each key's
// events at any tick come from one of them only, so no order in which a player merges the tracks
// can end a note early: the channel sounds exactly the keys of both. sequenceName names the first
// track. Answers false when the sink refused bytes.
bool WriteMidi(const ColumnWalk& walk, const MusicTiming& timing, const Arrangement& arrangement,
               std::string_view sequenceName, MidiSink& sink);

}  // namespace pictone

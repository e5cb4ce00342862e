// The score's notes as a Standard MIDI File (format 1): a first track with the sequence name, a
// 4/4 time signature and the tempo, then one track per colour, in the score's order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "music/music.h"
#include "music/performance.h"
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

// Writes the file for the notes of performance: every pixel is a note of its row's key, struck
// at its column's start (velocity 100) and released at its end, as the performance's note stream
// has it (a repeated note released and struck again at the same tick, or held; a muted track
// silent; the two tracks sharing a channel each striking and releasing only their own share of its
// keys, so that no order in which a player merges the tracks can end a note early). Each track
// starts with its channel's program change (its instrument, program 0 when none is chosen) and,
// when its volume was chosen, a channel volume. sequenceName names the first track. Answers false
// when the sink refused bytes.
bool WriteMidi(const Performance& performance, std::string_view sequenceName, MidiSink& sink);

}  // namespace pictone

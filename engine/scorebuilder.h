// Generating the score text from the loaded picture and the current settings.
#pragma once

#include <string>
#include <string_view>

#include "engine/converterstate.h"
#include "engine/piece.h"
#include "platform/bytesink.h"

namespace pictone {

// Receives the bytes of a score file in order: whole lines, each followed by CR LF.
using ScoreSink = ByteSink;

// Rebuilds the note colours and replaces ScoreLines with the complete score: the header (colours,
// marks, track list, tempo, note type), one wrapped line per track, and the trailer. Every note
// colour is a track, every pixel column a time step, every row a pitch (bottom row lowest). Calls
// OnProgress, when set, once per column per track with the percentage done, always on the calling
// thread (a large picture's tokens are made ahead on two more threads where there are cores).
// ScoreLines is empty while the run goes on, so a run that an error interrupts leaves it empty.
void BuildScore(ConverterState& state);

// Rebuilds the note colours and writes the same score as BuildScore, as the bytes of its file, to
// sink, a few megabytes at a time; ScoreLines is left empty and OnProgress is not called. A large
// picture is worked on by two threads; sink is only called on the calling thread. Answers false
// when sink refused bytes (nothing more is written after that).
bool StreamScore(ConverterState& state, ScoreSink& sink);

}  // namespace pictone

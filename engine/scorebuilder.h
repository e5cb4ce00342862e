// Generating the score text from the loaded picture and the current settings.
#pragma once

#include "engine/converterstate.h"

namespace pictone {

// Rebuilds the note colours and replaces ScoreLines with the complete score: the header (colours,
// marks, track list, tempo, note type), one wrapped line per track, and the trailer. Every note
// colour is a track, every pixel column a time step, every row a pitch (bottom row lowest). Calls
// OnProgress, when set, once per column per track with the percentage done. ScoreLines is empty
// while the run goes on, so a run that an error interrupts leaves it empty.
void BuildScore(ConverterState& state);

}  // namespace pictone

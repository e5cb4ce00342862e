// Whether the music of some settings can be played, and if not, the line that says what to change:
// Play is offered only for music that can be played, so that it never ends in an error box. A note
// length the score takes as it is may not be one that can be played; rows of the picture may lie
// outside the MIDI keys in a scale with fewer steps to the octave.
#pragma once

#include <string>

#include "engine/converterstate.h"
#include "engine/settings.h"
#include "music/scale.h"
#include "res/resstrs.h"

namespace pictone {

struct PlayCheck {
    enum class Problem { None, NoteLength, RowsOutside };
    Problem problem = Problem::None;
    ScaleKey scale;          // the scale of the settings
    int fittingOffset = -1;  // for rows outside the keys: the nearest top offset that fits, or -1
    bool Playable() const { return problem == Problem::None; }
};

// Checks settings against the picture of state (its height and offset range).
PlayCheck CheckPlayable(const ConverterState& state, const Settings& settings);

// One short line on what keeps the music from playing and what to change; empty when it plays.
std::string PlayProblemLine(const PlayCheck& check, const ResStrs& texts);

}  // namespace pictone

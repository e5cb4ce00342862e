// What the output file holds, chosen by its name: the Muse data file, or the same notes as a MIDI
// file. Both the batch conversion and the wizard's Finish go through here.
#pragma once

#include <string_view>

#include "engine/enginecontext.h"

namespace pictone {

enum class OutputKind {
    MuseScore,  // any name but the ones below
    Midi,       // ".mid", ".midi", in any case
};

// The kind of file that a path names, by its extension compared without regard to case.
OutputKind OutputKindOf(std::string_view path);

// Reports, and answers false, when the output's kind cannot be made from the current settings: a
// MIDI file from a note length that cannot be played. Nothing is written.
bool CanMakeOutput(const EngineContext& engine);

// The batch conversion: writes OutputPath, of the kind its name says, straight from the picture.
// Reports any failure (a note length that cannot be played, a failed save) and answers false;
// nothing is then written and an existing file is left as it was.
bool WriteOutput(const EngineContext& engine);

// The wizard's Finish, after BuildScore: saves the built score's lines, or writes the MIDI file
// for the same notes. Failures as for WriteOutput.
bool SaveOutput(const EngineContext& engine);

}  // namespace pictone

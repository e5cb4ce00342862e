// The check and the writer of each kind of output, as the table of output formats names them: the
// glue between the conversion's state and each format's own writer. Called through the table only.
#pragma once

#include "engine/enginecontext.h"

namespace pictone {

class OutputTarget;

// MIDI and audio: the note length can be played and every row sounds a key.
bool CheckPlayable(const EngineContext& engine);
// MusicXML: as CheckPlayable, and every row has a written octave from 0 on.
bool CheckSheetMusic(const EngineContext& engine);
// A kind that pictone does not write: reports so and answers false.
bool RefuseUnwritable(const EngineContext& engine);

// The Muse data file: the built score's lines from the wizard, else streamed from the picture.
bool WriteScoreOutput(const EngineContext& engine, OutputTarget& target, bool fromWizard);
bool WriteMidiOutput(const EngineContext& engine, OutputTarget& target, bool fromWizard);
bool WriteMusicXmlOutput(const EngineContext& engine, OutputTarget& target, bool fromWizard);
bool WriteMxlOutput(const EngineContext& engine, OutputTarget& target, bool fromWizard);
// The synthesiser's (or the sound bank's) rendering, in the encoding the name chooses; the wizard
// sees the render's progress through OnProgress.
bool WriteAudioOutput(const EngineContext& engine, OutputTarget& target, bool fromWizard);

}  // namespace pictone

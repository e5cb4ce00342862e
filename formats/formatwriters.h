// The check and the writer of each kind of output, as the table of output formats names them: the
// glue between the conversion's state and each format's own writer. Called through the table only.
#pragma once

#include <string>

#include "engine/enginecontext.h"
#include "formats/outputformats.h"

namespace pictone {

class OutputTarget;

// MIDI and audio: the note length can be played and every row sounds a key.
bool CheckPlayable(const EngineContext& engine, const std::string& path);
// MusicXML: as CheckPlayable, and every row has a written octave from 0 on.
bool CheckSheetMusic(const EngineContext& engine, const std::string& path);
// A kind that pictone does not write: reports so and answers false.
bool RefuseUnwritable(const EngineContext& engine, const std::string& path);

// The Muse data file: the built score's lines from the wizard, else streamed from the picture.
bool WriteScoreOutput(const EngineContext& engine, const OutputRequest& request,
                      OutputTarget& target);
bool WriteMidiOutput(const EngineContext& engine, const OutputRequest& request,
                     OutputTarget& target);
bool WriteMusicXmlOutput(const EngineContext& engine, const OutputRequest& request,
                         OutputTarget& target);
bool WriteMxlOutput(const EngineContext& engine, const OutputRequest& request,
                    OutputTarget& target);
// The synthesiser's (or the sound bank's) rendering, in the encoding the name chooses; the wizard
// sees the render's progress through the request.
bool WriteAudioOutput(const EngineContext& engine, const OutputRequest& request,
                      OutputTarget& target);

}  // namespace pictone

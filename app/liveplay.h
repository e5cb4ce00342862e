// Playing the music from the command line instead of writing a file: on the audio device (through
// the chosen sound bank, if any) or into a MIDI port, with the time played and the total on one
// line when standard output is a terminal. Ctrl+C, a kill or a closed terminal stops the music
// cleanly (every key released) before the process ends as the signal asks.
#pragma once

#include <string>

#include "engine/enginecontext.h"

namespace pictone {

// The place that means the audio device; any other names a MIDI port, kOwnMidiPort pictone's own.
inline constexpr const char* kLiveAudio = "audio";

// Plays the loaded picture as its settings say to `where` until the end. False, after an error
// naming what could not be played on, when it cannot be played there.
bool PlayLive(const EngineContext& engine, const std::string& where);

}  // namespace pictone

// A JACK MIDI output of pictone's own: a client with one MIDI output port, either pictone's own
// port that other programs connect to or one connected to a JACK MIDI input. Each message goes
// out at the frame of its time: the player hands messages with their times to JACK's process
// thread through a lock-free ring, and the process callback writes each one at the frame offset
// that time has, one period plus a small margin later, so that every message keeps the same
// distance from its time whenever in a period it falls.
#pragma once

#include <memory>
#include <string>

#include "playback/midiports.h"

namespace pictone {

// Opens pictone's own port on a running JACK server (`target` empty), or connects to the JACK
// MIDI input `target`. Null when no server runs (`reached` false) or when the port cannot be
// registered or connected (`reached` true, `error` saying why). Never starts a server.
std::unique_ptr<MidiConnection> OpenJackMidiOut(const std::string& target, bool& reached,
                                                std::string& error);

// Whether a running JACK server has the MIDI input `name`.
bool JackHasMidiInput(const std::string& name);

}  // namespace pictone

// The MIDI output ports of this computer: the ALSA sequencer's clients and the
// inputs of a running JACK server, and pictone's own virtual port that other programs connect to.
// A connection sends channel messages to one of them as they come.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pictone {

// The name of pictone's own virtual output port (and of its client).
inline constexpr const char* kOwnMidiPort = "pictone";

struct MidiPorts {
    std::vector<std::string> names;  // the sequencer's ports, then JACK's, as RtMidi names them
    bool sequencer = false;          // the ALSA sequencer could be reached
    bool jack = false;               // a JACK server could be reached
};

// Looks for the ports now (a few milliseconds); never starts a JACK server.
MidiPorts FindMidiPorts();

// The listed port that `wanted` names: the port of that name, else the only port whose name
// holds it, whatever the case ("fluid" for "FLUID Synth (1234):Synth input port (1234:0)").
// Empty when none or several do.
std::string MatchMidiPort(const std::vector<std::string>& ports, const std::string& wanted);

// Where a player's messages go.
class MidiConnection {
  public:
    virtual ~MidiConnection() = default;
    // Sends one message at once; false when it could not be sent.
    virtual bool Send(const std::uint8_t* bytes, std::size_t size) = 0;
    // Sends one message due at `dueNs` on the steady clock (nanoseconds), called about then. A
    // connection that places messages on a clock of its own keeps their distances; this one
    // sends at once.
    virtual bool SendAt(const std::uint8_t* bytes, std::size_t size, std::int64_t dueNs) {
        static_cast<void>(dueNs);
        return Send(bytes, size);
    }
    // Whether the port is still there (a port of another program can go away).
    virtual bool Present() = 0;
};

// Opens `port`: kOwnMidiPort for pictone's own virtual port (on JACK when a server runs, else on
// the sequencer), or a port FindMidiPorts lists. JACK's ports go through pictone's own JACK
// output, which places each message at its frame; the sequencer's through RtMidi. Null when it
// cannot be opened, with `error` saying why.
std::unique_ptr<MidiConnection> OpenMidiPort(const std::string& port, std::string& error);

}  // namespace pictone

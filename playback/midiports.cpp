/*
 * Finds, matches and opens MIDI output ports on the ALSA sequencer and JACK. Listing goes through
 * RtMidi for both systems, one after the other. OpenMidiPort tries JACK first, through
 * OpenJackMidiOut, and turns to the sequencer only when that route does not apply or no server
 * answers; there an RtMidiOut is opened and handed to RtMidiConnection. RtMidi's failures arrive
 * either as exceptions or through an error callback, so the code that opens and sends gathers both
 * into one string, where empty means success.
 */
#include "playback/midiports.h"

#include <RtMidi.h>
#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <algorithm>
#include <cctype>

#include "playback/jackmidiout.h"

namespace pictone {

namespace {

// ALSA and JACK write lines to standard error when there is no sequencer or no server; the window
// has nowhere to show them, and a terminal should not see a library's lines.
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
void IgnoreJackMessage(const char*) {}

// These handlers hold for the whole process and must be in place before the first attempt to open
// anything. Setting them again changes nothing.
void QuietLibraries() {
    snd_lib_error_set_handler(IgnoreAlsaMessage);
    jack_set_error_function(IgnoreJackMessage);
    jack_set_info_function(IgnoreJackMessage);
}

// RtMidi writes what goes wrong to standard error unless a callback takes it; the text is kept.
void KeepError(RtMidiError::Type type, const std::string& text, void* data) {
    // Warnings are left out because callers take a non-empty text as failure: a mere warning would
    // make a sent message count as lost.
    if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING) {
        *static_cast<std::string*>(data) = text;
    }
}
void DropError(RtMidiError::Type, const std::string&, void*) {}

// Whether the sequencer can be opened: RtMidi itself says so on standard error when it cannot.
bool SequencerReachable() {
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK) != 0) {
        return false;
    }
    snd_seq_close(seq);
    return true;
}

// Whether a JACK server runs (never starting one), likewise.
bool JackReachable() {
    jack_status_t status{};
    jack_client_t* client = jack_client_open("pictone", JackNoStartServer, &status);
    if (client == nullptr) {
        return false;
    }
    jack_client_close(client);
    return true;
}

// An RtMidi output on one system, or null when that system cannot be reached.
std::unique_ptr<RtMidiOut> OpenSystem(RtMidi::Api api) {
    QuietLibraries();
    // Reachability is tested before the RtMidiOut is built, since its error callback can only be
    // set afterwards. Any system other than ALSA is tested as JACK.
    if (api == RtMidi::LINUX_ALSA ? !SequencerReachable() : !JackReachable()) {
        return nullptr;
    }
    try {
        auto out = std::make_unique<RtMidiOut>(api, kOwnMidiPort);
        out->setErrorCallback(DropError, nullptr);
        return out;
    } catch (const RtMidiError&) {
        return nullptr;
    }
}

// An exception part of the way through ends the listing, and the names gathered so far are
// returned.
std::vector<std::string> PortNames(RtMidiOut& out) {
    std::vector<std::string> names;
    try {
        const unsigned int count = out.getPortCount();
        for (unsigned int i = 0; i < count; ++i) {
            std::string name = out.getPortName(i);
            if (!name.empty()) {
                names.push_back(std::move(name));
            }
        }
    } catch (const RtMidiError&) {
    }
    return names;
}

std::string Lower(std::string text) {
    // The bytes pass through unsigned char because std::tolower is undefined for negative values,
    // which a plain char above 127 may have.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Does not override SendAt, so a due time is ignored and each message leaves when the call is
// made.
class RtMidiConnection final : public MidiConnection {
  public:
    RtMidiConnection(std::unique_ptr<RtMidiOut> out, std::string port)
        : out_(std::move(out)), port_(std::move(port)) {
        // Replaces the callback set in OpenMidiPort, whose text lived in a local string. RtMidi
        // now holds the address of error_, so this object must stay where it was built.
        out_->setErrorCallback(KeepError, &error_);
    }
    ~RtMidiConnection() override {
        // Closed here while error_ still exists, since members are destroyed in reverse order and
        // error_ goes before out_. No exception may leave a destructor.
        try {
            out_->closePort();
        } catch (const RtMidiError&) {
        }
    }

    bool Send(const std::uint8_t* bytes, std::size_t size) override {
        // Cleared first, or an earlier failure would make this message look unsent too.
        error_.clear();
        try {
            out_->sendMessage(bytes, size);
        } catch (const RtMidiError& error) {
            error_ = error.getMessage();
        }
        return error_.empty();
    }

    bool Present() override {
        if (port_.empty()) {
            return true;  // pictone's own port is there while it is open
        }
        // The ports are listed afresh on each call. A listing that breaks off before reaching the
        // name counts as the port being gone.
        const std::vector<std::string> names = PortNames(*out_);
        return std::find(names.begin(), names.end(), port_) != names.end();
    }

  private:
    std::unique_ptr<RtMidiOut> out_;
    std::string port_;  // the port connected to; empty for the virtual port
    std::string error_;
};

}  // namespace

MidiPorts FindMidiPorts() {
    MidiPorts ports;
    for (const RtMidi::Api api : {RtMidi::LINUX_ALSA, RtMidi::UNIX_JACK}) {
        const std::unique_ptr<RtMidiOut> out = OpenSystem(api);
        // A system that cannot be reached keeps its flag false and adds no names; the other is
        // still tried.
        if (!out) {
            continue;
        }
        (api == RtMidi::LINUX_ALSA ? ports.sequencer : ports.jack) = true;
        for (std::string& name : PortNames(*out)) {
            ports.names.push_back(std::move(name));
        }
    }
    return ports;
}

std::string MatchMidiPort(const std::vector<std::string>& ports, const std::string& wanted) {
    // An empty text is contained in every name, so it would otherwise match a lone port.
    if (wanted.empty()) {
        return {};
    }
    // An exact name wins even when others contain it: with "Synth A" and "Synth AB", "Synth A"
    // gives the first, while "synth" matches both and gives an empty result.
    if (std::find(ports.begin(), ports.end(), wanted) != ports.end()) {
        return wanted;
    }
    const std::string piece = Lower(wanted);
    std::string found;
    for (const std::string& port : ports) {
        if (Lower(port).find(piece) != std::string::npos) {
            if (!found.empty()) {
                return {};
            }
            found = port;
        }
    }
    return found;
}

std::unique_ptr<MidiConnection> OpenMidiPort(const std::string& port, std::string& error) {
    error.clear();
    const bool own = port == kOwnMidiPort;
    QuietLibraries();
    bool reached = false;
    if (own || JackHasMidiInput(port)) {
        std::unique_ptr<MidiConnection> jack =
            OpenJackMidiOut(own ? std::string() : port, reached, error);
        if (jack) {
            return jack;
        }
        // A running server that refused the port settles the matter: the sequencer is not tried.
        // With no server, reached is false and the search goes on below.
        if (reached) {
            if (error.empty()) {
                error = "it cannot be opened";
            }
            return nullptr;
        }
    }
    std::unique_ptr<RtMidiOut> out = OpenSystem(RtMidi::LINUX_ALSA);
    if (out) {
        reached = true;
        std::string failure;
        out->setErrorCallback(KeepError, &failure);
        bool listed = true;
        try {
            if (own) {
                out->openVirtualPort(kOwnMidiPort);
            } else {
                const std::vector<std::string> names = PortNames(*out);
                const auto at = std::find(names.begin(), names.end(), port);
                // Set before the port is opened, so a failure in openPort is reported with its own
                // reason, not as a missing port. For pictone's own port it stays true.
                listed = at != names.end();
                if (listed) {
                    out->openPort(static_cast<unsigned int>(at - names.begin()), kOwnMidiPort);
                }
            }
        } catch (const RtMidiError& thrown) {
            failure = thrown.getMessage();
        }
        if (listed) {
            if (failure.empty() && (own || out->isPortOpen())) {
                return std::make_unique<RtMidiConnection>(std::move(out),
                                                          own ? std::string() : port);
            }
            error = failure.empty() ? "it cannot be opened" : failure;
            return nullptr;
        }
    }
    // Reached when the sequencer is absent or does not list the port. JACK is probed only if
    // nothing has answered yet, to choose between the two messages.
    reached = reached || JackReachable();
    error = reached ? "there is no such port" : "neither the ALSA sequencer nor a JACK server runs";
    return nullptr;
}

}  // namespace pictone

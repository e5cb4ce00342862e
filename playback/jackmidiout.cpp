#include "playback/jackmidiout.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "playback/frameoffset.h"
#include "playback/spscring.h"

namespace pictone {

namespace {

using Clock = std::chrono::steady_clock;

// A message and when it is due on JACK's clock (microseconds).
struct TimedBytes {
    jack_time_t due = 0;
    std::array<std::uint8_t, 3> bytes{};
    std::uint8_t size = 0;
};

// Room for far more than a column's events and a stop's releases on every channel.
constexpr std::size_t kRingSize = 8192;

// Beyond one period, how late a message is written: the player wakes a little after a message's
// time, later still on a loaded machine, and the period that starts in between must still find it
// in the ring (1.5 ms let one event in a thousand slip by a period on a busy machine).
constexpr jack_time_t kMarginUsecs = 3000;

// How long a message waits for room in a full ring, and the connection waits at its end for what
// is queued to go out.
constexpr auto kDrainTimeout = std::chrono::milliseconds(500);

class JackMidiOut final : public MidiConnection {
  public:
    ~JackMidiOut() override {
        // What is queued (the releases of a stop above all) goes out before the client closes.
        const Clock::time_point deadline = Clock::now() + kDrainTimeout;
        while (!shutdown_.load() && !ring_.Empty() && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (client_ != nullptr) {
            jack_client_close(client_);
        }
    }

    // Opens the client and its port; false with `error` when the port cannot be made ready.
    bool Open(jack_client_t* client, const std::string& target, std::string& error) {
        client_ = client;
        target_ = target;
        jack_on_shutdown(client_, &JackMidiOut::Shutdown, this);
        if (jack_set_process_callback(client_, &JackMidiOut::Process, this) != 0) {
            error = "JACK refused the process callback";
            return false;
        }
        port_ =
            jack_port_register(client_, kOwnMidiPort, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        if (port_ == nullptr) {
            error = "JACK refused to register the port";
            return false;
        }
        rate_ = jack_get_sample_rate(client_);
        if (jack_activate(client_) != 0) {
            error = "JACK refused to activate the client";
            return false;
        }
        if (!target_.empty() &&
            jack_connect(client_, jack_port_name(port_), target_.c_str()) != 0) {
            error = "JACK refused the connection";
            return false;
        }
        return true;
    }

    bool Send(const std::uint8_t* bytes, std::size_t size) override {
        return Queue(bytes, size, jack_get_time());
    }

    bool SendAt(const std::uint8_t* bytes, std::size_t size, std::int64_t dueNs) override {
        // The steady clock's time on JACK's clock, read together: no offset kept, so no drift.
        const std::int64_t nowNs =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
                .count();
        const jack_time_t now = jack_get_time();
        const std::int64_t ahead = (dueNs - nowNs) / 1000;
        const jack_time_t due = ahead >= 0 ? now + static_cast<jack_time_t>(ahead)
                                           : now - std::min(now, static_cast<jack_time_t>(-ahead));
        return Queue(bytes, size, due);
    }

    bool Present() override {
        if (shutdown_.load()) {
            return false;
        }
        return target_.empty() || jack_port_by_name(client_, target_.c_str()) != nullptr;
    }

  private:
    bool Queue(const std::uint8_t* bytes, std::size_t size, jack_time_t due) {
        if (shutdown_.load() || size == 0 || size > 3) {
            return false;
        }
        TimedBytes item;
        item.due = due;
        std::copy_n(bytes, size, item.bytes.begin());
        item.size = static_cast<std::uint8_t>(size);
        const Clock::time_point deadline = Clock::now() + kDrainTimeout;
        while (!ring_.Push(item)) {
            if (shutdown_.load() || Clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    static int Process(jack_nframes_t frames, void* self) {
        static_cast<JackMidiOut*>(self)->Write(frames);
        return 0;
    }

    // On JACK's process thread: writes the messages due before the next period, each at the
    // offset of its time in this one (offsets never go back); later ones wait in the ring.
    void Write(jack_nframes_t frames) {
        void* buffer = jack_port_get_buffer(port_, frames);
        jack_midi_clear_buffer(buffer);
        jack_nframes_t currentFrames = 0;
        jack_time_t current = 0;
        jack_time_t next = 0;
        float periodUsecs = 0;
        const bool timed =
            jack_get_cycle_times(client_, &currentFrames, &current, &next, &periodUsecs) == 0 &&
            next > current;
        // One period of this length (it can change while the client runs) and the margin.
        const jack_time_t latency =
            (rate_ > 0 ? jack_time_t{frames} * 1'000'000 / rate_ : 0) + kMarginUsecs;
        jack_nframes_t last = 0;
        while (const TimedBytes* item = ring_.Front()) {
            const jack_time_t at = item->due + latency;
            if (timed && at >= next) {
                break;
            }
            const jack_nframes_t offset =
                timed ? FrameOffset(at, current, next, frames, last) : last;
            if (jack_midi_event_write(buffer, offset, item->bytes.data(), item->size) != 0) {
                break;  // the port's buffer is full: the rest go out in the next period
            }
            last = offset;
            ring_.Pop();
        }
    }

    static void Shutdown(void* self) { static_cast<JackMidiOut*>(self)->shutdown_ = true; }

    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    std::string target_;  // the input connected to; empty for pictone's own port
    jack_nframes_t rate_ = 0;
    SpscRing<TimedBytes> ring_{kRingSize};
    std::atomic<bool> shutdown_{false};
};

jack_client_t* OpenClient() {
    jack_status_t status{};
    return jack_client_open(kOwnMidiPort, JackNoStartServer, &status);
}

}  // namespace

std::unique_ptr<MidiConnection> OpenJackMidiOut(const std::string& target, bool& reached,
                                                std::string& error) {
    error.clear();
    jack_client_t* client = OpenClient();
    reached = client != nullptr;
    if (client == nullptr) {
        return nullptr;
    }
    auto out = std::make_unique<JackMidiOut>();
    if (!out->Open(client, target, error)) {
        return nullptr;
    }
    if (!target.empty()) {
        // JACK makes a new connection part of its graph from a later period on; what is sent
        // before would be lost. Two periods of 1024 frames at 44.1 kHz are 46 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    return out;
}

bool JackHasMidiInput(const std::string& name) {
    jack_client_t* client = OpenClient();
    if (client == nullptr) {
        return false;
    }
    bool found = false;
    if (const char** ports =
            jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput)) {
        for (const char** port = ports; *port != nullptr; ++port) {
            found = found || name == *port;
        }
        jack_free(ports);
    }
    jack_client_close(client);
    return found;
}

}  // namespace pictone

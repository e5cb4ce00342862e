// Records when each MIDI event reaches a JACK MIDI input, for the MIDI port timing benchmark:
//
//   midireceiver CLIENT OUT.txt
//
// opens the input CLIENT:input and writes one line an event to OUT.txt until SIGINT or SIGTERM:
// its frame time, that frame's time on JACK's clock in microseconds (the system's monotonic
// clock, as std::chrono::steady_clock counts it), then the event's bytes in hexadecimal.
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

struct Event {
    std::uint32_t frame;
    std::uint64_t usecs;
    std::uint8_t size;
    std::uint8_t bytes[3];
};

jack_client_t* client = nullptr;
jack_port_t* input = nullptr;
jack_ringbuffer_t* events = nullptr;
volatile sig_atomic_t done = 0;

int Process(jack_nframes_t frames, void*) {
    void* buffer = jack_port_get_buffer(input, frames);
    const jack_nframes_t start = jack_last_frame_time(client);
    const std::uint32_t count = jack_midi_get_event_count(buffer);
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t in;
        if (jack_midi_event_get(&in, buffer, i) != 0) {
            continue;
        }
        Event event{start + in.time, 0, static_cast<std::uint8_t>(in.size > 3 ? 3 : in.size), {}};
        event.usecs = jack_frames_to_time(client, event.frame);
        std::memcpy(event.bytes, in.buffer, event.size);
        if (jack_ringbuffer_write_space(events) >= sizeof event) {
            jack_ringbuffer_write(events, reinterpret_cast<const char*>(&event), sizeof event);
        }
    }
    return 0;
}

void Stop(int) {
    done = 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: midireceiver CLIENT OUT.txt\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[2], "w");
    client = jack_client_open(argv[1], JackNoStartServer, nullptr);
    if (out == nullptr || client == nullptr) {
        std::fprintf(stderr, "midireceiver: cannot open %s or a JACK client\n", argv[2]);
        return 1;
    }
    events = jack_ringbuffer_create(1 << 20);
    input = jack_port_register(client, "input", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client, Process, nullptr);
    signal(SIGINT, Stop);
    signal(SIGTERM, Stop);
    if (input == nullptr || jack_activate(client) != 0) {
        return 1;
    }
    Event event;
    for (bool last = false; !last;) {
        last = done != 0;
        while (jack_ringbuffer_read(events, reinterpret_cast<char*>(&event), sizeof event) ==
               sizeof event) {
            std::fprintf(out, "%u %llu", event.frame, static_cast<unsigned long long>(event.usecs));
            for (int i = 0; i < event.size; ++i) {
                std::fprintf(out, " %02x", event.bytes[i]);
            }
            std::fputc('\n', out);
        }
        usleep(20000);
    }
    jack_client_close(client);
    std::fclose(out);
    return 0;
}

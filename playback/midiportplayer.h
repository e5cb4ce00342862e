// Playing the music into a MIDI port: the events the MIDI file has, each sent when its column
// starts on the steady clock, from a worker thread that sleeps until the next event is due.
//
// Whatever ends playing early (Stop, a new Play for a seek or a change, the port going away, the
// player's end) releases every key still sounding and sends All Notes Off on every channel used.
// The connection stays open between plays, so that a program connected to pictone's own port stays
// connected.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "music/music.h"
#include "playback/midiports.h"
#include "playback/player.h"

namespace pictone {

class MidiPortPlayer final : public Player {
  public:
    // Opens a port by name (OpenMidiPort, or a test's own); null with the reason when it cannot.
    using Opener =
        std::function<std::unique_ptr<MidiConnection>(const std::string& port, std::string& error)>;

    explicit MidiPortPlayer(std::string port, Opener open = OpenMidiPort);
    ~MidiPortPlayer() override;
    MidiPortPlayer(const MidiPortPlayer&) = delete;
    MidiPortPlayer& operator=(const MidiPortPlayer&) = delete;

    // Stops, then plays to `port` from the next Play on. pictone's own port is opened at once, so
    // that other programs can connect to it before anything plays.
    void SetPort(std::string port);
    const std::string& Port() const { return port_; }

    bool Ready() const override { return true; }
    // A port is looked for when playing starts: a missing one ends playing with an error.
    bool Available() override { return true; }
    // Stops what plays, then plays the performance behind `notes` from column `first` on. False
    // when the notes come from no performance.
    bool Play(std::unique_ptr<NoteSource> notes, const MusicTiming& timing,
              std::int64_t first) override;
    void Stop() override;
    bool Playing() const override { return playing_.load(); }
    // The sample of the music (at kSampleRate) that the clock stands at: messages leave at once.
    std::int64_t HeardSample() const override;
    // Why playing ended early: the port's name and what went wrong; empty when nothing did.
    std::string Error() const override;

    // The events sent in the last Play (or the one playing), for the benchmark.
    std::int64_t SentEvents() const { return sent_.load(); }

  private:
    void Run(std::unique_ptr<NoteSource> notes, MusicTiming timing, std::int64_t first);
    void Fail(const std::string& why);

    std::string port_;
    Opener open_;
    std::unique_ptr<MidiConnection> connection_;  // used by the worker only while it runs
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;  // under mutex_
    std::atomic<bool> playing_{false};
    std::atomic<std::int64_t> startSample_{0};
    std::atomic<std::int64_t> endSample_{0};
    std::atomic<std::int64_t> startedAt_{0};   // steady clock (ns) when playing started
    std::atomic<std::int64_t> stoppedAt_{-1};  // the sample it stopped at; -1 while it plays
    std::atomic<std::int64_t> sent_{0};
    mutable std::mutex errorMutex_;
    std::string error_;
};

}  // namespace pictone

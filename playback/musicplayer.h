// Playing the music of a score on the audio device: ALSA's default device through PortAudio,
// which desktops with PulseAudio or PipeWire route to their sound server.
//
// AudioOutput owns the PortAudio session and finds out, off the window's thread, whether there is
// an output to play on. MusicPlayer renders the notes with the synthesiser (or through a sound
// bank, the same samples as an audio file of the same notes) on a worker thread and
// writes them to the device a small block at a time, so that Stop ends the sound at once and the
// window never waits on the device.
#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "music/music.h"
#include "playback/player.h"

namespace pictone {

class AudioOutput {
  public:
    // Starts the session on a background thread (looking for devices takes a moment).
    AudioOutput();
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Whether the search for devices is over (never waits).
    bool Ready() const;
    // Whether a default output device was found; waits for the search to finish.
    bool Available();
    // The PortAudio device index of the default output (valid when Available()).
    int Device();

  private:
    struct Probe {
        bool initialised = false;
        int device = -1;
    };
    std::shared_future<Probe> probe_;
};

class MusicPlayer final : public Player {
  public:
    explicit MusicPlayer(AudioOutput& output) : output_(output) {}
    ~MusicPlayer() override { Stop(); }
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    bool Ready() const override { return output_.Ready(); }
    bool Available() override { return output_.Available(); }

    // Stops what is playing, then starts playing `notes` with `timing` from the first sample of
    // column `first`. The device is opened on the worker thread; a failure there ends playing,
    // and Error() says why. False when there is no output.
    bool Play(std::unique_ptr<NoteSource> notes, const MusicTiming& timing,
              std::int64_t first) override;
    bool Play(std::unique_ptr<NoteSource> notes, const MusicTiming& timing) {
        return Play(std::move(notes), timing, 0);
    }
    // The sound bank that later calls of Play play through (empty: the built-in synthesiser); the
    // bank is loaded on the worker thread, and a bank that does not load ends playing with an
    // error. Called while nothing plays.
    void SetBank(std::string bank) { bank_ = std::move(bank); }
    // Stops playing at once (within a block of samples) and waits for the worker to end.
    void Stop() override;

    // Whether the music is still playing (false once it has played to the end or failed).
    bool Playing() const override { return playing_.load(); }
    // The samples of the music handed to the device so far, counted from the music's beginning
    // (so from the start column's first sample on), and in the whole music.
    std::int64_t PlayedSamples() const { return played_.load(); }
    std::int64_t TotalSamples() const { return total_.load(); }
    // The sample being heard: the samples handed to the device less those it still holds (its
    // output latency), moved on by the time since the last hand-over; never before the sample
    // playing started at, never past what was handed over.
    std::int64_t HeardSample() const override;
    // Why the last Play ended early: the device's error text, empty when it did not fail.
    std::string Error() const override;

  private:
    void Run(std::unique_ptr<NoteSource> notes, MusicTiming timing, std::int64_t first,
             std::string bank, int device);

    AudioOutput& output_;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> playing_{false};
    std::atomic<std::int64_t> played_{0};
    std::atomic<std::int64_t> startSample_{0};
    std::atomic<std::int64_t> latency_{0};   // samples the device holds before they are heard
    std::atomic<std::int64_t> handedAt_{0};  // steady clock (ns) of the last hand-over
    std::atomic<std::int64_t> total_{0};     // known for a bank once the worker has loaded it
    std::string bank_;
    mutable std::mutex errorMutex_;
    std::string error_;
};

}  // namespace pictone

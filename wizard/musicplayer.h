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

class MusicPlayer {
  public:
    explicit MusicPlayer(AudioOutput& output) : output_(output) {}
    ~MusicPlayer() { Stop(); }
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // Stops what is playing, then starts playing `notes` with `timing` from the beginning, through
    // the sound bank at `bank` (empty: the built-in synthesiser). The device is opened and the
    // bank loaded on the worker thread; a failure there ends playing, and Error() says why.
    // False when there is no output.
    bool Play(std::unique_ptr<NoteSource> notes, const MusicTiming& timing,
              const std::string& bank = {});
    // Stops playing at once (within a block of samples) and waits for the worker to end.
    void Stop();

    // Whether the music is still playing (false once it has played to the end or failed).
    bool Playing() const { return playing_.load(); }
    // The samples handed to the device so far, and in the whole music.
    std::int64_t PlayedSamples() const { return played_.load(); }
    std::int64_t TotalSamples() const { return total_.load(); }
    // Why the last Play ended early: the device's error text, empty when it did not fail.
    std::string Error() const;

  private:
    void Run(std::unique_ptr<NoteSource> notes, MusicTiming timing, std::string bank, int device);

    AudioOutput& output_;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> playing_{false};
    std::atomic<std::int64_t> played_{0};
    std::atomic<std::int64_t> total_{0};
    mutable std::mutex errorMutex_;
    std::string error_;
};

}  // namespace pictone

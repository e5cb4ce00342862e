// The synthesiser: plays the notes of a score as 16-bit mono samples at 44,100 samples a second.
//
// The pipeline is notes → voices → mix → level → sink: columns are read from the NoteSource a block
// at a time, every key struck in a column becomes a voice (the track's timbre at the key's
// equal-tempered frequency, shaped by its envelope and scaled by the track's volume; a track that
// holds extends the voice of a key that sounded in the column before instead), the voices add into
// a mix, a limiter keeps the mix below full scale, and the mix is turned into samples for whatever
// sink the caller passes (a file, the audio device, a test buffer). Memory stays bounded whatever
// the number of columns, and the samples are the same bit for bit however they are asked for.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "music/music.h"
#include "sound/envelope.h"
#include "sound/oscillator.h"
#include "sound/voices.h"

namespace pictone {

constexpr int kSampleRate = 44100;

// The length of a column in samples, rounded down (the shortest a column ever lasts).
std::int64_t ShortestColumnSamples(const MusicTiming& timing, int sampleRate);

// The envelope every note of the music gets.
Envelope MusicEnvelope(const MusicTiming& timing, int sampleRate);

// How many samples a rendering of `columns` columns has: up to the end of the last column, plus
// the release of its notes (for tracks without an instrument; an instrument's release may be
// longer, which Synthesiser::TotalSamples counts).
std::int64_t RenderedSamples(const MusicTiming& timing, std::int64_t columns, int sampleRate);

// Turns a mix (full scale ±1) into 16-bit samples, rounding to nearest; anything past full scale
// would be held at the limit, though the synthesiser's mix never gets there.
void MixToSamples(const float* mix, std::int16_t* samples, std::size_t count);

class Synthesiser {
  public:
    // notes must outlive the synthesiser; columns are read from it in order as they are needed.
    // The notes' arrangement gives each track its timbre (its instrument's family, or a chip-like
    // wave of its own when none is chosen), volume and hold; muted tracks strike nothing already.
    //
    // With firstColumn, the music starts at that column's first sample (Position() starts there,
    // so its samples line up with a rendering from the beginning): the columns before it are not
    // read and sound nothing, not even the release of their last notes. A held note that runs
    // into firstColumn is struck there, as a player starting in the middle of a phrase would.
    Synthesiser(NoteSource& notes, const MusicTiming& timing, int sampleRate = kSampleRate,
                std::int64_t firstColumn = 0);

    int SampleRate() const { return sampleRate_; }
    std::int64_t TotalSamples() const { return total_; }
    // The next sample to be rendered, counted from the beginning of the music.
    std::int64_t Position() const { return position_; }

    // Renders the next samples into `out`, as many as it holds or are left; answers how many
    // (0 once the whole music has been rendered).
    std::size_t Render(std::span<std::int16_t> out);

  private:
    void StrikeColumnsBefore(std::int64_t end);
    void StrikeColumn(std::int64_t column, const KeySet* keys);
    // Keeps the mix's peaks below full scale.
    void Level(float* mix, std::size_t count);

    struct TrackVoice {
        Timbre timbre = Timbre::Pulse;
        const Envelope* envelope = nullptr;
        float volume = 1.0f;
        bool hold = false;
        KeySet last;                             // the keys of the column before
        std::array<std::uint64_t, 128> voice{};  // the voice of each key in `last`
    };

    NoteSource& notes_;
    MusicTiming timing_;
    int sampleRate_;
    int tracks_;
    std::int64_t columns_;
    std::int64_t total_;
    std::int64_t position_ = 0;

    std::int64_t nextColumn_ = 0;  // the first column not struck yet
    std::int64_t nextStart_ = 0;   // its first sample
    std::vector<KeySet> keys_;     // a block of columns read ahead
    std::int64_t keysFirst_ = 0;
    std::int64_t keysCount_ = 0;

    WaveTableBank tables_;
    Envelope chipEnvelope_;
    std::array<Envelope, 16> familyEnvelopes_{};
    std::vector<TrackVoice> trackVoices_;
    // The limiter: how far its gain fell below 1 at the last peak, and how many samples ago.
    float peakCut_ = 0.0f;
    std::int64_t sincePeak_ = 0;
    std::array<double, 128> frequency_{};
    std::array<int, 128> partials_{};
    VoiceSet voices_;
    std::vector<float> mix_;
    std::vector<float> recovery_;  // what is left of a cut n samples later
};

// Where rendered samples go, block by block.
class SampleSink {
  public:
    virtual ~SampleSink() = default;
    // Takes the next samples; false with `error` set stops the rendering.
    virtual bool Write(std::span<const std::int16_t> samples, std::string& error) = 0;
};

// Called with the percentage rendered (0..100) before the first block and after every block (a
// third of a second of sound), so that a window can keep its events running.
using RenderProgress = std::function<void(std::int32_t percent)>;

// Renders the rest of the music into `sink`, a block at a time.
bool RenderMusic(Synthesiser& synthesiser, SampleSink& sink, const RenderProgress& progress,
                 std::string& error);

}  // namespace pictone

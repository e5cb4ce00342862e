// The synthesiser: plays the notes of a score as 16-bit mono samples at 44,100 samples a second.
//
// The pipeline is notes → voices → mix → level → sink: columns are read from the NoteSource a block
// at a time, every key struck in a column becomes a voice (the track's timbre at the key's
// equal-tempered frequency, shaped by its envelope and scaled by the track's volume; a key the
// notes say is not struck afresh extends the voice it had in the column before instead; for a
// drum track the kit's drum of the key, which rings for its own length like a drum machine's, a
// held run of a row struck once), the voices add into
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
#include "sound/limiter.h"
#include "sound/oscillator.h"
#include "sound/samplesource.h"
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

class Synthesiser final : public SampleSource {
  public:
    // notes must outlive the synthesiser; columns are read from it in order as they are needed.
    // The notes' arrangement gives each track its timbre (its instrument's family, or a chip-like
    // wave of its own when none is chosen) and volume; the notes say which keys are struck afresh
    // (hold and mute are theirs).
    //
    // With firstColumn, the music starts at that column's first sample (Position() starts there,
    // so its samples line up with a rendering from the beginning): the columns before it are not
    // read and sound nothing, not even the release of their last notes. A held note that runs
    // into firstColumn is struck there (the notes strike every key of the first column read), as
    // a player starting in the middle of a phrase would.
    Synthesiser(NoteSource& notes, const MusicTiming& timing, int sampleRate = kSampleRate,
                std::int64_t firstColumn = 0);

    int SampleRate() const override { return sampleRate_; }
    std::int64_t TotalSamples() const override { return total_; }
    std::int64_t Position() const override { return position_; }
    std::size_t Render(std::span<std::int16_t> out) override;

  private:
    void StrikeColumnsBefore(std::int64_t end);
    void StrikeColumn(std::int64_t column, const KeySet* keys, const KeySet* fresh);
    void StrikeDrums(std::int64_t column, int track, const KeySet& now, const KeySet& struck,
                     std::int64_t start, float gain);

    struct TrackVoice {
        Timbre timbre = Timbre::Pulse;
        const Envelope* envelope = nullptr;
        float volume = 1.0f;
        bool allFresh = true;                    // every key it sounds is struck afresh
        bool drums = false;                      // plays the drum kit
        KeySet drumsStruck;                      // the drums struck so far: voice holds them
        std::array<std::uint64_t, 128> voice{};  // the voice each key last had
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
    std::vector<KeySet> fresh_;    // the keys struck afresh in them
    std::int64_t keysFirst_ = 0;
    std::int64_t keysCount_ = 0;

    WaveTableBank tables_;
    Envelope chipEnvelope_;
    Envelope drumEnvelope_;  // a drum rings for its own length, whatever the column's
    std::array<Envelope, 16> familyEnvelopes_{};
    std::vector<TrackVoice> trackVoices_;
    Limiter limiter_;  // keeps the mix's peaks below full scale
    std::array<double, 128> frequency_{};
    std::array<int, 128> partials_{};
    VoiceSet voices_;
    std::vector<float> mix_;
};

}  // namespace pictone

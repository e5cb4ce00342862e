// The built-in drum kit: a synthesised sound for each of General MIDI's percussion keys (35..81),
// made of up to three parts: a tone (one or two sines whose pitch sweeps from a start towards an
// end, as a kick's or a tom's skin does), noise (white noise through a band-pass filter, struck
// once or as a quick train of bursts, for snares, claps, shakers and guiros) and metal
// (band-limited square waves at inharmonic ratios through a filter, for hi-hats, cymbals and the
// cowbell), each dying away on its own. Every part is band-limited by construction: sines and
// square tables keep only partials below half the sample rate, and noise made at the sample rate
// folds nothing back. The noise is seeded per note, so the same note gives the same samples on
// every machine, while two hits in a row do not sound the same.
#pragma once

#include <array>
#include <cstdint>

#include "sound/oscillator.h"

namespace pictone {

// One second-order filter section (a band-pass with 0 dB peak gain or a high-pass).
struct DrumFilter {
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    float Run(float x) {
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// How long the drum of `key` (35..81) rings, in samples at `sampleRate`, its fade included.
std::int64_t DrumLength(int key, int sampleRate);

// The longest any drum rings, in samples.
std::int64_t LongestDrumLength(int sampleRate);

// The seed of a note's noise: from its key, column and track.
std::uint32_t DrumSeed(int key, std::int64_t column, int track);

// One struck drum: Tick() gives its samples one after the other from its start, within ±1.
class DrumVoice {
  public:
    DrumVoice() = default;
    // tables gives the sine and the square tables; it must outlive the voice.
    DrumVoice(int key, std::uint32_t seed, int sampleRate, WaveTableBank& tables);

    float Tick();
    // Moves on to `offset` samples after the start (never back).
    void Skip(std::int64_t offset) {
        while (position_ < offset) {
            Tick();
        }
    }

  private:
    static constexpr int kMetals = 6;
    struct Metal {
        const float* table = nullptr;
        std::uint32_t increment = 0;
        std::uint32_t phase = 0;
    };
    static float Read(const float* table, std::uint32_t phase);

    std::int64_t position_ = 0;
    const float* sine_ = nullptr;
    // Tone: phase increments (of a full cycle in 2^32) falling from start to end.
    std::uint32_t tonePhase_ = 0, tone2Phase_ = 0;
    float toneEnd_ = 0.0f, toneSpan_ = 0.0f, sweep_ = 0.0f, sweepFactor_ = 1.0f;
    float tone2Ratio_ = 0.0f, tone2Level_ = 0.0f;
    float toneLevel_ = 0.0f, toneFactor_ = 1.0f;
    // Noise: a xorshift generator, bursts, then a decaying tail.
    std::uint32_t noise_ = 1;
    float noiseLevel_ = 0.0f, noiseFactor_ = 1.0f;
    float burst_ = 0.0f, burstFactor_ = 1.0f;
    std::int64_t burstSamples_ = 0, burstsEnd_ = 0;
    DrumFilter noiseFilter_;
    // Metal.
    std::array<Metal, kMetals> metals_{};
    int metalCount_ = 0;
    float metalLevel_ = 0.0f, metalFactor_ = 1.0f;
    DrumFilter metalFilter_;
};

}  // namespace pictone

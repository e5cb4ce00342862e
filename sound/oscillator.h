// Band-limited oscillators: the timbres a colour track can have, each a harmonic series cut off
// below half the sample rate, played from a one-cycle table by a phase accumulator.
//
// A table holds one cycle of the wave summed from its partials; every partial at or above half the
// sample rate is left out when the table is made, so no oscillator can fold a tone back into the
// audible range (a naive square wave at 12.5 kHz would). Tables depend only on the timbre and the
// number of partials, so keys that keep the same partials share one.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace pictone {

// The timbres: four chip-like waves that colour tracks without a chosen instrument take in turn
// (track 0 a pulse, 1 a square, 2 a triangle, 3 a sawtooth, 4 a pulse again, and so on), then one
// spectrum for each General MIDI family, which its envelope (FamilyEnvelope) completes.
enum class Timbre {
    Pulse,
    Square,
    Triangle,
    Sawtooth,
    Piano,
    ChromaticPercussion,
    Organ,
    Guitar,
    Bass,
    Strings,
    Ensemble,
    Brass,
    Reed,
    Pipe,
    SynthLead,
    SynthPad,
    SynthEffects,
    Ethnic,
    Percussive,
    SoundEffects,
};
constexpr int kChipTimbres = 4;
constexpr int kTimbreCount = 20;

Timbre TimbreOfTrack(int track);

// The timbre of a General MIDI family (0..15).
Timbre TimbreOfFamily(int family);

// The amplitude of partial `harmonic` (1 = the fundamental) of a timbre, before the cycle is scaled
// to a peak of 1; a negative amplitude is a partial in opposite phase. Cosine partials for the
// pulses (the chip pulse's 25 % duty cycle, the synth effects' 12.5 %), sine partials for the
// others.
double PartialAmplitude(Timbre timbre, int harmonic);

// The one-cycle tables: 2^kWaveTableBits samples plus one guard sample equal to the first.
constexpr int kWaveTableBits = 11;
constexpr int kWaveTableSize = 1 << kWaveTableBits;
// The most partials a table holds: enough for a bright low tone, few enough that a table of
// kWaveTableSize samples reads cleanly with linear interpolation.
constexpr int kMaxPartials = 256;

// How many partials a tone of `frequency` Hz keeps at `sampleRate`: every partial strictly below
// half the sample rate, at least 1 (the fundamental) and at most kMaxPartials.
int PartialCount(double frequency, int sampleRate);

// One cycle of `timbre` with partials 1..partials, scaled so that its largest sample is 1.
std::vector<float> MakeWaveTable(Timbre timbre, int partials);

// The tables made so far, one per timbre and partial count, made on first use.
class WaveTableBank {
  public:
    const float* Table(Timbre timbre, int partials);

  private:
    std::array<std::array<std::unique_ptr<std::vector<float>>, kMaxPartials + 1>, kTimbreCount>
        tables_;
};

// A tone read from a one-cycle table. The phase is a 32-bit fraction of a cycle, so the sample at
// any offset from the tone's start is known exactly (offset × increment, wrapped), whatever
// blocks the tone is played in.
class Oscillator {
  public:
    Oscillator() = default;
    // table: kWaveTableSize + 1 samples that outlive the oscillator.
    Oscillator(const float* table, double frequency, int sampleRate);

    // Moves to `offset` samples after the tone's start.
    void Seek(std::int64_t offset) {
        phase_ = static_cast<std::uint32_t>(static_cast<std::uint64_t>(offset) * increment_);
    }
    // The sample at the current phase, then one sample on.
    float Tick() {
        constexpr int kFractionBits = 32 - kWaveTableBits;
        constexpr float kFractionScale = 1.0f / static_cast<float>(1u << kFractionBits);
        const std::uint32_t index = phase_ >> kFractionBits;
        const float fraction =
            static_cast<float>(phase_ & ((1u << kFractionBits) - 1)) * kFractionScale;
        const float a = table_[index];
        const float b = table_[index + 1];
        phase_ += increment_;
        return a + fraction * (b - a);
    }

  private:
    const float* table_ = nullptr;
    std::uint32_t increment_ = 0;
    std::uint32_t phase_ = 0;
};

}  // namespace pictone

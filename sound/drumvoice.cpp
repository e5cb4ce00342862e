#include "sound/drumvoice.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "music/drumkit.h"

namespace pictone {

namespace {

// A drum's recipe. Times in milliseconds, frequencies in hertz; a decay is the time the part
// takes to fall to a thousandth (60 dB), a level its peak (the levels of one drum add to at most
// 1).
struct Recipe {
    // Tone: a sine from toneHz towards toneEndHz (sweepMs to fall to a thousandth of the way),
    // with a second sine at tone2Ratio times its frequency.
    float toneHz = 0, toneEndHz = 0, sweepMs = 1, toneDecayMs = 1, toneLevel = 0;
    float tone2Ratio = 0, tone2Level = 0;
    // Noise through a band-pass around noiseHz of quality noiseQ; `bursts` quick strikes
    // burstMs apart before the tail.
    float noiseLevel = 0, noiseDecayMs = 1, noiseHz = 5000, noiseQ = 0.7f;
    int bursts = 0;
    float burstMs = 10;
    // Metal: metalCount square waves from metalHz at the ratios of kMetalRatios, through a
    // high-pass at metalFilterHz (a band-pass when metalBand).
    float metalLevel = 0, metalDecayMs = 1, metalHz = 0;
    int metalCount = 6;
    float metalFilterHz = 7000;
    bool metalBand = false;
    float lengthMs = 200;  // how long it rings, its fade included
};

// A part that has died away below this level (-90 dB, under the 16-bit samples' last step) is
// no longer made.
constexpr float kInaudible = 3e-5f;

// Ratios of the metallic squares: a cowbell's two (587 and 845 Hz), then four more that make a
// cymbal's dense, inharmonic spectrum.
constexpr std::array<float, 6> kMetalRatios = {1.0f, 1.4395f, 1.8003f, 2.5462f, 2.6303f, 3.8967f};

Recipe Kick(float from, float to, float sweep, float decay, float length) {
    Recipe r;
    r.toneHz = from;
    r.toneEndHz = to;
    r.sweepMs = sweep;
    r.toneDecayMs = decay;
    r.toneLevel = 0.8f;
    r.noiseLevel = 0.15f;
    r.noiseDecayMs = 6;
    r.noiseHz = 3500;
    r.lengthMs = length;
    return r;
}

Recipe Tom(float hz, float decay) {
    Recipe r;
    r.toneHz = hz * 1.2f;
    r.toneEndHz = hz;
    r.sweepMs = 90;
    r.toneDecayMs = decay;
    r.toneLevel = 0.7f;
    r.tone2Ratio = 1.5f;
    r.tone2Level = 0.15f;
    r.noiseLevel = 0.1f;
    r.noiseDecayMs = 20;
    r.noiseHz = 2500;
    r.lengthMs = decay * 1.2f;
    return r;
}

Recipe Snare(float hz, float noiseHz, float decay) {
    Recipe r;
    r.toneHz = hz * 1.1f;
    r.toneEndHz = hz;
    r.sweepMs = 20;
    r.toneDecayMs = decay * 0.6f;
    r.toneLevel = 0.3f;
    r.tone2Ratio = 1.7f;
    r.tone2Level = 0.4f;
    r.noiseLevel = 0.55f;
    r.noiseDecayMs = decay;
    r.noiseHz = noiseHz;
    r.noiseQ = 0.6f;
    r.lengthMs = decay * 1.3f;
    return r;
}

Recipe Metal(float hz, float filter, float decay, float noise) {
    Recipe r;
    r.metalLevel = 0.6f - noise;
    r.metalDecayMs = decay;
    r.metalHz = hz;
    r.metalFilterHz = filter;
    r.noiseLevel = noise;
    r.noiseDecayMs = decay;
    r.noiseHz = std::min(filter * 1.4f, 12000.0f);
    r.noiseQ = 0.5f;
    r.lengthMs = decay * 1.4f;
    return r;
}

Recipe Noise(float hz, float q, float decay, int bursts, float burstMs, float length) {
    Recipe r;
    r.noiseLevel = 0.7f;
    r.noiseDecayMs = decay;
    r.noiseHz = hz;
    r.noiseQ = q;
    r.bursts = bursts;
    r.burstMs = burstMs;
    r.lengthMs = length;
    return r;
}

Recipe Pitched(float hz, float endHz, float sweep, float decay, float ratio, float second,
               float length) {
    Recipe r;
    r.toneHz = hz;
    r.toneEndHz = endHz;
    r.sweepMs = sweep;
    r.toneDecayMs = decay;
    r.toneLevel = 0.6f;
    r.tone2Ratio = ratio;
    r.tone2Level = second;
    r.noiseLevel = 0.08f;
    r.noiseDecayMs = 8;
    r.noiseHz = 4000;
    r.lengthMs = length;
    return r;
}

Recipe RecipeOf(int key) {
    switch (key) {
        case 35:  // Acoustic Bass Drum
            return Kick(120, 45, 45, 350, 500);
        case 36:  // Bass Drum 1
            return Kick(160, 52, 30, 280, 420);
        case 37: {  // Side Stick
            Recipe r = Pitched(1700, 1650, 5, 25, 1.47f, 0.4f, 120);
            r.toneLevel = 0.4f;
            r.noiseLevel = 0.3f;
            r.noiseDecayMs = 15;
            return r;
        }
        case 38:  // Acoustic Snare
            return Snare(185, 5000, 180);
        case 39:  // Hand Clap
            return Noise(1300, 1.2f, 140, 3, 11, 320);
        case 40:  // Electric Snare
            return Snare(225, 6500, 140);
        case 41:  // Low Floor Tom
            return Tom(82, 450);
        case 42:  // Closed Hi-Hat
            return Metal(410, 7500, 45, 0.2f);
        case 43:  // High Floor Tom
            return Tom(98, 420);
        case 44:  // Pedal Hi-Hat
            return Metal(410, 7000, 30, 0.15f);
        case 45:  // Low Tom
            return Tom(115, 380);
        case 46:  // Open Hi-Hat
            return Metal(410, 7000, 420, 0.2f);
        case 47:  // Low-Mid Tom
            return Tom(138, 350);
        case 48:  // Hi-Mid Tom
            return Tom(160, 330);
        case 49:  // Crash Cymbal 1
            return Metal(330, 4500, 1400, 0.3f);
        case 50:  // High Tom
            return Tom(190, 300);
        case 51: {  // Ride Cymbal 1
            Recipe r = Metal(480, 5500, 1100, 0.12f);
            r.toneHz = r.toneEndHz = 3100;
            r.toneDecayMs = 600;
            r.toneLevel = 0.12f;
            r.metalLevel = 0.4f;
            return r;
        }
        case 52:  // Chinese Cymbal
            return Metal(280, 3000, 1100, 0.3f);
        case 53: {  // Ride Bell
            Recipe r = Pitched(2450, 2450, 1, 800, 1.51f, 0.3f, 1300);
            r.toneLevel = 0.4f;
            r.metalLevel = 0.2f;
            r.metalDecayMs = 600;
            r.metalHz = 600;
            r.metalFilterHz = 6000;
            return r;
        }
        case 54: {  // Tambourine
            Recipe r = Metal(700, 8000, 220, 0.3f);
            r.bursts = 2;
            r.burstMs = 18;
            r.noiseQ = 1.5f;
            r.noiseHz = 9000;
            return r;
        }
        case 55:  // Splash Cymbal
            return Metal(420, 6000, 600, 0.3f);
        case 56: {  // Cowbell
            Recipe r;
            r.metalLevel = 0.8f;
            r.metalDecayMs = 320;
            r.metalHz = 587;
            r.metalCount = 2;
            r.metalFilterHz = 800;
            r.metalBand = true;
            r.lengthMs = 400;
            return r;
        }
        case 57:  // Crash Cymbal 2
            return Metal(360, 5000, 1600, 0.3f);
        case 58:  // Vibraslap
            return Noise(3000, 4, 800, 24, 28, 900);
        case 59:  // Ride Cymbal 2
            return Metal(520, 6000, 1000, 0.15f);
        case 60:  // Hi Bongo
            return Pitched(440, 410, 12, 150, 1.6f, 0.2f, 250);
        case 61:  // Low Bongo
            return Pitched(310, 290, 12, 190, 1.6f, 0.2f, 300);
        case 62:  // Mute Hi Conga
            return Pitched(340, 320, 10, 80, 1.5f, 0.2f, 150);
        case 63:  // Open Hi Conga
            return Pitched(340, 315, 20, 300, 1.5f, 0.2f, 400);
        case 64:  // Low Conga
            return Pitched(245, 225, 20, 350, 1.5f, 0.2f, 450);
        case 65:  // High Timbale
            return Pitched(620, 590, 10, 300, 2.2f, 0.3f, 450);
        case 66:  // Low Timbale
            return Pitched(460, 440, 10, 330, 2.2f, 0.3f, 500);
        case 67:  // High Agogo
            return Pitched(900, 900, 1, 400, 2.7f, 0.3f, 550);
        case 68:  // Low Agogo
            return Pitched(600, 600, 1, 450, 2.7f, 0.3f, 600);
        case 69:  // Cabasa
            return Noise(8000, 1.0f, 80, 0, 10, 150);
        case 70:  // Maracas
            return Noise(9500, 1.2f, 45, 0, 10, 100);
        case 71:  // Short Whistle
            return Pitched(2300, 2300, 1, 4000, 2.0f, 0.05f, 180);
        case 72:  // Long Whistle
            return Pitched(2300, 2300, 1, 6000, 2.0f, 0.05f, 650);
        case 73:  // Short Guiro
            return Noise(3500, 3, 250, 6, 16, 140);
        case 74:  // Long Guiro
            return Noise(3500, 3, 500, 18, 24, 460);
        case 75:  // Claves
            return Pitched(2500, 2500, 1, 90, 3.2f, 0.1f, 150);
        case 76:  // Hi Wood Block
            return Pitched(1800, 1750, 4, 70, 2.3f, 0.2f, 150);
        case 77:  // Low Wood Block
            return Pitched(1200, 1170, 4, 80, 2.3f, 0.2f, 170);
        case 78:  // Mute Cuica
            return Pitched(620, 360, 60, 120, 2.0f, 0.1f, 200);
        case 79:  // Open Cuica
            return Pitched(340, 660, 150, 400, 2.0f, 0.1f, 450);
        case 80:  // Mute Triangle
            return Pitched(4200, 4200, 1, 110, 2.76f, 0.3f, 180);
        case 81:  // Open Triangle
            return Pitched(4200, 4200, 1, 1500, 2.76f, 0.3f, 1600);
        default:
            return Recipe{};
    }
}

// The factor a level is multiplied by every sample to fall to a thousandth in `ms`.
float DecayFactor(float ms, int sampleRate) {
    const double samples = std::max(1.0, static_cast<double>(ms) * sampleRate / 1000.0);
    return static_cast<float>(std::exp(std::log(1e-3) / samples));
}

// Phase increment of `hz`: a 32-bit fraction of a cycle a sample.
float Increment(double hz, int sampleRate) {
    return static_cast<float>(hz / sampleRate * 4294967296.0);
}

DrumFilter BandPass(double hz, double q, int sampleRate) {
    const double w = 2.0 * std::numbers::pi * std::min(hz, 0.45 * sampleRate) / sampleRate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    DrumFilter f;
    f.b0 = static_cast<float>(alpha / a0);
    f.b1 = 0.0f;
    f.b2 = static_cast<float>(-alpha / a0);
    f.a1 = static_cast<float>(-2.0 * std::cos(w) / a0);
    f.a2 = static_cast<float>((1.0 - alpha) / a0);
    return f;
}

DrumFilter HighPass(double hz, int sampleRate) {
    const double w = 2.0 * std::numbers::pi * std::min(hz, 0.45 * sampleRate) / sampleRate;
    const double alpha = std::sin(w) / std::numbers::sqrt2;  // a quality of 1/√2
    const double cosw = std::cos(w);
    const double a0 = 1.0 + alpha;
    DrumFilter f;
    f.b0 = static_cast<float>((1.0 + cosw) / 2.0 / a0);
    f.b1 = static_cast<float>(-(1.0 + cosw) / a0);
    f.b2 = f.b0;
    f.a1 = static_cast<float>(-2.0 * cosw / a0);
    f.a2 = static_cast<float>((1.0 - alpha) / a0);
    return f;
}

}  // namespace

std::int64_t DrumLength(int key, int sampleRate) {
    return std::max<std::int64_t>(
        1, static_cast<std::int64_t>(RecipeOf(key).lengthMs * static_cast<float>(sampleRate) /
                                     1000.0f));
}

std::int64_t LongestDrumLength(int sampleRate) {
    std::int64_t longest = 0;
    for (int key = kFirstDrumKey; key <= kLastDrumKey; ++key) {
        longest = std::max(longest, DrumLength(key, sampleRate));
    }
    return longest;
}

std::uint32_t DrumSeed(int key, std::int64_t column, int track) {
    // A 64-bit mix (SplitMix64's finaliser) of the three, folded to 32 bits; never 0, which
    // the generator would keep.
    auto z = static_cast<std::uint64_t>(column) * 0x9E3779B97F4A7C15ULL +
             static_cast<std::uint64_t>(key) * 0xBF58476D1CE4E5B9ULL +
             static_cast<std::uint64_t>(track) * 0x94D049BB133111EBULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    const auto seed = static_cast<std::uint32_t>(z ^ (z >> 32));
    return seed == 0 ? 1 : seed;
}

DrumVoice::DrumVoice(int key, std::uint32_t seed, int sampleRate, WaveTableBank& tables)
    : sine_(tables.Table(Timbre::Sawtooth, 1)), noise_(seed == 0 ? 1 : seed) {
    const Recipe r = RecipeOf(key);
    const double nyquist = sampleRate / 2.0;
    // A sine at or above half the sample rate is left out.
    if (r.toneLevel > 0 && std::max(r.toneHz, r.toneEndHz) < nyquist) {
        toneEnd_ = Increment(r.toneEndHz, sampleRate);
        toneSpan_ = Increment(r.toneHz, sampleRate) - toneEnd_;
        sweep_ = 1.0f;
        sweepFactor_ = DecayFactor(r.sweepMs, sampleRate);
        toneLevel_ = r.toneLevel;
        toneFactor_ = DecayFactor(r.toneDecayMs, sampleRate);
        if (r.tone2Level > 0 && std::max(r.toneHz, r.toneEndHz) * r.tone2Ratio < nyquist) {
            tone2Ratio_ = r.tone2Ratio;
            tone2Level_ = r.tone2Level;
        }
    }
    if (r.noiseLevel > 0) {
        noiseLevel_ = r.noiseLevel;
        noiseFactor_ = DecayFactor(r.noiseDecayMs, sampleRate);
        noiseFilter_ = BandPass(r.noiseHz, r.noiseQ, sampleRate);
        if (r.bursts > 0) {
            burstSamples_ = std::max<std::int64_t>(
                1, static_cast<std::int64_t>(r.burstMs * static_cast<float>(sampleRate) / 1000));
            burstsEnd_ = burstSamples_ * r.bursts;
            burst_ = 1.0f;
            burstFactor_ = DecayFactor(r.burstMs * 0.6f, sampleRate);
        }
    }
    if (r.metalLevel > 0 && r.metalHz > 0) {
        for (int i = 0; i < r.metalCount && i < kMetals; ++i) {
            const double hz =
                static_cast<double>(r.metalHz) * kMetalRatios[static_cast<std::size_t>(i)];
            if (hz >= nyquist) {
                continue;
            }
            Metal& metal = metals_[static_cast<std::size_t>(metalCount_++)];
            metal.table = tables.Table(Timbre::Square, PartialCount(hz, sampleRate));
            metal.increment =
                static_cast<std::uint32_t>(std::llround(hz / sampleRate * 4294967296.0));
            // Each square starts at its own phase, from the note's seed, as a struck plate would.
            metal.phase = seed * static_cast<std::uint32_t>(2 * i + 1) * 0x9E3779B9U;
        }
        metalLevel_ = metalCount_ > 0 ? r.metalLevel / static_cast<float>(metalCount_) : 0.0f;
        metalFactor_ = DecayFactor(r.metalDecayMs, sampleRate);
        metalFilter_ = r.metalBand ? BandPass(r.metalFilterHz, 1.2, sampleRate)
                                   : HighPass(r.metalFilterHz, sampleRate);
    }
}

float DrumVoice::Read(const float* table, std::uint32_t phase) {
    constexpr int kFractionBits = 32 - kWaveTableBits;
    constexpr float kFractionScale = 1.0f / static_cast<float>(1u << kFractionBits);
    const std::uint32_t index = phase >> kFractionBits;
    const float fraction = static_cast<float>(phase & ((1u << kFractionBits) - 1)) * kFractionScale;
    const float a = table[index];
    return a + fraction * (table[index + 1] - a);
}

float DrumVoice::Tick() {
    float out = 0.0f;
    if (toneLevel_ > 0.0f) {
        const float increment = toneEnd_ + toneSpan_ * sweep_;
        sweep_ *= sweepFactor_;
        float tone = Read(sine_, tonePhase_);
        tonePhase_ += static_cast<std::uint32_t>(increment);
        if (tone2Level_ > 0.0f) {
            tone += tone2Level_ * Read(sine_, tone2Phase_);
            tone2Phase_ += static_cast<std::uint32_t>(increment * tone2Ratio_);
        }
        out += toneLevel_ / (1.0f + tone2Level_) * tone;
        toneLevel_ *= toneFactor_;
        toneLevel_ = toneLevel_ < kInaudible ? 0.0f : toneLevel_;
    }
    if (noiseLevel_ > 0.0f) {
        // xorshift32: the same numbers on every machine.
        noise_ ^= noise_ << 13;
        noise_ ^= noise_ >> 17;
        noise_ ^= noise_ << 5;
        const float white = static_cast<float>(static_cast<std::int32_t>(noise_)) * 4.656613e-10f;
        float level = noiseLevel_;
        if (position_ < burstsEnd_) {
            if (position_ % burstSamples_ == 0) {
                burst_ = 1.0f;
            }
            level *= burst_;
            burst_ *= burstFactor_;
        } else {
            noiseLevel_ *= noiseFactor_;
            noiseLevel_ = noiseLevel_ < kInaudible ? 0.0f : noiseLevel_;
        }
        out += level * noiseFilter_.Run(white);
    }
    if (metalCount_ > 0) {
        float metal = 0.0f;
        for (int i = 0; i < metalCount_; ++i) {
            Metal& m = metals_[static_cast<std::size_t>(i)];
            metal += Read(m.table, m.phase);
            m.phase += m.increment;
        }
        out += metalLevel_ * metalFilter_.Run(metal);
        metalLevel_ *= metalFactor_;
        if (metalLevel_ < kInaudible) {
            metalCount_ = 0;
        }
    }
    ++position_;
    return out;
}

}  // namespace pictone

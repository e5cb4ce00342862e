#include "sound/oscillator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pictone {

Timbre TimbreOfTrack(int track) {
    return static_cast<Timbre>(track % kChipTimbres);
}

Timbre TimbreOfFamily(int family) {
    return static_cast<Timbre>(kChipTimbres + family);
}

double PartialAmplitude(Timbre timbre, int harmonic) {
    const double h = harmonic;
    switch (timbre) {
        case Timbre::Pulse:
            // A pulse high for a quarter of the cycle: sin(π h / 4) / h, as cosines.
            return std::sin(std::numbers::pi * harmonic / 4.0) / harmonic;
        case Timbre::Square:
            return harmonic % 2 == 1 ? 1.0 / harmonic : 0.0;
        case Timbre::Triangle:
            if (harmonic % 2 == 0) {
                return 0.0;
            }
            return (harmonic % 4 == 1 ? 1.0 : -1.0) / (static_cast<double>(harmonic) * harmonic);
        case Timbre::Sawtooth:
            return 1.0 / harmonic;
        case Timbre::Piano:
            // Struck strings: every harmonic, falling steeply.
            return std::pow(h, -1.6);
        case Timbre::ChromaticPercussion:
            // A bar's few strong partials, far apart.
            return harmonic == 1 ? 1.0 : harmonic == 4 ? 0.5 : harmonic == 10 ? 0.25 : 0.0;
        case Timbre::Organ:
            // Drawbars: the octaves, the twelfth and a few more, each a pure tone.
            switch (harmonic) {
                case 1:
                    return 1.0;
                case 2:
                    return 0.8;
                case 3:
                    return 0.6;
                case 4:
                    return 0.5;
                case 6:
                    return 0.3;
                case 8:
                    return 0.25;
                default:
                    return 0.0;
            }
        case Timbre::Guitar:
            // A string plucked a fifth of its length from the bridge.
            return std::sin(std::numbers::pi * h / 5.0) * std::pow(h, -1.2);
        case Timbre::Bass:
            return harmonic == 2 ? 0.6 : 1.0 / (h * h);
        case Timbre::Strings:
            // A bowed string: a sawtooth, slightly darker.
            return std::pow(h, -1.1);
        case Timbre::Ensemble:
            return std::pow(h, -1.5);
        case Timbre::Brass:
            // Partials rising to the third harmonic, then falling.
            return h / (1.0 + 0.2 * h * h);
        case Timbre::Reed:
            // A clarinet's odd harmonics, with weak even ones.
            return (harmonic % 2 == 1 ? 1.0 : 0.3) / h;
        case Timbre::Pipe:
            // Breath in a pipe: nearly a pure tone.
            switch (harmonic) {
                case 1:
                    return 1.0;
                case 2:
                    return 0.25;
                case 3:
                    return 0.08;
                case 4:
                    return 0.03;
                default:
                    return 0.0;
            }
        case Timbre::SynthLead:
            return harmonic % 2 == 1 ? 1.0 / harmonic : 0.0;
        case Timbre::SynthPad:
            return 1.0 / (h * h);
        case Timbre::SynthEffects:
            // A pulse high for an eighth of the cycle.
            return std::sin(std::numbers::pi * h / 8.0) / h;
        case Timbre::Ethnic:
            // A string plucked close to the bridge: bright and twangy.
            return std::sin(std::numbers::pi * h / 9.0) / h;
        case Timbre::Percussive:
            return std::pow(h, -2.5);
        case Timbre::SoundEffects:
            return (harmonic % 3 == 0 ? -1.0 : 1.0) * std::pow(h, -0.7);
    }
    return 0.0;
}

int PartialCount(double frequency, int sampleRate) {
    const double nyquist = sampleRate / 2.0;
    int partials = static_cast<int>(std::ceil(nyquist / frequency)) - 1;
    return std::clamp(partials, 1, kMaxPartials);
}

std::vector<float> MakeWaveTable(Timbre timbre, int partials) {
    // sine[i] = sin(2π i / N): partial h at sample i is sine[h × i mod N], exact whatever h.
    constexpr std::uint32_t kMask = kWaveTableSize - 1;
    std::vector<double> sine(kWaveTableSize);
    for (int i = 0; i < kWaveTableSize; ++i) {
        sine[static_cast<std::size_t>(i)] = std::sin(2.0 * std::numbers::pi * i / kWaveTableSize);
    }
    const std::uint32_t quarter = kWaveTableSize / 4;  // sine shifted by a quarter is cosine
    const std::uint32_t shift =
        timbre == Timbre::Pulse || timbre == Timbre::SynthEffects ? quarter : 0;
    std::vector<double> cycle(kWaveTableSize, 0.0);
    for (int h = 1; h <= partials; ++h) {
        const double amplitude = PartialAmplitude(timbre, h);
        if (amplitude == 0.0) {
            continue;
        }
        for (std::uint32_t i = 0; i < kWaveTableSize; ++i) {
            cycle[i] += amplitude * sine[(static_cast<std::uint32_t>(h) * i + shift) & kMask];
        }
    }
    double peak = 0.0;
    for (const double v : cycle) {
        peak = std::max(peak, std::abs(v));
    }
    std::vector<float> table(kWaveTableSize + 1);
    for (std::size_t i = 0; i < kWaveTableSize; ++i) {
        table[i] = static_cast<float>(cycle[i] / peak);
    }
    table[kWaveTableSize] = table[0];
    return table;
}

const float* WaveTableBank::Table(Timbre timbre, int partials) {
    auto& slot = tables_[static_cast<std::size_t>(timbre)][static_cast<std::size_t>(partials)];
    if (!slot) {
        slot = std::make_unique<std::vector<float>>(MakeWaveTable(timbre, partials));
    }
    return slot->data();
}

Oscillator::Oscillator(const float* table, double frequency, int sampleRate)
    : table_(table),
      increment_(static_cast<std::uint32_t>(std::llround(frequency / sampleRate * 4294967296.0))) {}

}  // namespace pictone

#include "sound/oscillator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pictone {

Timbre TimbreOfTrack(int track) {
    return static_cast<Timbre>(track % kTimbreCount);
}

double PartialAmplitude(Timbre timbre, int harmonic) {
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
    const std::uint32_t shift = timbre == Timbre::Pulse ? quarter : 0;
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

#include "sound/limiter.h"

#include <cmath>
#include <vector>

namespace pictone {

namespace {

constexpr float kCeiling = 0.9f;
constexpr double kRecovery = 1.0 / 4410.0;
// Below this cut the gain counts as back at 1.
constexpr float kSettled = 1e-4f;

// What is left of a cut n samples after its peak, until the largest cut, 1, is below kSettled.
const std::vector<float>& Recovery() {
    static const std::vector<float> table = [] {
        std::vector<float> left;
        for (double cut = 1.0; cut >= kSettled; cut *= 1.0 - kRecovery) {
            left.push_back(static_cast<float>(cut));
        }
        return left;
    }();
    return table;
}

}  // namespace

void Limiter::Apply(float* mix, std::size_t count) {
    // Whether any sample passes the ceiling, as a count that the compiler can vectorise.
    int over = 0;
    for (std::size_t i = 0; i < count; ++i) {
        over |= static_cast<int>(std::abs(mix[i]) > kCeiling);
    }
    if (peakCut_ == 0.0f && over == 0) {
        return;
    }
    // The gain is 1 - cut, and the cut shrinks by a constant factor a sample: n samples after the
    // last peak it is that peak's cut times Recovery()[n]. So no sample waits for the one before,
    // and the gain depends only on the peak and n, never on where a call starts.
    const std::vector<float>& recovery = Recovery();
    const auto settle = static_cast<std::int64_t>(recovery.size());
    float peakCut = peakCut_;
    std::int64_t peakAt = -sincePeak_;  // the last peak's index in this call
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t n = static_cast<std::int64_t>(i) - peakAt;
        float cut = n < settle ? peakCut * recovery[static_cast<std::size_t>(n)] : 0.0f;
        cut = cut < kSettled ? 0.0f : cut;
        float level = 1.0f - cut;
        const float size = std::abs(mix[i]);
        if (size * level > kCeiling) {
            level = kCeiling / size;
            peakCut = 1.0f - level;
            peakAt = static_cast<std::int64_t>(i);
        }
        mix[i] *= level;
    }
    sincePeak_ = static_cast<std::int64_t>(count) - peakAt;
    peakCut_ = peakCut;
    if (sincePeak_ >= settle ||
        peakCut * recovery[static_cast<std::size_t>(sincePeak_)] < kSettled) {
        peakCut_ = 0.0f;  // settled: the gain is 1 until the next peak
        sincePeak_ = 0;
    }
}

}  // namespace pictone

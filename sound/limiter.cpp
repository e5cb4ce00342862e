#include "sound/limiter.h"

#include <algorithm>
#include <cmath>

namespace pictone {

namespace {

constexpr float kCeiling = 0.9f;
constexpr float kRecovery = 1.0f / 4410.0f;

}  // namespace

void Limiter::Apply(float* mix, std::size_t count) {
    float peak = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        peak = std::max(peak, std::abs(mix[i]));
    }
    if (level_ == 1.0f && peak <= kCeiling) {
        return;
    }
    float level = level_;
    for (std::size_t i = 0; i < count; ++i) {
        const float size = std::abs(mix[i]);
        if (size * level > kCeiling) {
            level = kCeiling / size;
        }
        mix[i] *= level;
        level = level > 0.9999f ? 1.0f : level + (1.0f - level) * kRecovery;
    }
    level_ = level;
}

}  // namespace pictone

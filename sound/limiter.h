// Keeps a mix's peaks below full scale: a gain that drops at once where a peak would pass the
// ceiling and returns towards 1 over about 100 ms. Music that never nears the ceiling passes
// untouched, sample for sample.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pictone {

class Limiter {
  public:
    // Scales mix[0..count-1] in place, carrying the gain on to the next call. The result does not
    // depend on how the samples are split into calls.
    void Apply(float* mix, std::size_t count);

  private:
    // How far the gain fell below 1 at the last peak, and how many samples ago.
    float peakCut_ = 0.0f;
    std::int64_t sincePeak_ = 0;
};

}  // namespace pictone

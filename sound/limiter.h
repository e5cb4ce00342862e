// Keeps a mix's peaks below full scale: a gain that drops at once where a peak would pass the
// ceiling and returns towards 1 over about 100 ms. Music that never nears the ceiling passes
// untouched, sample for sample.
#pragma once

#include <cstddef>

namespace pictone {

class Limiter {
  public:
    // Scales mix[0..count-1] in place, carrying the gain on to the next call.
    void Apply(float* mix, std::size_t count);

  private:
    float level_ = 1.0f;
};

}  // namespace pictone

// The notes sounding at once: each struck note is a voice (an oscillator shaped by the note
// envelope and scaled by its gain) until its release is over. Voices add into a mix buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/envelope.h"
#include "sound/oscillator.h"

namespace pictone {

class VoiceSet {
  public:
    explicit VoiceSet(const Envelope& envelope) : envelope_(envelope) {}

    // A note of `oscillator` that starts at sample `start`, is held for `held` samples and then
    // released, its envelope scaled by `gain`.
    void Strike(const Oscillator& oscillator, std::int64_t start, std::int64_t held, float gain);

    // Adds samples first..first+count-1 of every voice into mix[0..count-1], then forgets the
    // voices that are over by then. The samples do not depend on how the time is cut into
    // blocks: each voice's phase and gain are computed from its own sample offset, and voices are
    // always added in the order they were struck.
    void Render(std::int64_t first, int count, float* mix);

    std::size_t Count() const { return voices_.size(); }

  private:
    struct Voice {
        Oscillator oscillator;
        std::int64_t start = 0;
        std::int64_t held = 0;
        float gain = 0.0f;
    };

    Envelope envelope_;
    std::vector<Voice> voices_;
};

}  // namespace pictone

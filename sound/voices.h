// The notes sounding at once: each struck note is a voice (an oscillator shaped by its envelope and
// scaled by its gain) until its release is over. Voices add into a mix buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/drumvoice.h"
#include "sound/envelope.h"
#include "sound/oscillator.h"

namespace pictone {

class VoiceSet {
  public:
    // A note of `oscillator` that starts at sample `start`, is held for `held` samples and then
    // released, `envelope` scaled by `gain`. envelope must outlive the voice. Answers the voice's
    // number, for Extend.
    std::uint64_t Strike(const Oscillator& oscillator, const Envelope& envelope, std::int64_t start,
                         std::int64_t held, float gain);

    // The same for a struck drum, which gives its own samples.
    std::uint64_t StrikeDrum(const DrumVoice& drum, const Envelope& envelope, std::int64_t start,
                             std::int64_t held, float gain);

    // Lets drum `number` fade out from sample `at` on (at or after the samples rendered so far),
    // when it is still sounding then.
    void Choke(std::uint64_t number, std::int64_t at);

    // Holds voice `number` for `more` samples longer; answers false when it is over already. The
    // samples rendered so far must not have reached its release.
    bool Extend(std::uint64_t number, std::int64_t more);

    // Adds samples first..first+count-1 of every voice into mix[0..count-1], then forgets the
    // voices that are over by then. The samples do not depend on how the time is cut into
    // blocks: each voice's phase and gain are computed from its own sample offset, and voices are
    // always added in the order they were struck.
    void Render(std::int64_t first, int count, float* mix);

    std::size_t Count() const { return voices_.size() + drums_.size(); }

  private:
    struct Voice {
        Oscillator oscillator;
        const Envelope* envelope = nullptr;
        std::int64_t start = 0;
        std::int64_t held = 0;
        float gain = 0.0f;
        std::uint64_t number = 0;
    };

    struct Drum {
        DrumVoice drum;
        const Envelope* envelope = nullptr;
        std::int64_t start = 0;
        std::int64_t held = 0;
        float gain = 0.0f;
        std::uint64_t number = 0;
    };

    std::vector<Voice> voices_;  // in the order struck, so by number
    std::vector<Drum> drums_;    // the same; added after the other voices
    std::uint64_t next_ = 0;
};

}  // namespace pictone

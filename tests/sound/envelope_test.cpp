/*
 * Checks the note envelope sample by sample: the exact gains of a long note, then the steepness of
 * notes let go during attack, decay and sustain, then the cap on the release. NoteEnvelope gives
 * the stage lengths in samples, and EnvelopeGain joins them with the held length to give the gain
 * at one sample.
 */
#include "sound/envelope.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pictone {
namespace {

TEST(EnvelopeTest, note_risesDecaysHoldsAndFallsToSilence) {
    const Envelope envelope = NoteEnvelope(44100, 22050);
    ASSERT_EQ(envelope.attack, 132);
    ASSERT_EQ(envelope.decay, 3528);
    ASSERT_EQ(envelope.release, 882);
    const std::int64_t held = 10000;
    struct Case {
        std::int64_t t;
        float gain;
    };
    // Halfway down the decay, 1764 of 3528 samples past the peak, the gain is 0.75, midway between
    // 1 and the sustained 0.5.
    for (const Case c :
         {Case{-1, 0.0f}, Case{0, 0.0f}, Case{66, 0.5f}, Case{132, 1.0f}, Case{132 + 1764, 0.75f},
          Case{3660, 0.5f}, Case{9999, 0.5f}, Case{held + 441, 0.25f}, Case{held + 882, 0.0f}}) {
        EXPECT_NEAR(EnvelopeGain(envelope, held, c.t), c.gain, 1e-4f) << "at " << c.t;
    }
}

TEST(EnvelopeTest, notesEndingEarly_releaseFromWhereTheyAreWithoutAStep) {
    const Envelope envelope = NoteEnvelope(44100, 22050);
    for (const std::int64_t held : {1, 50, 132, 1000, 5000}) {
        SCOPED_TRACE(held);
        float previous = 0.0f;
        float largestStep = 0.0f;
        // The end is included so that the last gain, at held + release, must be 0.
        for (std::int64_t t = 0; t <= held + envelope.release; ++t) {
            const float gain = EnvelopeGain(envelope, held, t);
            EXPECT_GE(gain, 0.0f);
            EXPECT_LE(gain, 1.0f);
            largestStep = std::max(largestStep, std::abs(gain - previous));
            previous = gain;
        }
        EXPECT_LE(largestStep, 1.0f / 132 + 1e-6f);  // never steeper than the attack
        EXPECT_EQ(previous, 0.0f);
    }
}

TEST(EnvelopeTest, release_isNeverLongerThanTheShortestNote) {
    EXPECT_EQ(NoteEnvelope(44100, 100).release, 100);
    EXPECT_EQ(NoteEnvelope(44100, 0).release, 0);
    EXPECT_EQ(NoteEnvelope(44100, 1'000'000).release, 882);
}

}  // namespace
}  // namespace pictone

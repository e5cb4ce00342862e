/*
 * Supplies the sound tests with scripted notes, timings, complete renderings and a measure of how
 * strongly one frequency sounds. FakeNotes feeds its columns to a Synthesiser, RenderAll collects
 * the samples in blocks, and GoertzelPower examines a stretch of them. FakeNotes keeps its
 * position and the last column between reads, so block size does not change which keys count as
 * fresh.
 */
#include "sound_helpers.h"

#include <cmath>
#include <numbers>

namespace pictone::test {

void FakeNotes::Read(std::int64_t first, int count, KeySet* keys, KeySet* fresh) {
    // A read out of sequence or out of range is only recorded here, so a test can check it
    // afterwards; a column that does not exist still makes at() throw below.
    if (first != next_ || count <= 0 || first + count > Columns()) {
        inOrder_ = false;
    }
    // After a jump the previous column is unknown, so it counts as silent and the keys of the
    // first column read are all fresh. This must come before next_ is moved on.
    if (last_.empty() || first != next_) {
        last_.assign(static_cast<std::size_t>(tracks_), KeySet{});
    }
    next_ = first + count;
    for (int c = 0; c < count; ++c) {
        const auto& column = columns_.at(static_cast<std::size_t>(first + c));
        for (int t = 0; t < tracks_; ++t) {
            const KeySet now = column.at(static_cast<std::size_t>(t));
            KeySet& before = last_[static_cast<std::size_t>(t)];
            keys[c * tracks_ + t] = now;
            // Unless the track strikes anew in each column, only keys absent from the column
            // before are fresh: 69 followed by 69 and 72 gives just 72.
            fresh[c * tracks_ + t] =
                EveryKeyFresh(t) ? now : KeySet{now.low & ~before.low, now.high & ~before.high};
            before = now;
        }
    }
}

KeySet Keys(std::initializer_list<int> keys) {
    KeySet set;
    for (const int key : keys) {
        set.Add(key);
    }
    return set;
}

MusicTiming Timing(const char* length, int tempo) {
    MusicTiming timing;
    // Throwing makes a mistyped length fail the test at once instead of rendering with a default
    // column.
    if (!ParseNoteLength(length, timing.column)) {
        throw std::invalid_argument(length);
    }
    timing.tempo = tempo;
    return timing;
}

std::vector<std::int16_t> RenderAll(NoteSource& notes, const MusicTiming& timing,
                                    std::size_t block) {
    Synthesiser synthesiser(notes, timing);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(synthesiser.TotalSamples()));
    std::size_t done = 0;
    while (done < samples.size()) {
        const std::size_t count = std::min(block, samples.size() - done);
        const std::size_t got =
            synthesiser.Render(std::span<std::int16_t>(samples.data() + done, count));
        // Ends the loop if the synthesiser stops early; the result is then shorter than
        // TotalSamples() instead of padded with zeros.
        if (got == 0) {
            break;
        }
        done += got;
    }
    samples.resize(done);
    return samples;
}

// Runs the Goertzel recurrence for a single frequency under a Hann window, which keeps
// neighbouring notes from leaking in. The range must lie inside the samples and count must be at
// least 2, as the window divides by count - 1. The result goes with the square of the amplitude: a
// sine at half of full scale gives about 0.25.
double GoertzelPower(const std::vector<std::int16_t>& samples, std::size_t first, std::size_t count,
                     double frequency, int sampleRate) {
    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / sampleRate);
    double s1 = 0.0;
    double s2 = 0.0;
    double windowSum = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                   static_cast<double>(count - 1));
        windowSum += window;
        const double x = window * samples[first + i] / 32767.0;
        const double s0 = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // A sine of amplitude A gives (A × windowSum / 2)²: scale so that A = 1 gives 1.
    return power / (windowSum * windowSum / 4.0);
}

}  // namespace pictone::test

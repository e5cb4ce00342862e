// The built-in drum kit: every drum sounds, stays within full scale and dies away; its noise is
// the same for the same note whatever the blocks, and differs from hit to hit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "music/drumkit.h"
#include "sound/drumvoice.h"
#include "sound_helpers.h"

namespace pictone::test {
namespace {

float Peak(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    float peak = 0.0f;
    for (std::size_t i = from; i < to && i < samples.size(); ++i) {
        peak = std::max(peak, std::abs(samples[i]));
    }
    return peak;
}

TEST(DrumsTest, everyDrumOfTheKit_soundsWithinFullScaleAndFadesOutAtItsEnd) {
    WaveTableBank tables;
    const MusicTiming timing = Timing("32", 125);
    for (int key = kFirstDrumKey; key <= kLastDrumKey; ++key) {
        SCOPED_TRACE(std::string(DrumName(key)));
        DrumVoice drum(key, DrumSeed(key, 0, 0), kSampleRate, tables);
        const auto length = static_cast<std::size_t>(DrumLength(key, kSampleRate));
        std::vector<float> samples(length);
        for (float& s : samples) {
            s = drum.Tick();
        }
        const float peak = Peak(samples, 0, length);
        EXPECT_GT(peak, 0.05f);
        EXPECT_LE(peak, 1.0f);
        // Struck in a column far shorter than it rings, it rings to its end and fades out there.
        FakeNotes notes(1, {{Keys({key})}});
        notes.sounds.tracks.push_back({});
        notes.sounds.tracks[0].drums = true;
        const std::vector<std::int16_t> rendered = RenderAll(notes, timing);
        ASSERT_GE(rendered.size(), length);
        int loudest = 0;
        for (std::size_t i = 0; i < length; ++i) {
            loudest = std::max(loudest, std::abs(static_cast<int>(rendered[i])));
        }
        EXPECT_GT(loudest, 32767 / 2 * 0.05);
        for (std::size_t i = length - 3; i < rendered.size(); ++i) {
            EXPECT_LE(std::abs(static_cast<int>(rendered[i])), 1 + loudest / 50) << i;
        }
    }
}

// A drum track: the keys of three drums, each struck in two columns.
FakeNotes Beat(bool hold) {
    std::vector<std::vector<KeySet>> columns = {{Keys({36})}, {Keys({38, 42})}, {Keys({42})},
                                                {Keys({36})}, {Keys({38})},     {{}}};
    FakeNotes notes(1, columns);
    notes.sounds.tracks.push_back({});
    notes.sounds.tracks[0].drums = true;
    notes.sounds.tracks[0].hold = hold;
    return notes;
}

TEST(DrumsTest, drumSamples_areTheSameWhateverTheBlocks_andEveryHitHasItsOwnNoise) {
    const MusicTiming timing = Timing("8", 125);
    FakeNotes whole = Beat(false);
    FakeNotes pieces = Beat(false);
    const std::vector<std::int16_t> a = RenderAll(whole, timing);
    const std::vector<std::int16_t> b = RenderAll(pieces, timing, 37);
    ASSERT_EQ(a, b);
    // The music lasts until the last drum has rung out.
    EXPECT_GE(a.size(), static_cast<std::size_t>(ColumnStartSample(timing, 5, kSampleRate) +
                                                 DrumLength(38, kSampleRate)));
    EXPECT_TRUE(std::any_of(a.begin(), a.end(), [](std::int16_t s) { return s != 0; }));
    EXPECT_LT(*std::max_element(a.begin(), a.end()), 32767);
    EXPECT_GT(*std::min_element(a.begin(), a.end()), -32767);
    // The hi-hat alone in column 2 and the snare's noise in column 4 differ from the same
    // drums' first hits: the noise of each note is its own.
    WaveTableBank tables;
    DrumVoice first(42, DrumSeed(42, 1, 0), kSampleRate, tables);
    DrumVoice second(42, DrumSeed(42, 2, 0), kSampleRate, tables);
    DrumVoice again(42, DrumSeed(42, 1, 0), kSampleRate, tables);
    int differ = 0;
    for (int i = 0; i < 2000; ++i) {
        const float x = first.Tick();
        differ += x != second.Tick() ? 1 : 0;
        ASSERT_EQ(x, again.Tick()) << i;
    }
    EXPECT_GT(differ, 1000);
}

TEST(DrumsTest, aHeldRun_isOneHitThatRingsAsLongAsASingleOne) {
    const MusicTiming timing = Timing("16", 125);
    FakeNotes held(1, {{Keys({49})}, {Keys({49})}, {Keys({49})}, {Keys({49})}});
    held.sounds.tracks.push_back({});
    held.sounds.tracks[0].drums = true;
    held.sounds.tracks[0].hold = true;
    FakeNotes single(1, {{Keys({49})}, {{}}, {{}}, {{}}});
    single.sounds.tracks = held.sounds.tracks;
    single.sounds.tracks[0].hold = false;
    EXPECT_EQ(RenderAll(held, timing), RenderAll(single, timing));
    // Without hold every column strikes the cymbal again.
    FakeNotes roll(1, {{Keys({49})}, {Keys({49})}, {Keys({49})}, {Keys({49})}});
    roll.sounds.tracks = single.sounds.tracks;
    EXPECT_NE(RenderAll(roll, timing), RenderAll(single, timing));
}

// A closed hi-hat stops an open one ringing on the same track: after the closed one has rung out
// the track is silent, while the open one alone would still ring.
TEST(DrumsTest, aClosedHiHat_stopsTheOpenOneRinging) {
    const MusicTiming timing = Timing("16", 125);
    const auto track = [] {
        Arrangement sounds;
        sounds.tracks.push_back({});
        sounds.tracks[0].drums = true;
        return sounds;
    };
    FakeNotes open(1, {{Keys({46})}, {{}}, {{}}});
    open.sounds = track();
    FakeNotes closed(1, {{Keys({46})}, {Keys({42})}, {{}}});
    closed.sounds = track();
    const std::vector<std::int16_t> alone = RenderAll(open, timing);
    const std::vector<std::int16_t> choked = RenderAll(closed, timing);
    const auto after = static_cast<std::size_t>(ColumnStartSample(timing, 1, kSampleRate) +
                                                DrumLength(42, kSampleRate));
    ASSERT_GT(alone.size(), after + 1000);
    const auto loudest = [](const std::vector<std::int16_t>& samples, std::size_t from,
                            std::size_t to) {
        int peak = 0;
        for (std::size_t i = from; i < to && i < samples.size(); ++i) {
            peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        }
        return peak;
    };
    EXPECT_GT(loudest(alone, after, after + 1000), 20);
    EXPECT_EQ(loudest(choked, after, choked.size()), 0);
    // Up to the closed hi-hat's strike both are the same.
    const auto strike = static_cast<std::size_t>(ColumnStartSample(timing, 1, kSampleRate));
    EXPECT_TRUE(std::equal(alone.begin(), alone.begin() + static_cast<std::ptrdiff_t>(strike),
                           choked.begin()));
}

}  // namespace
}  // namespace pictone::test

#include "sound/synthesiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "music/scale.h"
#include "sound_helpers.h"

namespace pictone::test {
namespace {

// A one-row picture at top offset 34 has its pixels on A4.
const int kA4 = KeyOfStep(kPitchSteps - 1 - 34);

std::vector<std::vector<KeySet>> OneTrack(std::initializer_list<KeySet> columns) {
    std::vector<std::vector<KeySet>> table;
    for (const KeySet& keys : columns) {
        table.push_back({keys});
    }
    return table;
}

// Track `track` of `tracks` strikes `key` in one column; the other tracks are silent.
FakeNotes OneNote(int tracks, int track, int key) {
    std::vector<KeySet> column(static_cast<std::size_t>(tracks));
    column[static_cast<std::size_t>(track)] = Keys({key});
    return FakeNotes(tracks, {column});
}

double SemitonesAbove(double frequency, double semitones) {
    return frequency * std::exp2(semitones / 12.0);
}

TEST(SynthesiserTest, onePixelAtOffset34_soundsHalfASecondOfA4InEveryTimbre) {
    ASSERT_EQ(kA4, 69);
    const MusicTiming timing = Timing("4", 120);  // a quarter note at 120 a minute: 0.5 s
    for (int track = 0; track < kChipTimbres; ++track) {
        SCOPED_TRACE(track);
        FakeNotes notes = OneNote(4, track, kA4);
        const std::vector<std::int16_t> samples = RenderAll(notes, timing);
        ASSERT_EQ(samples.size(), 22050u + 882u);  // half a second and a 20 ms release
        const double a4 = GoertzelPower(samples, 0, 22050, 440.0);
        EXPECT_GT(a4, 1e-3);
        for (const double semitones : {-2.0, -1.0, 1.0, 2.0}) {
            EXPECT_LT(GoertzelPower(samples, 0, 22050, SemitonesAbove(440.0, semitones)), a4 * 1e-4)
                << semitones << " semitones off";
        }
        EXPECT_NE(samples[22050 + 400], 0);  // the release goes on past the column
    }
}

TEST(SynthesiserTest, topKey127_hasNoFoldedPartialBelow10kHzInAnyTimbre) {
    const MusicTiming timing = Timing("4", 120);
    const double top = KeyFrequency(127);
    for (int track = 0; track < kChipTimbres; ++track) {
        SCOPED_TRACE(track);
        FakeNotes notes = OneNote(kChipTimbres, track, 127);
        const std::vector<std::int16_t> samples = RenderAll(notes, timing);
        const double tone = GoertzelPower(samples, 2000, 8192, top);
        EXPECT_GT(tone, 1e-3);
        // Where the partials of a wave that is not band-limited would fold to (h × f wrapped at
        // the sample rate), and a scan in 20 Hz steps for anything else.
        std::vector<double> probes;
        for (int h = 2; h <= 40; ++h) {
            const double folded = std::abs(std::remainder(h * top, double{kSampleRate}));
            if (folded < 10000.0) {
                probes.push_back(folded);
            }
        }
        for (double f = 20.0; f <= 10000.0; f += 20.0) {
            probes.push_back(f);
        }
        double loudest = 0.0;
        double loudestAt = 0.0;
        for (const double f : probes) {
            const double power = GoertzelPower(samples, 2000, 8192, f);
            if (power > loudest) {
                loudest = power;
                loudestAt = f;
            }
        }
        EXPECT_LT(loudest, tone * 1e-6) << "at " << loudestAt << " Hz";
    }
}

TEST(SynthesiserTest, transparentColumn_isSilentOnceTheReleaseIsOver) {
    const MusicTiming timing = Timing("4", 120);
    FakeNotes notes(1, OneTrack({Keys({kA4}), KeySet{}, Keys({kA4})}));
    const std::vector<std::int16_t> samples = RenderAll(notes, timing);
    ASSERT_EQ(samples.size(), 3u * 22050u + 882u);
    const auto silentFrom = samples.begin() + 22050 + 882;
    const auto silentTo = samples.begin() + 2 * 22050;
    EXPECT_TRUE(std::all_of(silentFrom, silentTo, [](std::int16_t s) { return s == 0; }));
    EXPECT_NE(*std::max_element(samples.begin() + 22050, silentFrom), 0);  // the release
    EXPECT_NE(*std::max_element(silentTo, samples.end()), 0);              // the third column
}

// 16 tracks, each column a random choice of keys per track.
FakeNotes RandomNotes(int tracks, int columns, int keysPerTrack, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::vector<KeySet>> table(static_cast<std::size_t>(columns));
    for (auto& column : table) {
        column.resize(static_cast<std::size_t>(tracks));
        for (auto& keys : column) {
            for (int i = 0; i < keysPerTrack; ++i) {
                keys.Add(KeyOfStep(static_cast<int>(random() % kPitchSteps)));
            }
        }
    }
    return FakeNotes(tracks, std::move(table));
}

TEST(SynthesiserTest, samples_areTheSameWhateverTheBlocksTheyAreAskedIn) {
    const MusicTiming timing = Timing("32", 240);
    FakeNotes reference = RandomNotes(16, 60, 2, 7);
    const std::vector<std::int16_t> expected = RenderAll(reference, timing, 4096);
    EXPECT_TRUE(reference.ReadInOrder());
    for (const std::size_t block : {std::size_t{1}, std::size_t{333}, std::size_t{100000}}) {
        FakeNotes notes = RandomNotes(16, 60, 2, 7);
        EXPECT_EQ(RenderAll(notes, timing, block), expected) << "blocks of " << block;
        EXPECT_TRUE(notes.ReadInOrder());
    }
}

TEST(SynthesiserTest, everyKeyOfEveryTrackAtOnce_neverClips) {
    KeySet all;
    for (int step = 0; step < kPitchSteps; ++step) {
        all.Add(KeyOfStep(step));
    }
    // Columns full of notes, some left out so that releases and attacks overlap; the shortest
    // columns make the release as long as a column.
    for (const auto& [length, tempo] : {std::pair{"16", 120}, std::pair{"64.", 999}}) {
        SCOPED_TRACE(length);
        std::vector<std::vector<KeySet>> table;
        for (int c = 0; c < 12; ++c) {
            table.emplace_back(16, c % 3 == 2 ? KeySet{} : all);
        }
        FakeNotes notes(16, std::move(table));
        const std::vector<std::int16_t> samples = RenderAll(notes, Timing(length, tempo));
        const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
        EXPECT_GT(*low, -32767);
        EXPECT_LT(*high, 32767);
        EXPECT_GT(*high, 300);  // still heard
    }
}

TEST(SynthesiserTest, renderedSamples_areTheColumnsAndTheReleaseTail) {
    // 3 quarter notes at 120: 1.5 s; eighth notes at 100: 0.3 s a column, exact sample starts.
    EXPECT_EQ(RenderedSamples(Timing("4", 120), 3, kSampleRate), 3 * 22050 + 882);
    EXPECT_EQ(RenderedSamples(Timing("8", 100), 7, kSampleRate), 7 * 13230 + 882);
    EXPECT_EQ(RenderedSamples(Timing("4", 120), 0, kSampleRate), 0);
    // Columns shorter than 20 ms cut the release to a column: 3/256 of a whole note at 999 is
    // 2.81 ms, 124.0 samples.
    const MusicTiming shortest = Timing("128.", 999);
    EXPECT_EQ(ShortestColumnSamples(shortest, kSampleRate), 124);
    EXPECT_EQ(RenderedSamples(shortest, 1000, kSampleRate),
              ColumnStartSample(shortest, 1000, kSampleRate) + 124);
}

}  // namespace
}  // namespace pictone::test

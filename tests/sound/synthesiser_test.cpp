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

// Track 0 plays instrument `program` (0..127); every other track none.
Arrangement Instrument(int program, bool hold = false) {
    Arrangement arrangement;
    TrackSound sound;
    sound.program = program;
    sound.hold = hold;
    arrangement.tracks.push_back(sound);
    return arrangement;
}

TEST(SynthesiserTest, topKey127_hasNoFoldedPartialBelow10kHzInAnyFamily) {
    const MusicTiming timing = Timing("4", 120);
    const double top = KeyFrequency(127);
    for (int family = 0; family < 16; ++family) {
        SCOPED_TRACE(family);
        FakeNotes notes = OneNote(1, 0, 127);
        notes.sounds = Instrument(family * 8);
        const std::vector<std::int16_t> samples = RenderAll(notes, timing);
        // Struck families have faded by the end of the column: measure near the start.
        const double tone = GoertzelPower(samples, 600, 4096, top);
        EXPECT_GT(tone, 1e-5);
        double loudest = 0.0;
        double loudestAt = 0.0;
        for (double f = 20.0; f <= 10000.0; f += 20.0) {
            const double power = GoertzelPower(samples, 600, 4096, f);
            if (power > loudest) {
                loudest = power;
                loudestAt = f;
            }
        }
        EXPECT_LT(loudest, tone * 1e-5) << "at " << loudestAt << " Hz";
    }
}

// The spectrum of a timbre's A4 over its first half second, as the level of harmonics 1..8
// relative to the fundamental, and its loudness over time: what makes one timbre unlike another.
std::vector<double> Signature(int family) {
    FakeNotes notes = OneNote(1, 0, 69);
    notes.sounds = Instrument(family * 8);
    const std::vector<std::int16_t> samples = RenderAll(notes, Timing("2", 120));
    std::vector<double> signature;
    const double fundamental = GoertzelPower(samples, 4410, 8192, 440.0);
    for (int h = 2; h <= 8; ++h) {
        signature.push_back(
            std::log10(GoertzelPower(samples, 4410, 8192, 440.0 * h) / fundamental + 1e-9));
    }
    for (const std::size_t at : {200u, 2205u, 8820u, 30000u}) {
        double sum = 0.0;
        for (std::size_t i = at; i < at + 441; ++i) {
            sum += static_cast<double>(samples[i]) * samples[i];
        }
        signature.push_back(std::log10(std::sqrt(sum / 441.0) + 1.0));
    }
    return signature;
}

TEST(SynthesiserTest, families_soundClearlyDifferent) {
    std::vector<std::vector<double>> signatures;
    for (int family = 0; family < 16; ++family) {
        signatures.push_back(Signature(family));
    }
    // Two timbres differ clearly when their spectra or envelopes are a factor of 3 apart
    // somewhere (half a unit of log10). Count a set of families that all differ pairwise.
    std::vector<int> distinct;
    for (int family = 0; family < 16; ++family) {
        bool differs = true;
        for (const int other : distinct) {
            double most = 0.0;
            for (std::size_t i = 0; i < signatures[0].size(); ++i) {
                most = std::max(most, std::abs(signatures[static_cast<std::size_t>(family)][i] -
                                               signatures[static_cast<std::size_t>(other)][i]));
            }
            differs = differs && most > 0.5;
        }
        if (differs) {
            distinct.push_back(family);
        }
    }
    EXPECT_GE(distinct.size(), 8u);
}

// RMS level in dB of full scale.
double RmsDb(const std::vector<std::int16_t>& samples) {
    double sum = 0.0;
    for (const std::int16_t s : samples) {
        sum += static_cast<double>(s) * s;
    }
    return 10.0 * std::log10(sum / static_cast<double>(samples.size()) / (32767.0 * 32767.0));
}

TEST(SynthesiserTest, denseColumns_soundAsLoudAsSingleNotes_withoutClipping) {
    const MusicTiming timing = Timing("16", 120);
    for (const int program : {-1, 0, 16, 40, 80}) {
        SCOPED_TRACE(program);
        FakeNotes sparse = RandomNotes(1, 80, 1, 3);
        FakeNotes dense = RandomNotes(8, 80, 6, 3);
        for (FakeNotes* notes : {&sparse, &dense}) {
            notes->sounds.tracks.assign(8, TrackSound{});
            for (TrackSound& sound : notes->sounds.tracks) {
                sound.program = program;
            }
        }
        const std::vector<std::int16_t> quiet = RenderAll(sparse, timing);
        const std::vector<std::int16_t> loud = RenderAll(dense, timing);
        EXPECT_NEAR(RmsDb(loud), RmsDb(quiet), 3.0);
        const auto [low, high] = std::minmax_element(loud.begin(), loud.end());
        EXPECT_GT(*low, -32767);
        EXPECT_LT(*high, 32767);
    }
}

TEST(SynthesiserTest, instrumentsVolumesAndHolds_areTheSameWhateverTheBlocks) {
    const MusicTiming timing = Timing("32", 240);
    auto make = [] {
        FakeNotes notes = RandomNotes(16, 60, 3, 11);
        for (int t = 0; t < 16; ++t) {
            TrackSound sound;
            sound.program = t * 8 + 3;
            sound.volume = 40 + 5 * t;
            sound.hold = t % 2 == 0;
            notes.sounds.tracks.push_back(sound);
        }
        return notes;
    };
    FakeNotes reference = make();
    const std::vector<std::int16_t> expected = RenderAll(reference, timing, 4096);
    for (const std::size_t block : {std::size_t{1}, std::size_t{777}}) {
        FakeNotes notes = make();
        EXPECT_EQ(RenderAll(notes, timing, block), expected) << "blocks of " << block;
    }
}

TEST(SynthesiserTest, heldRun_isOneNoteAsLongAsTheRun) {
    // Organ (sustained): a run of three equal columns held is one note three columns long; without
    // hold it is struck three times.
    FakeNotes held(1, OneTrack({Keys({kA4}), Keys({kA4}), Keys({kA4})}));
    held.sounds = Instrument(16, true);
    FakeNotes struck(1, OneTrack({Keys({kA4}), Keys({kA4}), Keys({kA4})}));
    struck.sounds = Instrument(16, false);
    FakeNotes one(1, OneTrack({Keys({kA4})}));
    one.sounds = Instrument(16);
    const MusicTiming timing = Timing("8", 120);
    const std::vector<std::int16_t> heldSamples = RenderAll(held, timing);
    const std::vector<std::int16_t> oneLong = RenderAll(one, Timing("8.", 120));
    // The first 1.5 columns of the held run are those of one note 1.5 columns long.
    ASSERT_GE(heldSamples.size(), 16000u);
    EXPECT_TRUE(std::equal(heldSamples.begin(), heldSamples.begin() + 16000, oneLong.begin()));
    const std::vector<std::int16_t> struckSamples = RenderAll(struck, timing);
    EXPECT_FALSE(std::equal(heldSamples.begin(), heldSamples.end(), struckSamples.begin()));
}

// Renders from column `first` on, 333 samples at a time.
std::vector<std::int16_t> RenderFrom(NoteSource& notes, const MusicTiming& timing,
                                     std::int64_t first, std::int64_t& start) {
    Synthesiser synthesiser(notes, timing, kSampleRate, first);
    start = synthesiser.Position();
    std::vector<std::int16_t> samples;
    std::vector<std::int16_t> block(333);
    while (const std::size_t count = synthesiser.Render(block)) {
        samples.insert(samples.end(), block.begin(), block.begin() + count);
    }
    EXPECT_EQ(start + static_cast<std::int64_t>(samples.size()), synthesiser.TotalSamples());
    return samples;
}

TEST(SynthesiserTest,
     startingAtAColumn_soundsWhatTheWholeMusicSoundsFromThereWhenNothingRangBefore) {
    // Two silent columns, then notes: from column 2 on the music is the whole music's tail, sample
    // for sample, starting at the column's first sample. The timing has columns of uneven length.
    const MusicTiming timing = Timing("7", 133);
    auto make = [] {
        return FakeNotes(2, {{KeySet{}, KeySet{}},
                             {KeySet{}, KeySet{}},
                             {Keys({kA4, 60}), KeySet{}},
                             {Keys({kA4}), Keys({72})},
                             {KeySet{}, Keys({72, 76})}});
    };
    FakeNotes whole = make();
    const std::vector<std::int16_t> all = RenderAll(whole, timing);
    for (const std::int64_t first : {2, 1}) {
        FakeNotes later = make();
        later.StartAt(first);
        std::int64_t start = 0;
        const std::vector<std::int16_t> tail = RenderFrom(later, timing, first, start);
        EXPECT_TRUE(later.ReadInOrder());
        EXPECT_EQ(start, ColumnStartSample(timing, first, kSampleRate));
        ASSERT_EQ(tail.size(), all.size() - static_cast<std::size_t>(start));
        EXPECT_TRUE(std::equal(tail.begin(), tail.end(), all.begin() + start)) << first;
    }
    // At the end: only silence is left.
    FakeNotes past = make();
    std::int64_t start = 0;
    const std::vector<std::int16_t> silence = RenderFrom(past, timing, 5, start);
    EXPECT_TRUE(std::all_of(silence.begin(), silence.end(), [](std::int16_t s) { return s == 0; }));
}

TEST(SynthesiserTest, startingInsideAHeldRun_strikesTheNoteAtTheStartColumn) {
    // A held organ note over columns 0..2, started at column 1: the same as a held note over
    // columns 1..2 of a music that is silent before.
    const MusicTiming timing = Timing("8", 120);
    FakeNotes held(1, OneTrack({Keys({kA4}), Keys({kA4}), Keys({kA4})}));
    held.sounds = Instrument(16, true);
    held.StartAt(1);
    FakeNotes fresh(1, OneTrack({KeySet{}, Keys({kA4}), Keys({kA4})}));
    fresh.sounds = Instrument(16, true);
    const std::vector<std::int16_t> all = RenderAll(fresh, timing);
    std::int64_t start = 0;
    const std::vector<std::int16_t> tail = RenderFrom(held, timing, 1, start);
    ASSERT_EQ(tail.size(), all.size() - static_cast<std::size_t>(start));
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), all.begin() + start));
    EXPECT_NE(*std::max_element(tail.begin(), tail.begin() + 2000), 0);
}

TEST(SynthesiserTest, volume_scalesATrack) {
    FakeNotes full = OneNote(1, 0, kA4);
    FakeNotes half = OneNote(1, 0, kA4);
    half.sounds.tracks.resize(1);
    half.sounds.tracks[0].volume = 50;
    const std::vector<std::int16_t> a = RenderAll(full, Timing("4", 120));
    const std::vector<std::int16_t> b = RenderAll(half, Timing("4", 120));
    EXPECT_NEAR(RmsDb(b) - RmsDb(a), -6.02, 0.1);
}

}  // namespace
}  // namespace pictone::test

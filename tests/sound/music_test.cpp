// The music of a score: keys, column lengths and the MIDI file's timing.
#include "sound/music.h"

#include <gtest/gtest.h>

#include "sound/midifile.h"

namespace pictone {
namespace {

TEST(Music, stepsBecomeKeysOfTheMajorScale) {
    const std::vector<std::pair<int, int>> cases = {{0, 0},   {1, 2},   {2, 4},   {3, 5},
                                                    {4, 7},   {5, 9},   {6, 11},  {7, 12},
                                                    {35, 60}, {40, 69}, {74, 127}};
    for (const auto& [step, key] : cases) {
        EXPECT_EQ(KeyOfStep(step), key) << step;
    }
    EXPECT_DOUBLE_EQ(KeyFrequency(69), 440.0);
    EXPECT_NEAR(KeyFrequency(127), 12543.85, 0.01);
}

TEST(Music, noteLengthsThatCanBePlayed) {
    const std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> accepted = {
        {"1", 1, 1},   {"32", 1, 32},          {"999", 1, 999},
        {"8.", 3, 16}, {"4..", 7, 16},         {"3.", 1, 2},
        {"007", 1, 7}, {"1.......", 255, 128}, {"999.......", 85, 42624}};
    for (const auto& [text, numerator, denominator] : accepted) {
        ColumnLength length;
        ASSERT_TRUE(ParseNoteLength(text, length)) << text;
        EXPECT_EQ(length.numerator, numerator) << text;
        EXPECT_EQ(length.denominator, denominator) << text;
    }
    for (const std::string text : {"", "0", "00", "1000", "x", "8x", "%12", "$10", "0x10", " 8",
                                   "8 ", "-8", "+8", ".", ".8", "8.,", "8........", "1e2"}) {
        ColumnLength length;
        EXPECT_FALSE(ParseNoteLength(text, length)) << '"' << text << '"';
    }
}

TEST(Music, columnsStartAtTheirExactSampleRoundedDown) {
    // Tempo 125, 1/32: a column is 60 ms, 2646 samples.
    const MusicTiming timing{{1, 32}, 125};
    EXPECT_EQ(ColumnStartSample(timing, 1, 44100), 2646);
    EXPECT_EQ(ColumnStartSample(timing, 2'000'000, 44100), 5'292'000'000LL);
    // Tempo 13, 1/32: 25,442.3… samples a column; 13 columns are 330,750 samples exactly.
    const MusicTiming odd{{1, 32}, 13};
    EXPECT_EQ(ColumnStartSample(odd, 1, 44100), 25442);
    EXPECT_EQ(ColumnStartSample(odd, 12, 44100), 305307);
    EXPECT_EQ(ColumnStartSample(odd, 13, 44100), 330750);
}

TEST(Music, midiTimingMakesEveryColumnWholeTicks) {
    struct Case {
        MusicTiming music;
        int division;
        std::int64_t columnTicks;
        std::uint32_t tempo;
    };
    const std::vector<Case> cases = {
        {{{1, 32}, 125}, 480, 60, 480000},
        {{{3, 16}, 90}, 480, 360, 666667},
        {{{1, 7}, 120}, 3360, 1920, 500000},
        // Tempo 1 to 3: the file's quarter is a half or a quarter of the music's.
        {{{1, 4}, 1}, 480, 1920, 15000000},
        {{{1, 4}, 2}, 480, 960, 15000000},
        {{{1, 4}, 3}, 480, 960, 10000000},
        {{{85, 42624}, 999}, 10656, 85, 60060},
    };
    for (const Case& c : cases) {
        const MidiTiming timing = MidiTimingOf(c.music);
        EXPECT_EQ(timing.division, c.division);
        EXPECT_EQ(timing.columnTicks, c.columnTicks);
        EXPECT_EQ(timing.tempo, c.tempo);
        // The same music: µs a column from the file equal to 240 s / tempo × the length, but for
        // the tempo field's rounding to whole µs (at most 0.5 in 60,060).
        const double fileMicros =
            static_cast<double>(timing.columnTicks) * timing.tempo / timing.division;
        const double musicMicros = 240e6 / c.music.tempo *
                                   static_cast<double>(c.music.column.numerator) /
                                   static_cast<double>(c.music.column.denominator);
        EXPECT_NEAR(fileMicros, musicMicros, musicMicros * 1e-5);
    }
}

TEST(Music, tracksTakeChannelsInOrderSkippingPercussion) {
    const std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 15};
    for (int t = 0; t < 16; ++t) {
        EXPECT_EQ(MidiChannelOfTrack(t), expected[static_cast<std::size_t>(t)]) << t;
    }
}

}  // namespace
}  // namespace pictone

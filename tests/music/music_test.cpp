// The music of a score: keys and column lengths.
#include "music/music.h"
#include "music/scale.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pictone

// The music of a score: keys, scales, column lengths, instruments and tracks.
#include "music/music.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "music/instruments.h"
#include "music/scale.h"
#include "music/tracks.h"

namespace pictone {
namespace {

// Pins down the numbers between a picture's rows and columns and the sound: steps to MIDI keys,
// columns to samples, and text to lengths, scales, instruments and track choices. Tables walked in
// a loop hold many of the cases, with the input added to the failure message. ParseScale is
// checked through ScaleName, and ParseVoices also by reading back what VoicesText writes. Refused
// scales and voices must leave the caller's value as it was.
TEST(Music, stepsBecomeKeysOfTheMajorScale) {
    // Seven steps make an octave of 12 keys: step 40 is 5 octaves and 5 steps, 60 + 9 = 69. Step
    // 74 gives 120 + 7 = 127, the highest MIDI key.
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
    // Each dot adds half of what was added before, and the fraction is kept in lowest terms: "4.."
    // is 1/4 + 1/8 + 1/16 = 7/16. Seven dots on 999 give 255/127872, which reduces by 3 to
    // 85/42624.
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
    // Rounding comes after multiplying: 12 columns are 305,307.69 samples, while 12 * 25,442 would
    // give 305,304 and drift further as columns add up.
    EXPECT_EQ(ColumnStartSample(odd, 12, 44100), 305307);
    EXPECT_EQ(ColumnStartSample(odd, 13, 44100), 330750);
}

int ScaleIndex(std::string_view name) {
    for (std::size_t i = 0; i < Scales().size(); ++i) {
        if (Scales()[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TEST(Scale, cMajorIsTheScoresOwnPitch_andStep35IsTheTonicNearestMiddleC) {
    for (int step = 0; step < kPitchSteps; ++step) {
        const int degrees[] = {0, 2, 4, 5, 7, 9, 11};
        EXPECT_EQ(KeyOfStep(ScaleKey{}, step), 12 * (step / 7) + degrees[step % 7]) << step;
    }
    // C..F above middle C, F sharp below (a tie: the lower), G..B below.
    const int tonics[] = {60, 61, 62, 63, 64, 65, 54, 55, 56, 57, 58, 59};
    for (int tonic = 0; tonic < 12; ++tonic) {
        for (std::size_t scale = 0; scale < Scales().size(); ++scale) {
            EXPECT_EQ(KeyOfStep({static_cast<int>(scale), tonic}, 35), tonics[tonic]);
        }
    }
}

TEST(Scale, stepsClimbThroughTheScalesDegrees) {
    struct Case {
        const char* scale;
        int tonic;
        std::vector<int> keys;  // steps 33 to 41
    };
    // The third key is step 35, the tonic, and the octave returns after as many steps as the scale
    // has notes: A minor pentatonic goes from 57 to 69 in five, C blues from 60 to 72 in six.
    const std::vector<Case> cases = {
        {"major", 0, {57, 59, 60, 62, 64, 65, 67, 69, 71}},
        {"dorian", 2, {59, 60, 62, 64, 65, 67, 69, 71, 72}},
        {"minor", 9, {53, 55, 57, 59, 60, 62, 64, 65, 67}},
        {"harmonic-minor", 9, {53, 56, 57, 59, 60, 62, 64, 65, 68}},
        {"major-pentatonic", 0, {55, 57, 60, 62, 64, 67, 69, 72, 74}},
        {"minor-pentatonic", 9, {52, 55, 57, 60, 62, 64, 67, 69, 72}},
        {"blues", 0, {55, 58, 60, 63, 65, 66, 67, 70, 72}},
        {"chromatic", 6, {52, 53, 54, 55, 56, 57, 58, 59, 60}},
        {"lydian", 5, {62, 64, 65, 67, 69, 71, 72, 74, 76}},
        {"locrian", 11, {55, 57, 59, 60, 62, 64, 65, 67, 69}},
    };
    for (const Case& c : cases) {
        const ScaleKey scale{ScaleIndex(c.scale), c.tonic};
        std::vector<int> keys;
        for (int step = 33; step <= 41; ++step) {
            keys.push_back(KeyOfStep(scale, step));
        }
        EXPECT_EQ(keys, c.keys) << c.scale << " " << c.tonic;
    }
}

TEST(Scale, readsScaleNamesAndKeys) {
    // A missing key means C and a missing scale means major. Names come back in one spelling: case
    // is ignored, Ionian is major, and Cb, one below C, wraps round to B.
    const std::vector<std::tuple<std::string, std::string>> accepted = {
        {"major", "C-major"},
        {"Ionian", "C-major"},
        {"D-dorian", "D-dorian"},
        {"f#-minor", "F#-minor"},
        {"Bb-blues", "Bb-blues"},
        {"aeolian", "C-minor"},
        {"harmonic-minor", "C-harmonic-minor"},
        {"B-minor-pentatonic", "B-minor-pentatonic"},
        {"D", "D-major"},
        {"Cb", "B-major"},
        {"e#-chromatic", "F-chromatic"},
        {"A-LOCRIAN", "A-locrian"},
    };
    for (const auto& [text, name] : accepted) {
        ScaleKey scale;
        ASSERT_TRUE(ParseScale(text, scale)) << text;
        EXPECT_EQ(ScaleName(scale), name) << text;
    }
    for (const std::string text : {"", "H", "H-major", "D-", "-major", "D--major", "dorian-D",
                                   "C#b-major", "D dorian", "majo", "D-bluesy", "x"}) {
        // Starts from a value other than the default, so that a key stored before the rest of
        // "D-bluesy" was refused would show.
        ScaleKey scale{3, 4};
        EXPECT_FALSE(ParseScale(text, scale)) << '"' << text << '"';
        EXPECT_EQ(ScaleName(scale), "E-lydian") << "left as it was";
    }
}

TEST(Scale, fittingTopOffset_isTheNearestAtWhichEveryRowHasAKey) {
    const ScaleKey dDorian{ScaleIndex("dorian"), 2};
    // Nine rows at offset 0: the top row, step 74, would be key 129.
    EXPECT_FALSE(RowsFit(dDorian, 9, 0));
    EXPECT_TRUE(RowsFit(dDorian, 9, 1));
    EXPECT_EQ(FittingTopOffset(dDorian, 9, 66, 0), 1);
    EXPECT_TRUE(RowsFit(ScaleKey{}, 75, 0));
    // Pentatonic: 75 rows span 15 octaves, more than MIDI has.
    const ScaleKey pentatonic{ScaleIndex("major-pentatonic"), 0};
    EXPECT_EQ(FittingTopOffset(pentatonic, 75, 0, 0), -1);
    // One row: from the top down to the lowest offset that still fits, the nearest is chosen.
    EXPECT_EQ(FittingTopOffset(pentatonic, 1, 74, 0), 11);
    EXPECT_EQ(FittingTopOffset(pentatonic, 1, 74, 30), 30);
    // Step 63 is 28 above the tonic's step: 5 octaves of five and 3 more, 60 + 60 + 7 = 127. Step
    // 64 would be 129.
    EXPECT_EQ(KeyOfStep(pentatonic, 74 - 11), 127);
    EXPECT_GT(KeyOfStep(pentatonic, 74 - 10), 127);
}

TEST(Instruments, readByNumberOrName) {
    // Numbers run from 1 to 128, and 0 means not recognised. Case and the marks between words do
    // not matter; "piano", found in several names, gives the first. Pieces such as "v" or "or" are
    // refused, though names contain them.
    const std::vector<std::pair<std::string, int>> cases = {
        {"1", 1},
        {"128", 128},
        {"041", 41},
        {"Acoustic Grand Piano", 1},
        {"acoustic-grand-piano", 1},
        {"FLUTE", 74},
        {"piano", 1},
        {"violin", 41},
        {"bass", 33},
        {"guitar (nylon)", 25},
        {"lead-1-square", 81},
        {"gunshot", 128},
        {"0", 0},
        {"129", 0},
        {"", 0},
        {"-", 0},
        {"kazoo", 0},
        {"v", 0},
        {"or", 0},
        {"1000", 0},
        {"12a", 0},
    };
    for (const auto& [text, number] : cases) {
        EXPECT_EQ(ParseInstrument(text), number) << '"' << text << '"';
    }
    EXPECT_EQ(InstrumentName(74), "Flute");
    // Eight instruments to a family, counted from 0: 41 gives 40 / 8 = 5.
    EXPECT_EQ(InstrumentFamily(1), 0);
    EXPECT_EQ(InstrumentFamily(41), 5);
    EXPECT_EQ(InstrumentFamily(128), 15);
    EXPECT_EQ(FamilyName(InstrumentFamily(74)), "pipe");
}

TEST(Tracks, voicesReadPerTrackLetter) {
    std::array<TrackChoice, 16> tracks{};
    // Letters A to O are the first 15 tracks and Z is the 16th, which is why P is refused below.
    // Several letters may share the settings of one item.
    ASSERT_TRUE(ParseVoices("A:flute:v90:hold,bc:33,D:mute,z:organ", tracks));
    EXPECT_EQ(tracks[0], (TrackChoice{74, 90, false, true}));
    // 0 is no instrument chosen and -1 no volume chosen, so that volume 0 remains a real choice.
    EXPECT_EQ(tracks[1], (TrackChoice{33, -1, false, false}));
    EXPECT_EQ(tracks[2], (TrackChoice{33, -1, false, false}));
    EXPECT_EQ(tracks[3], (TrackChoice{0, -1, true, false}));
    EXPECT_EQ(tracks[15].program, 17);
    EXPECT_EQ(tracks[4], TrackChoice{});
    EXPECT_EQ(VoicesText(tracks), "A:74:v90:hold,B:33,C:33,D:mute,Z:17");
    std::array<TrackChoice, 16> again{};
    ASSERT_TRUE(ParseVoices(VoicesText(tracks), again));
    EXPECT_EQ(again, tracks);

    // Items apply from left to right on top of what is there: all tracks get volume 0, then C gets
    // 127.
    ASSERT_TRUE(ParseVoices("*:v0,C:v127", tracks));
    EXPECT_EQ(tracks[5].volume, 0);
    EXPECT_EQ(tracks[2].volume, 127);
    EXPECT_EQ(tracks[0].program, 74) << "a later item changes only what it sets";

    for (const std::string text :
         {"", "A", "A:", ":flute", "P:flute", "A:flute:piano", "A:v128", "A:v", "A:v-1",
          "A:v90:v80", "A:kazoo", "A:flute,", ",A:1", "A;flute", "A:0", "A:drums:flute",
          "A:flute:drums", "A:drums:drums"}) {
        // One bad item refuses the whole text. Track A has volume 0 here, so the v90 of
        // "A:v90:v80" would show if it were stored before the second volume was refused.
        std::array<TrackChoice, 16> unchanged = tracks;
        EXPECT_FALSE(ParseVoices(text, unchanged)) << '"' << text << '"';
        EXPECT_EQ(unchanged, tracks) << '"' << text << '"';
    }
}

// The drum kit takes the instrument's place: a later item's instrument replaces it and the
// other way round, and "steel drums" stays the instrument.
TEST(Tracks, drumsReadAsTheInstrumentsPlace) {
    std::array<TrackChoice, 16> tracks{};
    // A goes from flute to drums, which puts its program back to 0; C goes from drums to organ,
    // which clears the flag.
    ASSERT_TRUE(
        ParseVoices("AB:flute,A:drums:v80:hold,C:drums,C:organ,D:steel-drums,E:Drums", tracks));
    EXPECT_TRUE(tracks[0].drums);
    EXPECT_EQ(tracks[0].program, 0);
    EXPECT_EQ(tracks[0].volume, 80);
    EXPECT_FALSE(tracks[1].drums);
    EXPECT_FALSE(tracks[2].drums);
    EXPECT_EQ(tracks[2].program, 17);
    EXPECT_FALSE(tracks[3].drums);
    EXPECT_EQ(tracks[3].program, 115);
    EXPECT_TRUE(tracks[4].drums);
    EXPECT_EQ(VoicesText(tracks), "A:drums:v80:hold,B:74,C:17,D:115,E:drums");
    std::array<TrackChoice, 16> again{};
    ASSERT_TRUE(ParseVoices(VoicesText(tracks), again));
    EXPECT_EQ(again, tracks);
    MusicChoices choices;
    choices.tracks = tracks;
    EXPECT_TRUE(ArrangementOf(choices, 4).Track(0).drums);
}

TEST(Tracks, arrangementAndChannels) {
    MusicChoices choices;
    choices.scale = 5;
    choices.tonic = 9;
    choices.tracks[1] = {41, 64, false, true};
    const Arrangement arrangement = ArrangementOf(choices, 3);
    EXPECT_EQ(arrangement.scale.scale, 5);
    EXPECT_EQ(arrangement.scale.tonic, 9);
    ASSERT_EQ(arrangement.tracks.size(), 3u);
    // Choices count instruments from 1 with 0 for none, the arrangement from 0 with -1 for none: 0
    // becomes -1 and 41 becomes 40.
    EXPECT_EQ(arrangement.Track(0).program, -1);
    EXPECT_FALSE(arrangement.Track(0).volumeChosen);
    EXPECT_EQ(arrangement.Track(0).volume, 100);
    EXPECT_EQ(arrangement.Track(1).program, 40);
    EXPECT_EQ(arrangement.Track(1).volume, 64);
    EXPECT_TRUE(arrangement.Track(1).hold);
    EXPECT_EQ(arrangement.Track(7).program, -1) << "past the chosen tracks";
    // Channel 9, counted from 0, is left to percussion, so 16 tracks have 15 channels and the last
    // two share channel 15.
    const std::vector<int> channels = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 15};
    for (int t = 0; t < 16; ++t) {
        EXPECT_EQ(MidiChannelOfTrack(t), channels[static_cast<std::size_t>(t)]) << t;
    }
}

}  // namespace
}  // namespace pictone

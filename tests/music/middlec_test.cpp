// The top offset that puts a picture's rows around middle C: a table of pictures and scales, and
// the rows a piece's tracks are heard on.
#include "music/middlec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bmp_writer.h"
#include "engine/bitmaploader.h"
#include "engine_fixture.h"
#include "music/notation.h"

namespace pictone::test {

namespace {

ScaleKey Scale(const std::string& text) {
    ScaleKey scale;
    EXPECT_TRUE(ParseScale(text, scale)) << text;
    return scale;
}

// Rows top to bottom, both included.
RowSet Rows(int top, int bottom) {
    RowSet rows;
    for (int y = top; y <= bottom; ++y) {
        (y < 64 ? rows.low : rows.high) |= std::uint64_t{1} << (y % 64);
    }
    return rows;
}

TEST(MiddleCTopOffset, putsTheMiddleOfTheRowsNearestToMiddleCThatTheScaleAllows) {
    struct Case {
        const char* scale;
        int height;
        RowSet rows;  // empty: all of them
        int offset;
        const char* why;
    };
    const Case cases[] = {
        {"C-major", 9, {}, 35, "the heart: F3 (53) to G4 (67), exactly about 60"},
        {"C-chromatic", 9, {}, 35, "G#3 (56) to E4 (64)"},
        {"C-major-pentatonic", 9, {}, 35, "D3 (50) to A4 (69): 59.5, C cannot be the middle"},
        {"A-minor", 9, {}, 33, "the tonic A3 is step 35: F3 (53) to G4 (67)"},
        {"G-major", 9, {}, 32, "the tonic G3 is step 35: F#3 (54) to G4 (67), 60.5"},
        {"C-major", 1, {}, 39, "one row: step 35 is middle C itself"},
        {"C-major", 20, Rows(2, 12), 32, "rows 2 and 12 played: E3 (52) to A4 (69), 60.5"},
        {"C-major", 20, Rows(12, 12), 27, "row 12 alone is played: it becomes middle C"},
        {"C-major",
         60,
         {},
         8,
         "10 lies nearer, A-1 (9) to D8 (110), but sheet music has no octave -1: C0 (12) to F8"},
        {"C-major", 75, {}, 0, "no room for an offset"},
        {"C-major-pentatonic",
         53,
         {},
         12,
         "13 lies nearer, but puts the bottom row below key 0; no offset suits sheet music, 12 is "
         "the nearest with MIDI keys"},
        {"C-major-pentatonic", 60, {}, 9, "no offset fits 60 pentatonic rows: the nearest stands"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MiddleCTopOffset(Scale(c.scale), c.height, kMaxRows - c.height, c.rows), c.offset)
            << c.scale << ", " << c.height << " rows: " << c.why;
    }
    // What the checks of the outputs say of the offsets found for the tall pictures.
    EXPECT_FALSE(RowsWritable(Scale("C-major"), 60, 9));
    EXPECT_TRUE(RowsWritable(Scale("C-major"), 60, 8));
    EXPECT_FALSE(RowsFit(Scale("C-major-pentatonic"), 53, 13));
    EXPECT_TRUE(RowsFit(Scale("C-major-pentatonic"), 53, 12));
    EXPECT_EQ(WritableTopOffset(Scale("C-major-pentatonic"), 53, 22, 12), -1);
}

class MiddleCPieceTest : public EngineTest {
  protected:
    // 20 rows on white: a yellow pixel on row 2 and a blue one on row 12. Yellow is the brighter,
    // track A; with transparency white is silent.
    void TwoPixels() {
        std::vector<Colour> pixels(3 * 20, kWhite);
        pixels[2 * 3 + 0] = kYellow;
        pixels[12 * 3 + 2] = kBlue;
        state.Picture->Assign(3, 20, pixels);
        state.MaxTopOffset = kMaxRows - 20;
        ASSERT_TRUE(CountColours(engine));
    }
    int Offset() const {
        const Piece piece(*state.Picture, PaletteOf(state), SettingsOf(state));
        return MiddleCTopOffset(piece);
    }
    static constexpr Colour kYellow = 0x00FFFF;
};

TEST_F(MiddleCPieceTest, theRowsHeardDecide_silentColoursAndMutedTracksAside) {
    TwoPixels();
    // White plays every row: the 20 rows lie about middle C.
    EXPECT_EQ(Offset(), 30);
    state.UseTransparentColour = true;
    state.TransparentIndex = 0;
    EXPECT_EQ(Offset(), 32);
    state.Music.tracks[0].mute = true;  // yellow: only row 12 is heard
    EXPECT_EQ(Offset(), 27);
    state.Music.tracks[1].mute = true;  // nothing is heard: all rows count again
    EXPECT_EQ(Offset(), 30);
    // The piece's own scale and key: in A minor the tonic A3 is step 35.
    state.Music = MusicChoices{};
    state.Music.scale = Scale("A-minor").scale;
    state.Music.tonic = Scale("A-minor").tonic;
    EXPECT_EQ(Offset(), 30);  // E3 (52) to A4 (69)
}

}  // namespace
}  // namespace pictone::test

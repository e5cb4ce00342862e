// The piece: tracks ordered once without touching the conversion state, rows placed by the top
// offset, and the rows each track plays.
#include "engine/piece.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/bitmaploader.h"
#include "engine/palettecounts.h"
#include "engine_fixture.h"

namespace pictone::test {

namespace {

// Red sits in the lowest byte, so the value 0x0000FF is written as FF0000 in a track's name.
constexpr Colour kWhite = 0xFFFFFF;
constexpr Colour kRed = 0x0000FF;
constexpr Colour kGrey = 0x808080;
constexpr Colour kBlack = 0x000000;

class PieceTest : public EngineTest {
  protected:
    // Rows of text, one letter a pixel: W white, R red, G grey, K black.
    void Picture(const std::vector<std::string>& rows) {
        const int height = static_cast<int>(rows.size());
        const int width = static_cast<int>(rows[0].size());
        std::vector<Colour> pixels;
        for (const std::string& row : rows) {
            for (const char c : row) {
                pixels.push_back(c == 'W' ? kWhite : c == 'R' ? kRed : c == 'G' ? kGrey : kBlack);
            }
        }
        // The picture is filled without a file, so the steps of a load are done by hand: the
        // offset range is set from the height, then CountColours builds the palette from the
        // pixels. Tests must call this before they take PaletteOf(state).
        state.Picture->Assign(width, height, pixels);
        state.MaxTopOffset = kMaxRows - height;
        ASSERT_TRUE(CountColours(engine));
    }
};

TEST_F(PieceTest, tracksAreBrightestFirstWithoutTheSilentColour_andTheStateIsLeftAlone) {
    // Scanned column by column, the palette is white, black, red, grey, so index 0 silences white.
    Picture({"WRGK", "KGRW"});
    Settings settings = SettingsOf(state);
    settings.useTransparentColour = true;
    settings.transparentIndex = 0;  // white, the first colour met
    // The piece orders its tracks in its own storage. If it wrote them to the state, this count
    // would become 3.
    state.NoteColourCount = 0;
    const Piece piece(*state.Picture, PaletteOf(state), settings);
    ASSERT_EQ(piece.Tracks(), 3);
    EXPECT_EQ(piece.TrackColour(0), kGrey);  // 384
    EXPECT_EQ(piece.TrackColour(1), kRed);   // 255
    EXPECT_EQ(piece.TrackColour(2), kBlack);
    EXPECT_EQ(piece.TrackName(1), "B(FF0000)");
    EXPECT_EQ(state.NoteColourCount, 0);
    EXPECT_FALSE(state.UseTransparentColour);
}

TEST_F(PieceTest, aRowsStepIsCountedDownFromTheTopStepByTheOffset) {
    Picture({"R", "R", "R"});
    Settings settings = SettingsOf(state);
    settings.topOffset = 20;
    const Piece piece(*state.Picture, PaletteOf(state), settings);
    EXPECT_EQ(piece.MaxTopOffset(), 72);
    // The top step is 74, and both the offset and the row are taken from it: 74 - 20 - 0 = 54 for
    // the first row, 74 - 20 - 2 = 52 for the third.
    EXPECT_EQ(piece.StepOfRow(0), 54);
    EXPECT_EQ(piece.StepOfRow(2), 52);
    EXPECT_EQ(Piece::StepOfRow(0, 0), 74);
    EXPECT_EQ(Piece::StepOfRow(72, 2), 0);
}

TEST_F(PieceTest, playedRowsCollectEveryRowOfEachTrackAcrossRepeatsAndBlocks) {
    // Wider than a block of the walk, with long runs of repeated columns.
    std::vector<std::string> rows(4, std::string(40000, 'W'));
    // Red appears only in the very first and the very last column, so losing either end of the
    // walk would lose one of its two bits.
    rows[0][0] = 'R';
    rows[3][39999] = 'R';
    for (int x = 100; x < 30000; ++x) {
        rows[2][static_cast<std::size_t>(x)] = 'K';
    }
    Picture(rows);
    const Piece piece(*state.Picture, PaletteOf(state), SettingsOf(state));
    ASSERT_EQ(piece.Tracks(), 3);  // white, red, black
    const std::vector<RowSet> played = piece.PlayedRows();
    // Bit y stands for row y, counted from the top. White is in all four rows, red in rows 0 and
    // 3, black in row 2 alone.
    EXPECT_EQ(played[0], (RowSet{0b1111, 0}));
    EXPECT_EQ(played[1], (RowSet{0b1001, 0}));
    EXPECT_EQ(played[2], (RowSet{0b0100, 0}));
}

TEST_F(PieceTest, theLegendsLettersAreThePiecesTracks) {
    Picture({"WRGK", "KGRW"});  // palette: white, black, red, grey
    for (const int silent : {-1, 0, 1, 2, 3}) {
        Settings settings = SettingsOf(state);
        // With -1 no colour is silent and all four get a track; the other values each silence one
        // palette entry and leave three tracks.
        settings.useTransparentColour = silent >= 0;
        settings.transparentIndex = silent;
        const Piece piece(*state.Picture, PaletteOf(state), settings);
        const auto letters = PaletteTrackLetters(state.Palette, state.PaletteCount, silent);
        for (int i = 0; i < state.PaletteCount; ++i) {
            const Colour colour = state.Palette[static_cast<std::size_t>(i)];
            // Zero means no letter, which is what the silent colour must get, since no track has
            // its colour. Palette and track order differ, so the match is by colour: with white
            // silent, grey is track 0, red 1 and black 2.
            char expected = 0;
            for (int t = 0; t < piece.Tracks(); ++t) {
                if (piece.TrackColour(t) == colour) {
                    expected = piece.TrackLetter(t);
                }
            }
            EXPECT_EQ(letters[static_cast<std::size_t>(i)], expected) << silent << " " << i;
        }
        EXPECT_EQ(piece.Tracks(), silent >= 0 ? 3 : 4);
    }
}

}  // namespace

}  // namespace pictone::test

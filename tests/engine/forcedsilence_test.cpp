#include "engine/forcedsilence.h"

#include "bmp_writer.h"
#include "engine/bitmaploader.h"
#include "engine_fixture.h"

namespace pictone {
namespace {

class ForcedSilenceTest : public test::EngineTest {
  protected:
    // 17 columns over 2 rows: the top row holds the colours i × 0F0F0F in turn; below, colour 0
    // under the first three columns and colour 16 under the rest. Palette order (column by
    // column): colours 0, 1, 2, 3, 16, 4, …, 15; colour 0 has 4 pixels, colour 16 has 15.
    void LoadSeventeen() {
        std::vector<Colour> pixels;
        for (int i = 0; i < 17; ++i) {
            pixels.push_back(static_cast<Colour>(i * 0x0F0F0F));
        }
        for (int i = 0; i < 17; ++i) {
            pixels.push_back(static_cast<Colour>(i < 3 ? 0 : 16 * 0x0F0F0F));
        }
        ASSERT_TRUE(LoadBitmap(engine, dir.Write("17.bmp", test::MakeBmp24(17, 2, pixels))));
    }
};

TEST_F(ForcedSilenceTest, namesTheEntryTheNoteColoursLeaveOut) {
    LoadSeventeen();
    const struct {
        std::int32_t transparentIndex;
        std::int32_t index;
        Colour colour;
        std::int64_t pixels;
    } cases[] = {
        {0, 0, 0x000000, 4},         // the default: the first colour of the scan
        {4, 4, 16 * 0x0F0F0F, 15},   // a colour chosen by -c or in the wizard
        {-1, 16, 15 * 0x0F0F0F, 1},  // none named: the tracks have no room for the last
        {17, 16, 15 * 0x0F0F0F, 1},
    };
    for (const auto& c : cases) {
        state.TransparentIndex = c.transparentIndex;
        const ForcedSilence silence = ForcedSilenceOf(state);
        EXPECT_EQ(silence.index, c.index) << c.transparentIndex;
        EXPECT_EQ(silence.colour, c.colour) << c.transparentIndex;
        EXPECT_EQ(silence.pixels, c.pixels) << c.transparentIndex;
        EXPECT_EQ(silence.total, 34);
        // The colour named is the one the tracks leave out.
        OrderNoteColours(state);
        ASSERT_EQ(state.NoteColourCount, 16);
        for (int i = 0; i < 16; ++i) {
            EXPECT_NE(state.NoteColours[static_cast<std::size_t>(i)], c.colour);
        }
    }
}

TEST_F(ForcedSilenceTest, sixteenColoursLeaveNoneOut_andSayNothing) {
    std::vector<Colour> pixels;
    for (int i = 0; i < 16; ++i) {
        pixels.push_back(static_cast<Colour>(i * 0x0F0F0F));
    }
    ASSERT_TRUE(LoadBitmap(engine, dir.Write("16.bmp", test::MakeBmp24(16, 1, pixels))));
    settings.Verbose = true;
    EXPECT_EQ(ForcedSilenceOf(state).index, -1);
    ReportForcedSilence(engine);
    EXPECT_TRUE(output.shown.empty());
}

TEST_F(ForcedSilenceTest, theWarningNamesColourPixelsAndTheWayOut_withVerboseOrAtATerminal) {
    LoadSeventeen();
    const std::string warning =
        "Warning: The picture has 17 colors, one more than the 16 tracks: the color 000000 stays "
        "silent (4 of 34 pixels). To silence another color instead, name it with -c X,Y (the "
        "color of the pixel in column X, row Y) or -c RRGGBB.";
    const struct {
        bool verbose, terminal, shown;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}};
    for (const auto& c : cases) {
        settings.Verbose = c.verbose;
        settings.TerminalWarnings = c.terminal;
        output.shown.clear();
        ReportForcedSilence(engine);
        EXPECT_EQ(output.Texts(),
                  c.shown ? std::vector<std::string>{warning} : std::vector<std::string>{})
            << c.verbose << c.terminal;
    }
}

TEST(ColourHexText, writesRedGreenBlueAsUpperCaseHex) {
    EXPECT_EQ(ColourHexText(0x000000), "000000");
    EXPECT_EQ(ColourHexText(0x281EDC), "DC1E28");  // red DC, green 1E, blue 28
    EXPECT_EQ(ColourHexText(0xFFFFFF), "FFFFFF");
}

}  // namespace
}  // namespace pictone

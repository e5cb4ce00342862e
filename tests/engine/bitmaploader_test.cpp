/*
 * Runs bitmap loading, palette ordering and colour lookup against files written into a temporary
 * directory, then reads the results from the shared conversion state. Each fixture test starts
 * with a fresh state and an empty message list. A load fills the palette column by column and
 * derives the offset range as 75 minus the height; ordering and lookup then work from that
 * palette, or from one the test sets by hand. Message checks compare the whole recorded list, so
 * an extra message fails a test just as a missing one does.
 */
#include "engine/bitmaploader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "bmp_writer.h"
#include "engine_fixture.h"
#include "gif_writer.h"

namespace pictone {
namespace {

using test::kBlack;
using test::kBlue;
using test::kGreen;
using test::kRed;
using test::kWhite;

class LoadBitmapTest : public test::EngineTest {
  protected:
    // Writes a BMP of the given rows (top row first) and answers its path.
    std::string WriteBmp(const std::string& name, const std::vector<std::string>& rows,
                         const std::string& keys, const std::vector<Colour>& colours) {
        // The first row sets the width, so rows must not be empty and all rows need the same
        // length. Each letter stands for the colour at the same position in colours as the letter
        // has in keys.
        const int width = static_cast<int>(rows.front().size());
        const int height = static_cast<int>(rows.size());
        return dir.Write(name,
                         test::MakeBmp24(width, height, test::PixelsFromRows(rows, keys, colours)));
    }
    // A width × height picture of one colour.
    std::string WriteFilled(const std::string& name, int width, int height, Colour colour) {
        return dir.Write(name,
                         test::MakeBmp24(width, height,
                                         std::vector<Colour>(static_cast<std::size_t>(width) *
                                                                 static_cast<std::size_t>(height),
                                                             colour)));
    }
    // A picture of `count` distinct colours, one per column.
    std::string WriteColours(const std::string& name, int count) {
        std::vector<Colour> pixels;
        for (int i = 0; i < count; ++i) {
            // The three bytes grow by 10, 11 and 12 per step. At i = 17 they are 170, 187 and 204,
            // so no byte carries into the next and the colours stay distinct. Column 0 is black.
            pixels.push_back(static_cast<Colour>(i * 0x0A0B0C));
        }
        return dir.Write(name, test::MakeBmp24(count, 1, pixels));
    }
};

TEST_F(LoadBitmapTest, collectsThePaletteColumnByColumnAndSetsTheDerivedFields) {
    // Blue over red on the left, green over white on the right.
    const std::string path =
        WriteBmp("pic.bmp", {"BG", "RW"}, "BGRW", {kBlue, kGreen, kRed, kWhite});
    // The scan goes down the left column first: blue, red, then green, white. A row-by-row scan
    // would give blue, green, red, white, so this picture tells the two orders apart.
    ASSERT_TRUE(LoadBitmap(engine, path));
    EXPECT_TRUE(output.shown.empty());
    ASSERT_EQ(state.PaletteCount, 4);
    EXPECT_EQ(state.Palette[0], kBlue);
    EXPECT_EQ(state.Palette[1], kRed);
    EXPECT_EQ(state.Palette[2], kGreen);
    EXPECT_EQ(state.Palette[3], kWhite);
    EXPECT_EQ(state.BitmapPath, path);
    EXPECT_EQ(state.OutputPath, dir.File("pic.mus"));
    // 75 rows less the picture's 2 leave 73 steps to move it down.
    EXPECT_EQ(state.MaxTopOffset, 73);
    EXPECT_TRUE(HasOffsetRange(state));
    EXPECT_FALSE(NeedsTransparentColour(state));
    EXPECT_FALSE(state.UseTransparentColour);
}

TEST_F(LoadBitmapTest, outputOptionOverridesTheDefaultPath) {
    const std::string named = "elsewhere/out";
    // The option is passed as a pointer, and its text is taken as it stands: no .mus is appended.
    ASSERT_TRUE(LoadBitmap(engine, WriteFilled("a.bmp", 2, 2, kRed), &named));
    EXPECT_EQ(state.OutputPath, "elsewhere/out");
}

TEST(DefaultOutputPath, replacesOrAppendsTheExtension) {
    // Only the last dot of the file name starts an extension, so pic.tar.bmp keeps its .tar. A dot
    // before a slash or backslash belongs to a directory and stays, and a name that is nothing but
    // an extension is replaced whole.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"pic.bmp", "pic.mus"},
        {"dir/pic.BMP", "dir/pic.mus"},
        {"pic", "pic.mus"},
        {"a.b/pic", "a.b/pic.mus"},
        {"a.b\\pic", "a.b\\pic.mus"},
        {"c:pic", "c:pic.mus"},
        {"pic.tar.bmp", "pic.tar.mus"},
        {".bmp", ".mus"},
        {"dir/", "dir/.mus"},
        {"", ".mus"},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(DefaultOutputPath(path), expected) << path;
    }
}

TEST_F(LoadBitmapTest, heightLimitIs75Rows) {
    ASSERT_TRUE(LoadBitmap(engine, WriteFilled("75.bmp", 3, 75, kRed)));
    EXPECT_EQ(state.MaxTopOffset, 0);
    EXPECT_FALSE(HasOffsetRange(state));
    // With 75 rows the range is 75 - 75 = 0, so even an offset of 1 is refused: it becomes zero
    // and gives one message.
    SetTopOffset(engine, 1);
    EXPECT_EQ(state.TopOffset, 0);
    EXPECT_EQ(output.Texts(),
              std::vector<std::string>{"Error: Offset value is out of range. Treat as zero."});

    output.shown.clear();
    EXPECT_FALSE(LoadBitmap(engine, WriteFilled("76.bmp", 3, 76, kRed)));
    EXPECT_EQ(output.Texts(), std::vector<std::string>{"Error: Image is too high."});
    EXPECT_TRUE(state.BitmapPath.empty());
    EXPECT_EQ(state.MaxTopOffset, 0);
}

// A picture over the limit is still decoded: a corrupt one is told apart from a sound one.
TEST_F(LoadBitmapTest, aTallPictureIsTooHighOnlyWhenItsDataIsSound) {
    // An RLE8 picture of 1 × 76 in two colours; lastIndex colours its top row.
    auto tallRle8 = [](char lastIndex) {
        std::string data;
        for (int y = 0; y < 76; ++y) {
            // Each row is a run of one pixel, its palette index, and the two zero bytes that end
            // an RLE8 line. BMP rows are stored bottom up, so y = 75, written last, is the top
            // row.
            data += {'\1', y == 75 ? lastIndex : '\1', '\0', '\0'};
        }
        auto le32 = [](std::uint32_t v) {
            return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                               static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
        };
        // File header, info header and two palette entries of 4 bytes put the pixel data at byte
        // 62.
        const std::uint32_t offset = 14 + 40 + 8;
        // The value 0x00080001 packs two 16-bit fields, 1 plane and 8 bits per pixel, and the
        // le32(1) after it selects RLE8. The palette literal needs its explicit length of 8, since
        // it would otherwise end at its first zero byte.
        return "BM" + le32(offset + static_cast<std::uint32_t>(data.size())) + le32(0) +
               le32(offset) + le32(40) + le32(1) + le32(76) + le32(0x00080001u) + le32(1) +
               le32(static_cast<std::uint32_t>(data.size())) + le32(2835) + le32(2835) + le32(2) +
               le32(0) + std::string("\0\0\0\0\xff\xff\xff\0", 8) + data;
    };
    EXPECT_FALSE(LoadBitmap(engine, dir.Write("sound.bmp", tallRle8('\0'))));
    // Index 7 lies outside the two-colour palette and stands in the last row stored, so the
    // decoder meets it only after 75 good rows. Stopping at the height limit would report this
    // file as too high as well.
    EXPECT_FALSE(LoadBitmap(engine, dir.Write("corrupt.bmp", tallRle8('\7'))));
    EXPECT_EQ(output.Texts(), (std::vector<std::string>{"Error: Image is too high.",
                                                        "Error: Wrong image format."}));
}

TEST_F(LoadBitmapTest, onePixelPictureLeaves74StepsOfOffset) {
    ASSERT_TRUE(LoadBitmap(engine, WriteFilled("1.bmp", 1, 1, kGreen)));
    EXPECT_EQ(state.PaletteCount, 1);
    EXPECT_EQ(state.Palette[0], kGreen);
    EXPECT_EQ(state.MaxTopOffset, 74);
}

TEST_F(LoadBitmapTest, seventeenColoursForceTransparencyAndEighteenAreRefused) {
    ASSERT_TRUE(LoadBitmap(engine, WriteColours("17.bmp", 17)));
    EXPECT_EQ(state.PaletteCount, 17);
    EXPECT_TRUE(NeedsTransparentColour(state));
    EXPECT_TRUE(state.UseTransparentColour);
    EXPECT_EQ(state.TransparentIndex, 0);  // the top-left colour by default

    // The first load switched transparency on. Clearing it here lets the checks below show that a
    // refused picture of 18 colours does not switch it on again.
    state.UseTransparentColour = false;
    state.TopOffset = 0;
    EXPECT_FALSE(LoadBitmap(engine, WriteColours("18.bmp", 18)));
    EXPECT_EQ(output.Texts(), std::vector<std::string>{"Error: Too many colors."});
    // The refusal comes after counting, so the palette of the refused picture stays in the state
    // while its path is cleared.
    EXPECT_EQ(state.PaletteCount, 18);
    EXPECT_EQ(state.Palette[16], static_cast<Colour>(16 * 0x0A0B0C));
    EXPECT_FALSE(NeedsTransparentColour(state));
    EXPECT_FALSE(state.UseTransparentColour);
    EXPECT_TRUE(state.BitmapPath.empty());
    EXPECT_EQ(state.MaxTopOffset, 74);
    EXPECT_EQ(state.OutputPath, dir.File("17.mus"));  // unchanged by the failed load
}

TEST_F(LoadBitmapTest, keepsTheTopOffsetOnlyWithinTheNewRange) {
    // 70 rows allow offsets up to 5. An offset of 10 is reset to 0, not cut down to 5, and no
    // message is given. The 40 rows of the next picture allow 35, so 3 survives.
    state.TopOffset = 10;
    ASSERT_TRUE(LoadBitmap(engine, WriteFilled("70.bmp", 2, 70, kRed)));
    EXPECT_EQ(state.TopOffset, 0);
    state.TopOffset = 3;
    ASSERT_TRUE(LoadBitmap(engine, WriteFilled("40.bmp", 2, 40, kRed)));
    EXPECT_EQ(state.TopOffset, 3);
    EXPECT_TRUE(output.shown.empty());
}

TEST_F(LoadBitmapTest, samePathIsNotReadAgain) {
    const std::string path = WriteFilled("a.bmp", 2, 2, kRed);
    ASSERT_TRUE(LoadBitmap(engine, path));
    // A real load would derive a.mus again and replace this name, so its survival shows that the
    // second call returned early.
    state.OutputPath = "chosen.mus";
    state.TopOffset = 5;
    WriteFilled("a.bmp", 2, 80, kBlue);  // now too high, and another colour
    EXPECT_TRUE(LoadBitmap(engine, path));
    EXPECT_EQ(state.Palette[0], kRed);
    EXPECT_EQ(state.OutputPath, "chosen.mus");
    EXPECT_EQ(state.TopOffset, 5);
    // Even the file's existence is not checked when the path equals the loaded one.
    std::filesystem::remove(path);
    EXPECT_TRUE(LoadBitmap(engine, path));
    EXPECT_TRUE(output.shown.empty());
}

TEST_F(LoadBitmapTest, emptyPathMatchesNoBitmapButForgetsALoadedOne) {
    // A fresh state has an empty BitmapPath, so the empty path counts as already loaded and the
    // call succeeds. Once a bitmap is loaded the paths differ, and the same call fails as a
    // missing file and resets the offset range from 73 to 0.
    EXPECT_TRUE(LoadBitmap(engine, ""));
    EXPECT_TRUE(output.shown.empty());

    ASSERT_TRUE(LoadBitmap(engine, WriteFilled("a.bmp", 2, 2, kRed)));
    EXPECT_FALSE(LoadBitmap(engine, ""));
    EXPECT_EQ(output.Texts(), std::vector<std::string>{"Error: File not found."});
    EXPECT_TRUE(state.BitmapPath.empty());
    EXPECT_EQ(state.MaxTopOffset, 0);
}

TEST_F(LoadBitmapTest, reportsMissingFilesDirectoriesAndUnreadableFormats) {
    // A directory counts as not found, while an empty file is found and fails only on its format.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {dir.File("missing.bmp"), "Error: File not found."},
        {dir.path().string(), "Error: File not found."},
        {dir.Write("text.bmp", "not a picture at all"), "Error: Wrong image format."},
        {dir.Write("empty.bmp", ""), "Error: Wrong image format."},
    };
    for (const auto& [path, message] : cases) {
        output.shown.clear();
        // A failed load must leave the offset alone, even though no picture is loaded.
        state.TopOffset = 2;
        EXPECT_FALSE(LoadBitmap(engine, path)) << path;
        EXPECT_EQ(output.Texts(), std::vector<std::string>{message}) << path;
        EXPECT_TRUE(state.BitmapPath.empty());
        EXPECT_EQ(state.TopOffset, 2);
    }
}

TEST_F(LoadBitmapTest, orderNoteColoursSortsByBrightnessKeepingTiesInPaletteOrder) {
    state.PaletteCount = 5;
    // Brightness is the sum of the three colour bytes. Red, green and blue tie at 255, so only a
    // stable sort keeps them in this order between white and black.
    state.Palette = {kRed, kBlack, kGreen, kWhite, kBlue};
    OrderNoteColours(state);
    ASSERT_EQ(state.NoteColourCount, 5);
    const std::vector<Colour> expected = {kWhite, kRed, kGreen, kBlue, kBlack};
    EXPECT_EQ(std::vector<Colour>(state.NoteColours.begin(), state.NoteColours.begin() + 5),
              expected);
    EXPECT_EQ(ColourBrightness(kWhite), 765);
    EXPECT_EQ(ColourBrightness(0xFF000000u | kRed), 255);  // the top byte does not count
}

TEST_F(LoadBitmapTest, orderNoteColoursLeavesOutTheTransparentEntry) {
    state.PaletteCount = 4;
    state.Palette = {kRed, kBlack, kGreen, kWhite};
    state.UseTransparentColour = true;
    state.TransparentIndex = 2;
    OrderNoteColours(state);
    ASSERT_EQ(state.NoteColourCount, 3);
    EXPECT_EQ(std::vector<Colour>(state.NoteColours.begin(), state.NoteColours.begin() + 3),
              (std::vector<Colour>{kWhite, kRed, kBlack}));

    // An index that names no entry skips nothing: the last colour is the one left out.
    state.TransparentIndex = -1;
    // The count is still one less than the palette, 3 of 4. The cut is made in palette order
    // before sorting, so white, the last entry, drops out although it is the brightest.
    OrderNoteColours(state);
    EXPECT_EQ(std::vector<Colour>(state.NoteColours.begin(), state.NoteColours.begin() + 3),
              (std::vector<Colour>{kRed, kGreen, kBlack}));

    // Transparency is still on, so one is taken from an empty palette and the count becomes -1.
    // Code that uses the count has to cope with a negative value.
    state.PaletteCount = 0;
    OrderNoteColours(state);
    EXPECT_EQ(state.NoteColourCount, -1);
}

TEST_F(LoadBitmapTest, orderNoteColoursNeverWritesMoreThanSixteen) {
    state.PaletteCount = 17;
    for (int i = 0; i < 17; ++i) {
        state.Palette[static_cast<std::size_t>(i)] = static_cast<Colour>(i);
    }
    state.UseTransparentColour = false;
    OrderNoteColours(state);
    EXPECT_EQ(state.NoteColourCount, 16);
    // Colour 16 is the brightest but lies past the first sixteen palette entries, so 15 leads.
    EXPECT_EQ(state.NoteColours[0], 15u);
}

TEST_F(LoadBitmapTest, colourSpecResolvesHexColoursAndPixelPositions) {
    // 16 columns, 10 rows: white everywhere, red at (12,7), blue at (10,2), black at (0,0) and
    // pure "0000FF"-blue is not present.
    std::vector<std::string> rows(10, std::string(16, 'W'));
    rows[0][0] = 'K';
    rows[7][12] = 'R';
    rows[2][10] = 'B';
    ASSERT_TRUE(LoadBitmap(engine, WriteBmp("c.bmp", rows, "WKRB", {kWhite, kBlack, kRed, kBlue})));
    // Palette order: black (0,0), white, blue (column 10), red (column 12).
    ASSERT_EQ(state.PaletteCount, 4);

    struct Case {
        std::string text;
        bool found;
        std::int32_t index;
    };
    // Hex text reads as RRGGBB: FF means 0000FF, blue, and digits above the lowest six are
    // dropped, so 1FF0000 is red. In a point, $ marks a hexadecimal number, so $A,2 is column 10,
    // row 2. A well-formed text that matches nothing gives -1.
    const std::vector<Case> cases = {
        {"FF0000", true, 3}, {"ff0000", true, 3}, {"1FF0000", true, 3},
        {"FF", true, 2},     {"0000FF", true, 2}, {"FFFFFF", true, 1},
        {"0", true, 0},      {"0,0", true, 0},    {"12,7", true, 3},
        {"$A,2", true, 2},   {" 1, 1", true, 1},  {"123456", false, -1},
        {"16,0", false, -1}, {"0,10", false, -1}, {"2147483647,0", false, -1},
    };
    for (const Case& c : cases) {
        // No entry has index 9 in a palette of four, so it shows whether the call wrote the index
        // or left it alone.
        state.TransparentIndex = 9;
        EXPECT_EQ(ParseColourSpec(engine, c.text), c.found) << c.text;
        EXPECT_EQ(state.TransparentIndex, c.index) << c.text;
    }
    // Refused before any look-up: the index stays as it was. None of these is a bare
    // hexadecimal number or a text with a comma that names a point.
    for (const std::string text : {"80000000", "#FF0000", "$FF0000", "0xFF0000", " FF0000", "",
                                   "-1,0", "0,-1", "3,4,5", ",5", "5,", "a,b"}) {
        state.TransparentIndex = 9;
        EXPECT_FALSE(ParseColourSpec(engine, text)) << text;
        EXPECT_EQ(state.TransparentIndex, 9) << text;
    }
    EXPECT_TRUE(output.shown.empty());
}

// An animation whose 18th colour shows only in its last frame gets the same refusal as any
// picture, with the colours in the order the frames show them.
TEST_F(LoadBitmapTest, aGifsEighteenthColourInItsLastFrameIsRefused) {
    test::GifFields gif;
    gif.width = 17;
    for (int i = 0; i < 18; ++i) {
        gif.globalTable.push_back(static_cast<Colour>((i + 1) * 0x0A0B0C));
    }
    gif.frames.assign(2, test::GifFrameFields{});
    for (test::GifFrameFields& frame : gif.frames) {
        frame.width = 17;
        for (int i = 0; i < 17; ++i) {
            // The first frame shows table entries 16 down to 0 from left to right, so the palette
            // must come out in reverse table order.
            frame.indexes.push_back(static_cast<std::uint8_t>(16 - i));
        }
    }
    // Only the second frame's last pixel uses entry 17, so a loader that read just the first frame
    // would count 17 colours and accept the file.
    gif.frames[1].indexes.back() = 17;
    EXPECT_FALSE(LoadBitmap(engine, dir.Write("late.gif", test::MakeGif(gif))));
    EXPECT_EQ(output.Texts(), std::vector<std::string>{"Error: Too many colors."});
    ASSERT_EQ(state.PaletteCount, 18);
    EXPECT_EQ(state.Palette[0], gif.globalTable[16]);
    EXPECT_EQ(state.Palette[16], gif.globalTable[0]);
    EXPECT_TRUE(state.BitmapPath.empty());
}

}  // namespace
}  // namespace pictone

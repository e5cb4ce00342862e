// The decoder on the BMP Suite corpus: every file loads or is refused as its description says,
// with the described colour count, and decodes to the same pixels as its reference file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "picture/bitmap.h"
#include "picture_helpers.h"

namespace pictone::test {
namespace {

// One row of the tables below. A row that leaves out the last two values expects 127 × 64; the few
// files of another size, such as g/pal8w124 at 124 × 61, add theirs at the end.
struct Loads {
    const char* file;
    // Distinct colours among the decoded pixels, not the number of palette entries stored in the
    // file.
    std::size_t colours;
    const char* sameAs;  // reference file with the same pixels, or nullptr
    int width = 127;
    int height = 64;
};

// GoogleTest refuses names with characters such as '/' or '-', so each becomes an underscore:
// "g/pal8-0" turns into g_pal8_0. Names must also be unique within one instantiation, so two files
// that differ only in such characters cannot share a table.
std::string TestName(const char* file) {
    std::string name = file;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
    return name;
}

// Uses EXPECT because ASSERT can only return from a void function. After a failed load the test
// therefore goes on with the picture as it stands, and callers that need its pixels should check
// the size first.
Bitmap MustLoad(const std::string& name) {
    Bitmap picture;
    EXPECT_TRUE(picture.LoadFromFile(CorpusFile(name))) << name;
    return picture;
}

// Pixels of `picture` that differ from the pixel at the same place of `reference`.
std::size_t Mismatches(const Bitmap& picture, const Bitmap& reference) {
    std::size_t count = 0;
    // The bounds come from the picture alone, so a larger reference is compared by its upper left
    // part: g/pal8w124 is checked against the first 124 columns and 61 rows of g/pal8. An empty
    // picture gives 0, which looks like a perfect match.
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            count += picture.Pixel(x, y) != reference.Pixel(x, y);
        }
    }
    return count;
}

// The largest difference of one channel between the two pictures.
unsigned LargestChannelDifference(const Bitmap& a, const Bitmap& b) {
    unsigned largest = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            // Shifts 0, 8 and 16 pick the three 8-bit channels one after another.
            for (int shift = 0; shift < 24; shift += 8) {
                // Signed values let the difference go below zero before abs; 10 - 12 in unsigned
                // arithmetic would wrap to a huge number.
                const int ca = static_cast<int>((a.Pixel(x, y) >> shift) & 0xFF);
                const int cb = static_cast<int>((b.Pixel(x, y) >> shift) & 0xFF);
                largest = std::max(largest, static_cast<unsigned>(std::abs(ca - cb)));
            }
        }
    }
    return largest;
}

class CorpusLoads : public ::testing::TestWithParam<Loads> {};

TEST_P(CorpusLoads, DecodesToTheDescribedPixels) {
    const Loads& expected = GetParam();
    const Bitmap picture = MustLoad(expected.file);
    // The size has to hold before pixels are compared: a picture of width 0 would have no
    // mismatches and pass that comparison.
    ASSERT_EQ(picture.Width(), expected.width);
    ASSERT_EQ(picture.Height(), expected.height);
    EXPECT_EQ(CountColours(picture), expected.colours);
    // The colour table of an indexed picture must hold exactly the colours its pixels use, so an
    // unused or repeated palette entry that survived decoding would make it too long.
    if (picture.IsIndexed()) {
        EXPECT_EQ(picture.IndexColours().size(), expected.colours);
    }
    // Without a reference only the size and the colour count are checked, so a file with right
    // counts but wrong colours would pass here.
    if (expected.sameAs != nullptr) {
        const Bitmap reference = MustLoad(expected.sameAs);
        EXPECT_EQ(Mismatches(picture, reference), 0u) << "compared with " << expected.sameAs;
    }
}

std::string LoadsName(const ::testing::TestParamInfo<Loads>& info) {
    return TestName(info.param.file);
}

// Rows with nullptr serve as the base for others of the same picture: g/rgb24 for the 24-bit and
// 32-bit forms, g/pal8 for the 8-bit ones. A fault common to a base and its variants shows only in
// the colour count.
INSTANTIATE_TEST_SUITE_P(
    Good, CorpusLoads,
    ::testing::Values(Loads{"g/rgb24", 6835, nullptr}, Loads{"g/rgb24pal", 6835, "g/rgb24"},
                      Loads{"g/rgb32", 6835, "g/rgb24"}, Loads{"g/rgb32bf", 6835, "g/rgb24"},
                      Loads{"g/rgb32bfdef", 6835, "g/rgb24"}, Loads{"g/pal8", 151, nullptr},
                      Loads{"g/pal8-0", 151, "g/pal8"}, Loads{"g/pal8os2", 151, "g/pal8"},
                      Loads{"g/pal8rle", 151, "g/pal8"}, Loads{"g/pal8topdown", 151, "g/pal8"},
                      Loads{"g/pal8v4", 151, "g/pal8"}, Loads{"g/pal8v5", 151, "g/pal8"},
                      Loads{"g/pal8w124", 151, "g/pal8", 124, 61},
                      Loads{"g/pal8w125", 151, "g/pal8", 125, 62},
                      Loads{"g/pal8w126", 151, "g/pal8", 126, 63},
                      Loads{"g/pal8nonsquare", 148, nullptr, 127, 32},
                      Loads{"g/pal8gs", 251, nullptr}, Loads{"g/pal4", 12, nullptr},
                      Loads{"g/pal4rle", 12, "g/pal4"}, Loads{"g/pal4gs", 12, nullptr},
                      Loads{"g/pal1", 2, nullptr}, Loads{"g/pal1wb", 2, "g/pal1"},
                      Loads{"g/pal1bg", 2, nullptr}, Loads{"g/rgb16", 2551, nullptr},
                      Loads{"g/rgb16bfdef", 2551, "g/rgb16"}, Loads{"g/rgb16-565", 3316, nullptr},
                      Loads{"g/rgb16-565pal", 3316, "g/rgb16-565"}),
    LoadsName);

// The files compared with q/rgba32-1 cannot use g/rgb24, although both have 6835 colours, because
// their pixels differ in places. q/rgb32-111110 has the same count too but no reference, as its
// channels may be off by one; a test below measures that.
INSTANTIATE_TEST_SUITE_P(
    Questionable, CorpusLoads,
    ::testing::Values(
        Loads{"q/pal1p1", 1, nullptr}, Loads{"q/pal2", 4, nullptr},
        Loads{"q/pal2color", 4, nullptr}, Loads{"q/pal8offs", 151, "g/pal8"},
        Loads{"q/pal8os2-hs", 151, "g/pal8"}, Loads{"q/pal8os2-sz", 151, "g/pal8"},
        Loads{"q/pal8os2sp", 151, "g/pal8"}, Loads{"q/pal8os2v2", 151, "g/pal8"},
        Loads{"q/pal8os2v2-16", 151, "g/pal8"}, Loads{"q/pal8os2v2-40sz", 151, "g/pal8"},
        Loads{"q/pal8os2v2-sz", 151, "g/pal8"}, Loads{"q/pal8oversizepal", 151, "g/pal8"},
        Loads{"q/rgb16-231", 62, nullptr}, Loads{"q/rgb16-3103", 1215, nullptr},
        Loads{"q/rgb16faketrns", 2551, "g/rgb16"}, Loads{"q/rgba16-5551", 2551, "g/rgb16"},
        Loads{"q/rgba16-1924", 599, nullptr}, Loads{"q/rgba16-4444", 660, nullptr},
        Loads{"q/rgb24largepal", 6835, "g/rgb24"}, Loads{"q/rgb24lprof", 6835, "g/rgb24"},
        Loads{"q/rgb24png", 6835, "g/rgb24"}, Loads{"q/rgb32-xbgr", 6835, "g/rgb24"},
        Loads{"q/rgb32fakealpha", 6835, "g/rgb24"}, Loads{"q/rgb32h52", 6835, "g/rgb24"},
        Loads{"q/rgb32-111110", 6835, nullptr}, Loads{"q/rgb32-7187", 5922, nullptr},
        Loads{"q/rgba32-1", 6835, nullptr}, Loads{"q/rgba32-2", 6835, "q/rgba32-1"},
        Loads{"q/rgba32abf", 6835, "q/rgba32-1"}, Loads{"q/rgba32h56", 6835, "q/rgba32-1"},
        Loads{"q/rgba32-1010102", 6835, "q/rgba32-1"}, Loads{"q/rgba32-81284", 6835, "q/rgba32-1"},
        Loads{"q/rgba32-61754", 4462, nullptr}),
    LoadsName);

// Files whose fields are wrong in ways the decoder never relies on (file size, image size,
// resolution), a palette count capped at 256 and limited by the pixel data offset, and a bit
// field without bits (read as 0).
INSTANTIATE_TEST_SUITE_P(Bad, CorpusLoads,
                         ::testing::Values(Loads{"b/badbitssize", 2, "g/pal1"},
                                           Loads{"b/baddens1", 2, "g/pal1"},
                                           Loads{"b/baddens2", 2, "g/pal1"},
                                           Loads{"b/badfilesize", 2, "g/pal1"},
                                           Loads{"b/badpalettesize", 151, "g/pal8"},
                                           Loads{"b/rgb16-880", 3424, nullptr}),
                         LoadsName);

class CorpusRefused : public ::testing::TestWithParam<const char*> {};

TEST_P(CorpusRefused, FailsAndLeavesThePictureEmpty) {
    // Starts from a loaded picture, so that the checks below prove a failed load clears the
    // earlier content and does not merely leave a new object empty.
    Bitmap picture = MustLoad("g/pal4");
    EXPECT_FALSE(picture.LoadFromFile(CorpusFile(GetParam())));
    EXPECT_EQ(picture.Width(), 0);
    EXPECT_EQ(picture.Height(), 0);
    // With no pixels left, even the first position lies outside the picture and answers kNoColour.
    EXPECT_EQ(picture.Pixel(0, 0), kNoColour);
}

INSTANTIATE_TEST_SUITE_P(
    Bad, CorpusRefused,
    ::testing::Values("b/badbitcount", "b/badheadersize", "b/badplanes", "b/badrle", "b/badrle4",
                      "b/badrle4bis", "b/badrle4ter", "b/badrlebis", "b/badrleter", "b/badwidth",
                      "b/pal8badindex", "b/reallybig", "b/rletopdown", "b/shortfile"),
    [](const ::testing::TestParamInfo<const char*>& info) { return TestName(info.param); });

// Huffman and RLE24 (OS/2 2.x), JPEG, and 64 bits per pixel are not decoded.
INSTANTIATE_TEST_SUITE_P(Questionable, CorpusRefused,
                         ::testing::Values("q/pal1huffmsb", "q/rgb24rle24", "q/rgb24jpeg",
                                           "q/rgba64"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return TestName(info.param);
                         });

TEST(Corpus, PaletteColoursComeFromThePalette) {
    const Bitmap mono = MustLoad("g/pal1");
    const std::vector<Colour> blackWhite(mono.IndexColours().begin(), mono.IndexColours().end());
    // Compared as sets, so the order in which the decoder numbers the colours does not matter.
    EXPECT_EQ(std::set<Colour>(blackWhite.begin(), blackWhite.end()),
              (std::set<Colour>{Rgb(0, 0, 0), Rgb(255, 255, 255)}));
    const Bitmap coloured = MustLoad("g/pal1bg");
    const std::vector<Colour> pixels = Pixels(coloured);
    EXPECT_EQ(std::set<Colour>(pixels.begin(), pixels.end()),
              (std::set<Colour>{Rgb(0x40, 0x40, 0xFF), Rgb(0x40, 0xFF, 0x40)}));
    const Bitmap one = MustLoad("q/pal1p1");
    // The bottom right pixel can stand for the whole picture, since the table above expects a
    // single colour in this file.
    EXPECT_EQ(one.Pixel(126, 63), Rgb(0x40, 0x40, 0xFF));
}

// Guards the scaling of narrow channels: a 5-bit maximum of 31 merely shifted up would give 31 × 8
// = 248, and no pixel would reach 255.
TEST(Corpus, SixteenBitWhiteIsFullWhite) {
    for (const char* name : {"g/rgb16", "g/rgb16-565", "q/rgb16-231"}) {
        const std::vector<Colour> pixels = Pixels(MustLoad(name));
        EXPECT_NE(std::find(pixels.begin(), pixels.end(), Rgb(255, 255, 255)), pixels.end())
            << name;
    }
}

TEST(Corpus, WideChannelsRoundToWithinOneOfEightBits) {
    const Bitmap reference = MustLoad("g/rgb24");
    const Bitmap wide = MustLoad("q/rgb32-111110");
    // Exactly 1 is expected: 2 would mean a worse conversion, and 0 would mean that the wide
    // channels gave the very same values as the 8-bit file.
    EXPECT_EQ(LargestChannelDifference(wide, reference), 1u);
    EXPECT_GT(Mismatches(wide, reference), 0u);
}

TEST(Corpus, AlphaFilesDifferFromTheOpaquePictureOnlyInsideTheLetters) {
    // The letters hold 416 pixels; their stored colours are not the opaque picture's white.
    EXPECT_EQ(Mismatches(MustLoad("q/rgba32-1"), MustLoad("g/rgb24")), 416u);
}

TEST(Corpus, BlueChannelWithoutBitsIsZero) {
    for (const Colour c : Pixels(MustLoad("b/rgb16-880"))) {
        // Blue sits above bit 15 of a Colour. ASSERT stops at the first bad pixel, where EXPECT
        // could report up to 8128 of them.
        ASSERT_EQ(c >> 16, 0u);
    }
}

// Run-length files whose codes skip pixels: the skipped pixels get palette entry 0 (8000FF),
// all others match the uncompressed reference.
struct Skipping {
    const char* file;
    const char* reference;
    std::size_t skipped;
    // One more than the reference has, 13 against 12 for g/pal4 and 152 against 151 for g/pal8,
    // because entry 0 appears only where pixels were skipped.
    std::size_t colours;
};

class CorpusSkippedPixels : public ::testing::TestWithParam<Skipping> {};

TEST_P(CorpusSkippedPixels, GetPaletteEntryZero) {
    const Skipping& expected = GetParam();
    const Bitmap picture = MustLoad(expected.file);
    const Bitmap reference = MustLoad(expected.reference);
    // The loops below use these two numbers as fixed bounds.
    ASSERT_EQ(picture.Width(), 127);
    ASSERT_EQ(picture.Height(), 64);
    const Colour entryZero = Rgb(0x80, 0x00, 0xFF);
    std::size_t skipped = 0;
    std::size_t wrong = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 127; ++x) {
            // Skipped pixels are recognised by colour alone and must be sorted out first, as they
            // would otherwise count as wrong. This works only while the reference itself contains
            // no pixel of that colour.
            if (picture.Pixel(x, y) == entryZero) {
                ++skipped;
            } else if (picture.Pixel(x, y) != reference.Pixel(x, y)) {
                ++wrong;
            }
        }
    }
    // Without the exact count, a decoder that filled the whole picture with entry 0 would still
    // have no wrong pixels.
    EXPECT_EQ(skipped, expected.skipped);
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(CountColours(picture), expected.colours);
}

INSTANTIATE_TEST_SUITE_P(Questionable, CorpusSkippedPixels,
                         ::testing::Values(Skipping{"q/pal4rlecut", "g/pal4", 1946, 13},
                                           Skipping{"q/pal4rletrns", "g/pal4", 416, 13},
                                           Skipping{"q/pal8rlecut", "g/pal8", 1745, 152},
                                           Skipping{"q/pal8rletrns", "g/pal8", 416, 152}),
                         [](const ::testing::TestParamInfo<Skipping>& info) {
                             return TestName(info.param.file);
                         });

}  // namespace
}  // namespace pictone::test

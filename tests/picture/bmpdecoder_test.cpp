// The BMP decoder on files built here, for what the corpus lacks: exact colours of small
// pictures in each pixel form, tiles and bands of larger pictures, the switch to colour values
// past 256 colours, run-length edge cases, refused header fields and cut files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture/bitmap.h"
#include "picture_helpers.h"
#include "temp_dir.h"

namespace pictone::test {
namespace {

class BmpDecoder : public ::testing::Test {
  protected:
    // Writes bytes to a file and loads it; answers whether the load succeeded.
    bool Load(const std::string& bytes) {
        return picture_.LoadFromFile(dir_.Write("picture.bmp", bytes));
    }

    TempDir dir_;
    Bitmap picture_;
};

const Colour kRed = Rgb(255, 0, 0);
const Colour kGreen = Rgb(0, 255, 0);
const Colour kBlue = Rgb(0, 0, 255);
const Colour kWhite = Rgb(255, 255, 255);

// A 24-bit picture with rows given top row first, stored bottom-up with row padding.
std::string TrueColourBmp(int width, int height, const std::vector<Colour>& topFirst) {
    BmpFields f;
    f.width = width;
    f.height = height;
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    for (int y = height - 1; y >= 0; --y) {
        std::size_t written = 0;
        for (int x = 0; x < width; ++x) {
            const Colour c = topFirst[static_cast<std::size_t>(y) * width + x];
            f.rows.push_back(static_cast<std::uint8_t>(c >> 16));
            f.rows.push_back(static_cast<std::uint8_t>(c >> 8));
            f.rows.push_back(static_cast<std::uint8_t>(c));
            written += 3;
        }
        f.rows.resize(f.rows.size() + rowBytes - written, 0);
    }
    return MakeBmp(f);
}

TEST_F(BmpDecoder, TwoBitPictureUsesItsPaletteAndSkipsRowPadding) {
    BmpFields f;
    f.width = 5;
    f.height = 2;
    f.bitsPerPixel = 2;
    f.palette = {kRed, kGreen, kBlue, kWhite};
    // Bottom row 3 2 1 0 3, top row 0 1 2 3 0; two bits each, first pixel in the top bits.
    f.rows = {0b11100100, 0b11000000, 0, 0, 0b00011011, 0b00000000, 0, 0};
    ASSERT_TRUE(Load(MakeBmp(f)));
    EXPECT_EQ(Pixels(picture_), (std::vector<Colour>{kRed, kGreen, kBlue, kWhite, kRed, kWhite,
                                                     kBlue, kGreen, kRed, kWhite}));
}

TEST_F(BmpDecoder, TopDownThirtyTwoBitPictureKeepsRowOrderAndIgnoresTheFourthByte) {
    BmpFields f;
    f.width = 2;
    f.height = -2;
    f.bitsPerPixel = 32;
    f.rows = {0, 0, 255, 7, 0, 255, 0, 0, 255, 0, 0, 255, 1, 2, 3, 99};
    ASSERT_TRUE(Load(MakeBmp(f)));
    EXPECT_EQ(Pixels(picture_), (std::vector<Colour>{kRed, kGreen, kBlue, Rgb(3, 2, 1)}));
}

TEST_F(BmpDecoder, SixteenBitFiveSixFiveScalesEachChannelToFullRange) {
    BmpFields f;
    f.width = 6;
    f.height = 1;
    f.bitsPerPixel = 16;
    f.compression = 3;
    f.masks = {0xF800, 0x07E0, 0x001F};
    for (const std::uint16_t v : {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x8410, 0x0821}) {
        f.rows.push_back(static_cast<std::uint8_t>(v & 0xFF));
        f.rows.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    f.rows.resize(12, 0);
    ASSERT_TRUE(Load(MakeBmp(f)));
    // round(16 × 255 / 31) = 132, round(32 × 255 / 63) = 130, round(1 × 255 / 31) = 8,
    // round(1 × 255 / 63) = 4.
    EXPECT_EQ(Pixels(picture_),
              (std::vector<Colour>{kRed, kGreen, kBlue, kWhite, Rgb(132, 130, 132), Rgb(8, 4, 8)}));
}

TEST_F(BmpDecoder, DuplicatePaletteEntriesShareOneIndexAndUnusedOnesAreDropped) {
    BmpFields f;
    f.width = 4;
    f.height = 1;
    f.bitsPerPixel = 8;
    f.palette = {kRed, kGreen, kRed, kBlue, kWhite};
    f.rows = {0, 2, 3, 2};
    ASSERT_TRUE(Load(MakeBmp(f)));
    ASSERT_TRUE(picture_.IsIndexed());
    EXPECT_EQ(std::vector<Colour>(picture_.IndexColours().begin(), picture_.IndexColours().end()),
              (std::vector<Colour>{kRed, kBlue}));
    EXPECT_EQ(Pixels(picture_), (std::vector<Colour>{kRed, kRed, kBlue, kRed}));
    EXPECT_EQ(picture_.IndexColumn(0)[0], picture_.IndexColumn(1)[0]);
}

// Pictures wider and taller than one tile, so that tiles and bands meet in the middle of the
// picture; pixels are checked one by one against the pattern written.
struct Pattern {
    int width;
    int height;
    int colours;  // distinct colours in the pattern
};

void PrintTo(const Pattern& p, std::ostream* out) {
    *out << p.width << " x " << p.height << ", " << p.colours << " colours";
}

class BmpDecoderTiles : public BmpDecoder, public ::testing::WithParamInterface<Pattern> {};

TEST_P(BmpDecoderTiles, TrueColourPictureDecodesExactly) {
    const Pattern p = GetParam();
    std::vector<Colour> pixels;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const int n = (x * 7 + y * 13) % p.colours;
            pixels.push_back(Rgb(n % 256, n / 256, (x + y) % 2 * 0x80));
        }
    }
    ASSERT_TRUE(Load(TrueColourBmp(p.width, p.height, pixels)));
    ASSERT_EQ(picture_.Width(), p.width);
    ASSERT_EQ(picture_.Height(), p.height);
    EXPECT_EQ(Pixels(picture_), pixels);
    const std::size_t distinct = CountColours(picture_);
    EXPECT_EQ(picture_.IsIndexed(), distinct <= 256);
    if (picture_.IsIndexed()) {
        EXPECT_EQ(picture_.IndexColours().size(), distinct);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, BmpDecoderTiles,
                         ::testing::Values(Pattern{1000, 3, 5},    // many tiles, one band
                                           Pattern{3, 300, 9},     // several bands
                                           Pattern{700, 150, 40},  // tiles and bands
                                           Pattern{128, 2, 128},   // exactly 256 colours
                                           Pattern{900, 2, 300},   // 257th colour in a later tile
                                           Pattern{20, 15, 300}),  // colours from the start
                         [](const ::testing::TestParamInfo<Pattern>& info) {
                             const Pattern& p = info.param;
                             return std::to_string(p.width) + "x" + std::to_string(p.height) + "_" +
                                    std::to_string(p.colours) + "colours";
                         });

TEST_F(BmpDecoder, FourBitPictureWiderThanATileDecodesExactly) {
    const int width = 1001;
    BmpFields f;
    f.width = width;
    f.height = 2;
    f.bitsPerPixel = 4;
    for (int i = 0; i < 16; ++i) {
        f.palette.push_back(Rgb(i * 16, 255 - i * 16, i));
    }
    const std::size_t rowBytes = (width * 4 + 31) / 32 * 4;
    f.rows.assign(rowBytes * 2, 0);
    std::vector<Colour> expected;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < width; ++x) {
            const int index = (x / 3 + y) % 16;
            f.rows[(1 - y) * rowBytes + x / 2] |=
                static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
            expected.push_back(f.palette[index]);
        }
    }
    ASSERT_TRUE(Load(MakeBmp(f)));
    EXPECT_EQ(Pixels(picture_), expected);
}

// An 8-bit run-length picture of 4 × 2: bottom row first.
std::string Rle8(std::vector<std::uint8_t> codes, std::int32_t height = 2) {
    BmpFields f;
    f.width = 4;
    f.height = height;
    f.bitsPerPixel = 8;
    f.compression = 1;
    f.palette = {kWhite, kRed, kGreen, kBlue};
    f.rows = std::move(codes);
    return MakeBmp(f);
}

TEST_F(BmpDecoder, RunLengthCodesFillThePictureAndSkippedPixelsGetEntryZero) {
    // Bottom row: 2 × red, green, blue; top row: delta 1 right, green, end of picture.
    ASSERT_TRUE(Load(Rle8({2, 1, 1, 2, 1, 3, 0, 0, 0, 2, 1, 0, 1, 2, 0, 1})));
    EXPECT_EQ(Pixels(picture_),
              (std::vector<Colour>{kWhite, kGreen, kWhite, kWhite, kRed, kRed, kGreen, kBlue}));
    // Without the final end-of-picture code, data that ended every row is still complete.
    ASSERT_TRUE(Load(Rle8({4, 3, 0, 0, 4, 2, 0, 0})));
    EXPECT_EQ(Pixels(picture_),
              (std::vector<Colour>{kGreen, kGreen, kGreen, kGreen, kBlue, kBlue, kBlue, kBlue}));
}

TEST_F(BmpDecoder, RunLengthCodesThatLeaveThePictureOrTheDataAreRefused) {
    const std::vector<std::vector<std::uint8_t>> bad = {
        {5, 1, 0, 1},                    // run past the end of the row
        {4, 1, 0, 0, 4, 1, 0, 0, 1, 1},  // run above the top row
        {0, 2, 5, 0, 0, 1},              // delta past the end of the row
        {0, 2, 0, 2, 0, 1},              // delta above the top row
        {0, 3, 1, 2},                    // absolute run cut short
        {0, 5, 1, 2, 3, 0, 1, 0},        // absolute run past the end of the row
        {4, 1, 0, 0, 2, 1},              // data ends in the middle of the picture
        {0, 2, 1},                       // delta cut short
        {4, 9, 0, 1},                    // index past the palette
        {0, 4, 0, 1, 9, 0, 0, 1},        // index past the palette in an absolute run
    };
    for (const auto& codes : bad) {
        EXPECT_FALSE(Load(Rle8(codes))) << ::testing::PrintToString(codes);
    }
    EXPECT_FALSE(Load(Rle8({0, 1}, -2))) << "top-down run-length picture";
}

// Writers count a row's padding as pixels (a run of 32 in a row of 31, a run of 4 in a row of 1,
// 258 pixels in a 4-bit row of 257): a run may reach the end of the row as stored, the width
// rounded up to 4 bytes, and is cut at the picture's edge. One pixel more is refused.
TEST_F(BmpDecoder, RunsIntoTheRowPaddingAreCutAtTheRowsEnd) {
    struct Case {
        const char* what;
        std::int32_t width;
        std::int32_t height;
        std::uint16_t bits;
        std::vector<std::uint8_t> codes;
        std::vector<Colour> expected;  // empty: refused
    };
    const std::vector<Colour> red31(31, kRed);
    std::vector<Colour> twoRows(31, kGreen);
    twoRows.insert(twoRows.end(), 31, kRed);
    std::vector<Colour> gimp;
    for (int i = 0; i < 255; ++i) {
        gimp.push_back(i % 2 == 0 ? kRed : kGreen);
    }
    gimp.insert(gimp.end(), 2, kBlue);
    const std::vector<Case> cases = {
        {"run of 32 in a row of 31", 31, 1, 8, {32, 1, 0, 1}, red31},
        {"run of 33 in a row of 31", 31, 1, 8, {33, 1, 0, 1}, {}},
        {"run of 4 in a row of 1", 1, 1, 8, {4, 1, 0, 1}, {kRed}},
        {"run of 5 in a row of 1", 1, 1, 8, {5, 1, 0, 1}, {}},
        {"two runs reaching into the padding", 1, 1, 8, {1, 1, 3, 2, 0, 1}, {kRed}},
        {"absolute run of 3 in a row of 1", 1, 1, 8, {0, 3, 1, 2, 3, 0, 0, 1}, {kRed}},
        {"absolute run of 5 in a row of 1", 1, 1, 8, {0, 5, 1, 2, 3, 1, 1, 0, 0, 1}, {}},
        {"padded rows then the next row", 31, 2, 8, {32, 1, 0, 0, 31, 2, 0, 1}, twoRows},
        {"258 pixels in a 4-bit row of 257", 257, 1, 4, {255, 0x12, 3, 0x33, 0, 1}, gimp},
        {"265 pixels in a 4-bit row of 257", 257, 1, 4, {255, 0x12, 10, 0x33, 0, 1}, {}},
        {"bad index in the padding", 1, 1, 8, {1, 1, 3, 9, 0, 1}, {}},
    };
    for (const Case& c : cases) {
        BmpFields f;
        f.width = c.width;
        f.height = c.height;
        f.bitsPerPixel = c.bits;
        f.compression = c.bits == 8 ? 1 : 2;
        f.palette = {kWhite, kRed, kGreen, kBlue};
        f.rows = c.codes;
        if (c.expected.empty()) {
            EXPECT_FALSE(Load(MakeBmp(f))) << c.what;
            continue;
        }
        ASSERT_TRUE(Load(MakeBmp(f))) << c.what;
        EXPECT_EQ(Pixels(picture_), c.expected) << c.what;
    }
}

TEST_F(BmpDecoder, FourBitRunsAlternateTheirTwoIndexes) {
    BmpFields f;
    f.width = 6;
    f.height = 1;
    f.bitsPerPixel = 4;
    f.compression = 2;
    f.palette = {kWhite, kRed, kGreen, kBlue};
    f.rows = {3, 0x12, 0, 3, 0x30, 0x10, 0, 1};  // run 1 2 1, absolute 3 0 1
    ASSERT_TRUE(Load(MakeBmp(f)));
    EXPECT_EQ(Pixels(picture_), (std::vector<Colour>{kRed, kGreen, kRed, kBlue, kWhite, kRed}));
}

TEST_F(BmpDecoder, ImpossibleHeaderFieldsAreRefused) {
    BmpFields good;
    good.width = 2;
    good.height = 2;
    good.rows.assign(16, 0x40);
    ASSERT_TRUE(Load(MakeBmp(good)));

    struct Case {
        const char* what;
        BmpFields fields;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, auto change) {
        BmpFields f = good;
        change(f);
        cases.push_back({what, f});
    };
    add("two planes", [](BmpFields& f) { f.planes = 2; });
    add("3 bits per pixel", [](BmpFields& f) { f.bitsPerPixel = 3; });
    add("64 bits per pixel", [](BmpFields& f) { f.bitsPerPixel = 64; });
    add("header size 20", [](BmpFields& f) { f.headerSize = 20; });
    add("width 0", [](BmpFields& f) { f.width = 0; });
    add("negative width", [](BmpFields& f) { f.width = -2; });
    add("height 0", [](BmpFields& f) { f.height = 0; });
    add("lowest height", [](BmpFields& f) { f.height = INT32_MIN; });
    add("JPEG", [](BmpFields& f) { f.compression = 4; });
    add("unknown compression", [](BmpFields& f) { f.compression = 7; });
    add("RLE8 at 24 bits", [](BmpFields& f) { f.compression = 1; });
    add("bit fields at 24 bits", [](BmpFields& f) {
        f.compression = 3;
        f.masks = {0xFF0000, 0xFF00, 0xFF};
    });
    add("product overflows", [](BmpFields& f) {
        f.width = INT32_MAX;
        f.height = INT32_MAX;
    });
    add("more rows than data", [](BmpFields& f) { f.height = 3; });
    add("rows wider than data", [](BmpFields& f) { f.width = 3; });
    cases.push_back({"holey mask", [] {
                         BmpFields f;
                         f.width = 1;
                         f.bitsPerPixel = 16;
                         f.compression = 3;
                         f.masks = {0xF00F, 0x0F00, 0x00F0};
                         f.rows = {0, 0, 0, 0};
                         return f;
                     }()});
    cases.push_back({"overlapping masks", [] {
                         BmpFields f;
                         f.width = 1;
                         f.bitsPerPixel = 32;
                         f.compression = 3;
                         f.masks = {0xFF0000, 0xFFFF00, 0xFF};
                         f.rows = {0, 0, 0, 0};
                         return f;
                     }()});
    cases.push_back({"16-bit mask wider than the pixel", [] {
                         BmpFields f;
                         f.width = 1;
                         f.bitsPerPixel = 16;
                         f.compression = 3;
                         f.masks = {0xF8000, 0x07E0, 0x001F};
                         f.rows = {0, 0, 0, 0};
                         return f;
                     }()});
    for (const Case& c : cases) {
        EXPECT_FALSE(Load(MakeBmp(c.fields))) << c.what;
        EXPECT_EQ(picture_.Width(), 0) << c.what;
    }
}

TEST_F(BmpDecoder, PixelDataOffsetMustLieInsideTheFileAndAfterTheHeaders) {
    BmpFields f;
    f.width = 1;
    f.height = 1;
    f.rows = {1, 2, 3, 0};
    std::string file = MakeBmp(f);
    ASSERT_TRUE(Load(file));
    for (const std::uint32_t offset : {0u, 53u, 59u, 0xFFFFFFFFu}) {
        std::string moved = file;
        for (int i = 0; i < 4; ++i) {
            moved[10 + i] = static_cast<char>((offset >> (8 * i)) & 0xFF);
        }
        EXPECT_FALSE(Load(moved)) << offset;
    }
}

TEST_F(BmpDecoder, PaletteNeedsAtLeastOneEntry) {
    BmpFields f;
    f.width = 4;
    f.height = 1;
    f.bitsPerPixel = 8;
    f.rows = {0, 0, 0, 0};
    EXPECT_FALSE(Load(MakeBmp(f)));  // no room for a palette before the pixels
}

// Every file cut short anywhere in its header, palette or pixels is refused cleanly.
struct Cut {
    const char* what;
    std::string file;
    std::size_t stillWhole;  // lengths from here on still hold every pixel
};

TEST_F(BmpDecoder, FilesCutAtEveryLengthAreRefused) {
    BmpFields paletted;
    paletted.width = 4;  // rows of 4 bytes: no padding
    paletted.height = 3;
    paletted.bitsPerPixel = 8;
    paletted.palette = {kRed, kGreen, kBlue};
    paletted.rows = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2};

    BmpFields fields;
    fields.width = 2;
    fields.height = 2;
    fields.bitsPerPixel = 16;
    fields.compression = 3;
    fields.masks = {0xF800, 0x07E0, 0x001F};
    fields.rows = {1, 2, 3, 4, 5, 6, 7, 8};

    BmpFields v5 = fields;
    v5.headerSize = 124;

    BmpFields padded;
    padded.width = 1;
    padded.height = 2;
    padded.rows = {1, 2, 3, 0, 4, 5, 6, 0};

    const std::string rle = Rle8({2, 1, 2, 2, 0, 0, 0, 4, 1, 2, 3, 1, 0, 0, 0, 1});
    const std::vector<Cut> cuts = {
        {"8-bit", MakeBmp(paletted), MakeBmp(paletted).size()},
        {"bit fields", MakeBmp(fields), MakeBmp(fields).size()},
        {"V5 bit fields", MakeBmp(v5), MakeBmp(v5).size()},
        // The last row's padding is not needed.
        {"24-bit", MakeBmp(padded), MakeBmp(padded).size() - 1},
        // Only the end-of-picture code may be missing after the last end-of-line.
        {"RLE8", rle, rle.size() - 2},
    };
    for (const Cut& cut : cuts) {
        ASSERT_TRUE(Load(cut.file)) << cut.what;
        const std::vector<Colour> whole = Pixels(picture_);
        for (std::size_t length = 0; length < cut.file.size(); ++length) {
            const bool loaded = Load(cut.file.substr(0, length));
            EXPECT_EQ(loaded, length >= cut.stillWhole) << cut.what << " cut to " << length;
            if (loaded) {
                EXPECT_EQ(Pixels(picture_), whole) << cut.what << " cut to " << length;
            } else {
                EXPECT_EQ(picture_.Width(), 0);
            }
        }
    }
}

}  // namespace
}  // namespace pictone::test

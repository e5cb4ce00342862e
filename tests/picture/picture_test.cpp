// Loading pictures from files: PNG next to BMP, the choice of format by content, and paths that
// name no picture.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <array>
#include <string>
#include <vector>

#include "gif_writer.h"
#include "picture/bitmap.h"
#include "picture/imageload.h"
#include "picture_helpers.h"
#include "temp_dir.h"

namespace pictone::test {
namespace {

// Each test makes picture files in memory, with AsBmp and AsPng for the fixed 5 × 4 size or with
// the field structs of the helpers for special cases, and then loads them. Most go through a
// TempDir and LoadFromFile, while the tests of size and colour limits hand the bytes straight to
// DecodePicture. Results are compared as a row-by-row list of colours, top row first, so the
// source list of a picture is also its expected value. A Colour keeps red in its low byte, then
// green, then blue, which the writers here must turn into the byte order of their format.
const Colour kRed = Rgb(255, 0, 0);
const Colour kTeal = Rgb(0, 128, 128);
const Colour kCream = Rgb(250, 240, 200);

// A 5 × 4 picture of three colours, top row first.
std::vector<Colour> ThreeColours() {
    std::vector<Colour> pixels;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            // The diagonal test comes first, so (2, 1) with sum 3 is red; (1, 0) has product 0 and
            // is teal; (1, 1) has sum 2 and product 1 and is cream. The first row is red, teal,
            // teal, red, teal and the last is red, cream, teal, red, teal, so a picture loaded
            // upside down does not compare equal.
            pixels.push_back((x + y) % 3 == 0 ? kRed : (x * y) % 2 == 0 ? kTeal : kCream);
        }
    }
    return pixels;
}

// Writes an uncompressed 32-bit BMP. The size is fixed, so `pixels` must hold 20 colours, row by
// row. At four bytes a pixel each row is already a multiple of four bytes long and needs no
// padding.
std::string AsBmp(const std::vector<Colour>& pixels) {
    BmpFields f;
    f.width = 5;
    // A negative height marks a BMP stored top row first, which lets the pixels go out in the
    // order they are given.
    f.height = -4;
    f.bitsPerPixel = 32;
    for (const Colour c : pixels) {
        // BMP stores blue first, while a Colour has blue in bits 16 to 23. kCream, Rgb(250, 240,
        // 200), becomes the bytes 200, 240, 250, 0.
        f.rows.insert(f.rows.end(),
                      {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                       static_cast<std::uint8_t>(c), 0});
    }
    return MakeBmp(f);
}

// Lets Qt write the PNG, so the decoder meets files from an encoder other than MakePng. `format`
// steers which kind of PNG comes out, with a palette for Indexed8 and colour values for the RGB
// formats. `pixels` must hold at least 20 colours.
std::string AsPng(const std::vector<Colour>& pixels, QImage::Format format) {
    // The picture is painted as RGB32 and converted afterwards, because setPixel on an Indexed8
    // image takes a table index and not a colour.
    QImage image(5, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            const Colour c = pixels[static_cast<std::size_t>(y) * 5 + x];
            image.setPixel(x, y, qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        }
    }
    image = image.convertToFormat(format);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // EXPECT and not ASSERT: the fatal macros return without a value, which does not compile in a
    // function that returns a string.
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return bytes.toStdString();
}

TEST(Picture, StartsEmptyAndAnswersNoColourOutside) {
    Bitmap picture;
    EXPECT_EQ(picture.Width(), 0);
    EXPECT_EQ(picture.Height(), 0);
    EXPECT_EQ(picture.Pixel(0, 0), kNoColour);
    TempDir dir;
    ASSERT_TRUE(picture.LoadFromFile(dir.Write("p.bmp", AsBmp(ThreeColours()))));
    // The four places are one step beyond each edge: valid columns are 0 to 4 and valid rows 0 to
    // 3.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {5, 0}, {0, 4}}) {
        EXPECT_EQ(picture.Pixel(x, y), kNoColour) << x << "," << y;
    }
    // Columns are read top row first.
    ASSERT_TRUE(picture.IsIndexed());
    // The pointer runs down one column, so column[y] belongs to pixel (1, y). Its value is a place
    // in IndexColours(), not a colour.
    const std::uint8_t* column = picture.IndexColumn(1);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(picture.IndexColours()[column[y]], picture.Pixel(1, y));
    }
}

TEST(Picture, PngDecodesToTheSamePixelsAsTheBmp) {
    TempDir dir;
    const std::vector<Colour> pixels = ThreeColours();
    Bitmap bmp;
    ASSERT_TRUE(bmp.LoadFromFile(dir.Write("p.bmp", AsBmp(pixels))));
    // The BMP is held against the source list first, so that a failure further down points at the
    // PNG side.
    ASSERT_EQ(Pixels(bmp), pixels);
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32,
                                        QImage::Format_Indexed8, QImage::Format_RGB888}) {
        // A new Bitmap for each format, so pixels left from the round before cannot make a failed
        // load look right.
        Bitmap png;
        ASSERT_TRUE(png.LoadFromFile(dir.Write("p.png", AsPng(pixels, format)))) << format;
        EXPECT_EQ(png.Width(), 5);
        EXPECT_EQ(png.Height(), 4);
        EXPECT_EQ(Pixels(png), pixels) << format;
        ASSERT_TRUE(png.IsIndexed());
        // Three entries also for the true-colour files, which bring no palette of their own: the
        // table holds the colours found in the pixels.
        EXPECT_EQ(png.IndexColours().size(), 3u);
    }
}

// One widest picture for every format: a BMP or PNG of kMaxColumns columns loads, one column
// more is refused as too wide (not as unreadable: the files are sound), also when it is too high.
TEST(Picture, EveryFormatLoadsUpToTheWidestPictureAndRefusesWiderOnesAsTooWide) {
    for (const std::uint32_t width : {std::uint32_t{kMaxColumns}, std::uint32_t{kMaxColumns} + 1}) {
        // 76 rows is one more than the limit of 75 given to DecodePicture below.
        for (const std::uint32_t height : {1u, 76u}) {
            const bool wide = width > kMaxColumns;
            // The width is asked first, so a picture that breaks both limits is expected to be
            // kTooWide, not kTooHigh.
            const LoadOutcome expected = wide          ? LoadOutcome::kTooWide
                                         : height > 75 ? LoadOutcome::kTooHigh
                                                       : LoadOutcome::kLoaded;
            BmpFields bmp;
            bmp.width = static_cast<std::int32_t>(width);
            bmp.height = static_cast<std::int32_t>(height);
            bmp.bitsPerPixel = 1;
            bmp.palette = {kRed, kTeal};
            // BMP rows are padded to whole groups of four bytes: a width of 33 gives (33 + 31) /
            // 32 * 4 = 8 bytes. The size must count that padding for each row, or the file would
            // be too short for its header.
            bmp.rows.assign((width + 31) / 32 * 4 * height, 0x5A);
            PngFields png;
            png.width = width;
            png.height = height;
            png.depth = 1;
            // PNG rows are padded to whole bytes and no further, so a width of 33 takes 5 bytes.
            // The lambda refers to `width` of this round, which is still alive when MakePng calls
            // it.
            png.row = [&](std::uint32_t) { return std::string((width + 7) / 8, '\x5a'); };
            for (const std::string& file : {MakeBmp(bmp), MakePng(png)}) {
                Bitmap picture;
                EXPECT_EQ(
                    DecodePicture(
                        std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()),
                        75, picture),
                    expected)
                    << file.substr(0, 2) << " " << width << " x " << height;
                if (expected == LoadOutcome::kLoaded) {
                    EXPECT_EQ(picture.Width(), kMaxColumns);
                    // 0x5A: the last pixel of a row has bit 0 of its byte, the one before bit 1.
                    const bool isBmp = file[0] == 'B';
                    // 0x5A is 0101 1010 in binary. Bit 0 is 0, which is palette entry 0 (kRed) in
                    // the BMP and black in the 1-bit grey PNG; bit 1 is 1, which is kTeal and
                    // white. The last pixel falls on bit 0 when kMaxColumns is a multiple of
                    // eight, so another limit may need other expected colours.
                    EXPECT_EQ(picture.Pixel(kMaxColumns - 1, 0), isBmp ? kRed : Rgb(0, 0, 0));
                    EXPECT_EQ(picture.Pixel(kMaxColumns - 2, 0),
                              isBmp ? kTeal : Rgb(255, 255, 255));
                } else {
                    // A refusal must leave the picture empty, whichever of the two limits was
                    // broken.
                    EXPECT_EQ(picture.Width(), 0);
                }
            }
        }
    }
}

// A colour limit refuses a picture once its decoded pixels show one colour more, in every format
// and through a table (palettes) as through colour values; the refusal tells the height and the
// colours met, in order. See-through pixels are no colour.
TEST(Picture, AColourLimitRefusesOneColourMoreAndTellsTheColoursMet) {
    // 5 × 4 pixels of 18 colours, met in row order 0 to 17; some see-through for the GIF.
    std::vector<Colour> pixels;
    std::vector<Colour> colours;
    for (int i = 0; i < 20; ++i) {
        // Red runs from 0 to 12 * 17 = 204 and stays within a byte. Pixels 18 and 19 wrap round to
        // the colours of pixels 0 and 1, so 20 pixels hold 18 colours.
        pixels.push_back(Rgb(static_cast<unsigned>(12 * (i % 18)), 40, 200));
        // The first 18 pixels bring a new colour each, so `colours` ends up in the order in which
        // a top-down reader meets them.
        if (i < 18) {
            colours.push_back(pixels.back());
        }
    }
    BmpFields indexed;
    indexed.width = 5;
    indexed.height = -4;
    indexed.bitsPerPixel = 8;
    // The filler colour is in no pixel. A decoder that counted palette entries instead of the
    // pixels that use them would report it, and the count and order checked below would no longer
    // fit.
    indexed.palette.assign(256, Rgb(1, 2, 3));
    for (int i = 0; i < 20; ++i) {
        // The colours sit at entries 100 to 117, away from the start of the table, so an index
        // cannot be mistaken for the order of meeting. The last two rounds write entries 100 and
        // 101 again with the same values.
        indexed.palette[static_cast<std::size_t>(100 + i % 18)] =
            pixels[static_cast<std::size_t>(i)];
    }
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Five pixels are padded to eight bytes. The padding is index 0, the filler colour, so
            // reading past column 4 would show up as an extra colour. The pixel at (3, 3) is
            // number 18 and wraps to index 100.
            indexed.rows.push_back(static_cast<std::uint8_t>(x < 5 ? 100 + (5 * y + x) % 18 : 0));
        }
    }
    std::vector<Colour> seeThrough = pixels;
    // Pixels 18 and 19 repeat colours 0 and 1, so clearing pixel 17 removes one colour entirely
    // and leaves 17.
    seeThrough[17] = kSeeThrough;  // the 18th colour's only pixel
    const struct {
        const char* what;
        std::string file;
        // Counts real colours, without see-through. Comparing it with the limit decides below
        // whether a load or a refusal is expected.
        std::size_t colours;
    } cases[] = {
        {"32-bit BMP", AsBmp(pixels), 18},
        {"8-bit BMP", MakeBmp(indexed), 18},
        {"true-colour PNG", AsPng(pixels, QImage::Format_RGB32), 18},
        {"palette PNG", AsPng(pixels, QImage::Format_Indexed8), 18},
        {"GIF", MakeGifPicture(5, 4, pixels), 18},
        {"GIF with see-through pixels", MakeGifPicture(5, 4, seeThrough), 17},
    };
    for (const auto& c : cases) {
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(c.file.data()), c.file.size());
        // With 16 each case is refused, as even the smallest count is 17. With 17 the GIF with
        // see-through pixels just fits and loads, while the cases of 18 colours are still one
        // over.
        for (const int limit : {16, 17}) {
            ColourRefusal refusal;
            DecodeOptions options;
            options.maxColours = limit;
            // The options hold a pointer, so `refusal` must outlive the DecodePicture call. A new
            // one for each attempt keeps colours of an earlier refusal out of the checks.
            options.refusal = &refusal;
            Bitmap picture;
            const LoadOutcome outcome = DecodePicture(bytes, 75, picture, options);
            if (c.colours <= static_cast<std::size_t>(limit)) {
                ASSERT_EQ(outcome, LoadOutcome::kLoaded) << c.what << " " << limit;
                // CountColours puts kSeeThrough into its set like any other value, so the GIF with
                // 17 colours counts 18. The + 1 fits because that GIF is the one case that gets
                // here; a case without see-through pixels would need its plain count.
                EXPECT_EQ(CountColours(picture), c.colours + 1) << c.what;  // and see-through
                continue;
            }
            ASSERT_EQ(outcome, LoadOutcome::kTooManyColours) << c.what << " " << limit;
            EXPECT_EQ(picture.Width(), 0) << c.what;
            // The height is told even though the picture itself stays empty.
            EXPECT_EQ(refusal.height, 4) << c.what;
            // At least limit + 1 colours must be told. The comparison below takes its length from
            // the refusal's list, so without this check an empty list would pass as equal.
            ASSERT_GT(refusal.colours.size(), static_cast<std::size_t>(limit)) << c.what;
            EXPECT_TRUE(std::equal(refusal.colours.begin(), refusal.colours.end(), colours.begin()))
                << c.what;
        }
    }
}

TEST(Picture, PngCutAtAnyLengthIsRefused) {
    TempDir dir;
    const std::string png = AsPng(ThreeColours(), QImage::Format_RGB32);
    Bitmap picture;
    // The loop stops one byte short of the whole file. It covers the empty file at length 0 and,
    // at the end, a file whose pixel data is complete but whose closing chunk lacks its last byte.
    for (std::size_t length = 0; length < png.size(); ++length) {
        EXPECT_FALSE(picture.LoadFromFile(dir.Write("cut.png", png.substr(0, length)))) << length;
        EXPECT_EQ(picture.Width(), 0);
    }
}

TEST(Picture, FormatIsChosenByContentFromBmpPngAndGifOnly) {
    TempDir dir;
    const std::vector<Colour> pixels = ThreeColours();
    Bitmap picture;
    // The name does not matter.
    ASSERT_TRUE(
        picture.LoadFromFile(dir.Write("really-a-png.bmp", AsPng(pixels, QImage::Format_RGB32))));
    EXPECT_EQ(Pixels(picture), pixels);
    // The same Bitmap is loaded again, so the new picture must replace the one before it.
    ASSERT_TRUE(picture.LoadFromFile(dir.Write("really-a-bmp.png", AsBmp(pixels))));
    EXPECT_EQ(Pixels(picture), pixels);

    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (const char* format : {"PPM", "XPM", "JPEG"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, format)) {
            continue;  // no writer for this format here
        }
        // The name ends in .bmp although the content is something else, so a choice made by name
        // would go wrong here.
        EXPECT_FALSE(picture.LoadFromFile(dir.Write("other.bmp", bytes.toStdString()))) << format;
        // The picture still held the BMP loaded above when the first of these files was tried, so
        // a refused load must also drop what was there before.
        EXPECT_EQ(picture.Width(), 0);
    }
    // Signatures that are cut short, or that have too little or nothing behind them. The lengths
    // 10 and 6 are spelled out because the texts contain zero bytes, at which a string built from
    // the bare literal would end.
    for (const std::string& bytes :
         {std::string(), std::string("B"), std::string("BM"),
          std::string("GIF89a\x01\x00\x01\x00", 10), std::string("BA\x1c\x00\x00\x00", 6),
          std::string("plain text")}) {
        EXPECT_FALSE(picture.LoadFromFile(dir.Write("other.bmp", bytes))) << bytes;
    }
}

TEST(Picture, PathsThatNameNoRegularFileFailWithoutBlocking) {
    TempDir dir;
    const std::string fifo = dir.File("fifo.bmp");
    // Opening a FIFO for reading normally waits until someone opens it for writing. Nobody does so
    // here, so a loader that simply opened the path would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Bitmap picture;
    // /dev/zero never reaches an end, so reading until the end of the file would not return
    // either. The folder, the missing file and the empty path must fail in the ordinary way.
    for (const std::string& path :
         {dir.path().string(), fifo, std::string("/dev/zero"), std::string("/dev/null"),
          dir.File("missing.bmp"), std::string()}) {
        EXPECT_FALSE(picture.LoadFromFile(path)) << path;
    }
}

TEST(Picture, LoadsFromANonAsciiPath) {
    TempDir dir;
    const std::vector<Colour> pixels = ThreeColours();
    Bitmap picture;
    // The name mixes letters that Latin-1 has with characters it lacks, so squeezing the path
    // through a one-byte character set would lose part of it.
    ASSERT_TRUE(picture.LoadFromFile(dir.Write("Grüße 音符.bmp", AsBmp(pixels))));
    EXPECT_EQ(Pixels(picture), pixels);
}

}  // namespace
}  // namespace pictone::test

namespace pictone::test {
namespace {

// High byte first, the order PNG uses for 16-bit samples and for the key values in tRNS: 0xFCFB
// becomes FC FB.
std::string Be16(std::uint16_t v) {
    return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
}

// 16-bit samples become round(v × 255 / 65535) in every colour type; a pixel of alpha 0, or of
// the transparency key (compared before rounding), is see-through, a partly transparent one keeps
// its colour.
TEST(Picture, SixteenBitSamplesRoundAndAlphaZeroOrTheKeyIsSeeThrough) {
    TempDir dir;
    // Samples around the rounding edges: 0x0080 -> 0, 0x7F7F -> 127, 0x7FFF -> 127,
    // 0x8000 -> 128, 0x807F -> 128, 0xFBFB -> 251, 0xFCFC -> 252.
    const std::vector<std::array<std::uint16_t, 3>> samples = {
        {0xFCFC, 0xFCFC, 0xFBFB}, {0x0080, 0x7F7F, 0x8080}, {0x8000, 0x807F, 0x7FFF}};
    // 65535 / 255 is 257, so a sample is divided by 257 and rounded. 0x8000 is 32768 / 257 =
    // 127.502 and gives 128, while 0x7FFF is 32767 / 257 = 127.498 and gives 127.
    const std::vector<Colour> rgb = {Rgb(252, 252, 251), Rgb(0, 127, 128), Rgb(128, 128, 127)};
    // The grey cases write the middle sample of each triple: 0xFCFC, 0x7F7F and 0x807F give 252,
    // 127 and 128.
    const std::vector<Colour> grey = {Rgb(252, 252, 252), Rgb(127, 127, 127), Rgb(128, 128, 128)};
    struct Case {
        const char* what;
        std::uint8_t colourType;
        std::string chunks;
        std::vector<Colour> expected;
    };
    const Colour see = kSeeThrough;
    // The key 0xFCFB is 64763 / 257 = 251.996 and rounds to 252 just like the sample 0xFCFC. That
    // case expects no see-through pixel, so a key compared after rounding would fail it.
    const std::vector<Case> cases = {
        {"RGB", 2, "", rgb},
        {"RGB with a key on the first colour",
         2,
         PngChunk("tRNS", Be16(0xFCFC) + Be16(0xFCFC) + Be16(0xFBFB)),
         {see, rgb[1], rgb[2]}},
        {"RGB with a key that only rounds to the first colour", 2,
         PngChunk("tRNS", Be16(0xFCFB) + Be16(0xFCFC) + Be16(0xFBFB)), rgb},
        {"RGBA, alpha 0 then 1", 6, "", {see, rgb[1], rgb[2]}},
        {"grey", 0, "", grey},
        {"grey with a key", 0, PngChunk("tRNS", Be16(0x7F7F)), {grey[0], see, grey[2]}},
        {"grey and alpha 0 then 1", 4, "", {see, grey[1], grey[2]}},
    };
    for (const Case& c : cases) {
        PngFields f;
        f.width = 3;
        f.depth = 16;
        f.colourType = c.colourType;
        f.chunks = c.chunks;
        f.row = [&](std::uint32_t) {
            std::string row;
            for (const auto& s : samples) {
                // Comparing addresses tells the first sample from the others. Their alpha of 1 is
                // the smallest above zero and would round to 0 in eight bits, so the pixels keep
                // their colour only if alpha is tested at its full 16 bits.
                const std::string alpha = Be16(&s == &samples[0] ? 0 : 1);
                switch (c.colourType) {
                    case 0:
                        row += Be16(s[1]);
                        break;
                    case 4:
                        row += Be16(s[1]) + alpha;
                        break;
                    case 2:
                        row += Be16(s[0]) + Be16(s[1]) + Be16(s[2]);
                        break;
                    default:
                        row += Be16(s[0]) + Be16(s[1]) + Be16(s[2]) + alpha;
                        break;
                }
            }
            return row;
        };
        Bitmap picture;
        ASSERT_TRUE(picture.LoadFromFile(dir.Write("deep.png", MakePng(f)))) << c.what;
        EXPECT_EQ(Pixels(picture), c.expected) << c.what;
    }
}

// Eight bits and fewer: palette entries of alpha 0 (also one that repeats an opaque entry's
// colour), the grey key of a 2-bit picture, RGBA and grey with alpha 0. The stored colour of a
// see-through pixel is black, as paint programs store it, and is not a colour of the picture.
TEST(Picture, EightBitSeeThroughPixels) {
    TempDir dir;
    const Colour see = kSeeThrough;
    struct Case {
        const char* what;
        std::uint8_t depth;
        std::uint8_t colourType;
        std::string chunks;
        // The packed bytes of the single row; the height stays at its default of 1.
        std::string row;
        std::vector<Colour> expected;
    };
    // Entries 0 and 2 are both black, but just entry 2 gets alpha 0. Whether a pixel is
    // see-through must therefore follow its index and not its colour. The length is given because
    // the text is full of zero bytes.
    const std::string plte("\0\0\0\xff\0\0\0\0\0", 9);  // black, red, black
    // The 2-bit row 0x1B is 00 01 10 11: levels 0, 1 and 2, with the last pair unused at width 3.
    // Level 1 is the key and level 2 becomes 2 * 255 / 3 = 170. Alpha values of 0x80 and 0x01
    // appear as well, to show that a partly transparent pixel keeps its colour.
    const std::vector<Case> cases = {
        {"palette, third entry alpha 0",
         8,
         3,
         PngChunk("PLTE", plte) + PngChunk("tRNS", std::string("\xff\x80\x00", 3)),
         std::string("\0\1\2", 3),
         {Rgb(0, 0, 0), Rgb(255, 0, 0), see}},
        {"2-bit grey, key level 1",
         2,
         0,
         PngChunk("tRNS", Be16(1)),
         std::string("\x1b", 1),
         {Rgb(0, 0, 0), see, Rgb(170, 170, 170)}},
        {"8-bit grey, key 0x40",
         8,
         0,
         PngChunk("tRNS", Be16(0x40)),
         std::string("\x40\x41\x00", 3),
         {see, Rgb(0x41, 0x41, 0x41), Rgb(0, 0, 0)}},
        {"RGBA",
         8,
         6,
         "",
         std::string("\0\0\0\0\0\0\0\xff\xff\0\0\x01", 12),
         {see, Rgb(0, 0, 0), Rgb(255, 0, 0)}},
        {"grey and alpha",
         8,
         4,
         "",
         std::string("\0\0\0\xff\x80\x01", 6),
         {see, Rgb(0, 0, 0), Rgb(128, 128, 128)}},
    };
    for (const Case& c : cases) {
        PngFields f;
        f.width = 3;
        f.depth = c.depth;
        f.colourType = c.colourType;
        f.chunks = c.chunks;
        f.row = [&](std::uint32_t) { return c.row; };
        Bitmap picture;
        ASSERT_TRUE(picture.LoadFromFile(dir.Write("see.png", MakePng(f)))) << c.what;
        EXPECT_EQ(Pixels(picture), c.expected) << c.what;
    }
}

// Palette indexes past the palette make the file unreadable, in a stored picture as in one over
// the row limit; so does a file whose data ends before its last row.
TEST(Picture, PngPaletteIndexesAndDataAreChecked) {
    TempDir dir;
    PngFields f;
    f.width = 4;
    f.height = 3;
    f.depth = 2;
    f.colourType = 3;
    f.chunks = PngChunk("PLTE", std::string("\xff\0\0\0\xff\0\0\0\xff", 9));
    // Four 2-bit pixels fill one byte. 0x1A is 00 01 10 10, the indexes 0, 1, 2, 2; 0x1B ends in
    // index 3, one past the three palette entries. It appears in the last row alone, so the check
    // must reach the end of the picture.
    f.row = [](std::uint32_t y) { return std::string(1, y == 2 ? '\x1b' : '\x1a'); };
    Bitmap picture;
    EXPECT_FALSE(picture.LoadFromFile(dir.Write("p.png", MakePng(f))));
    f.row = [](std::uint32_t) { return std::string(1, '\x1a'); };
    ASSERT_TRUE(picture.LoadFromFile(dir.Write("p.png", MakePng(f))));
    // The fourth pixel of the top row has index 2, the last valid entry, which is blue.
    EXPECT_EQ(Pixels(picture)[3], Rgb(0, 0, 255));
    // Three sound rows against a limit of two: the file is readable, so the height is the reason
    // given.
    EXPECT_EQ(LoadPicture(dir.Write("p.png", MakePng(f)), 2, picture), LoadOutcome::kTooHigh);
    // The compressed stream is closed properly but holds two rows of the three in the header.
    f.rowsWritten = 2;
    EXPECT_FALSE(picture.LoadFromFile(dir.Write("p.png", MakePng(f))));
    // The same limit of two now gives kUnreadable: a picture over the row limit is still read to
    // its end before it is called too high.
    EXPECT_EQ(LoadPicture(dir.Write("p.png", MakePng(f)), 2, picture), LoadOutcome::kUnreadable);
}

}  // namespace
}  // namespace pictone::test

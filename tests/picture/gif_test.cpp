// GIF pictures: static, interlaced and with local tables, animations composed by each disposal
// method, see-through pixels, and the files that are refused.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "gif_writer.h"
#include "picture/bitmap.h"
#include "picture/imageload.h"
#include "picture_helpers.h"
#include "temp_dir.h"

namespace pictone::test {
namespace {

const Colour kRed = Rgb(255, 0, 0);
const Colour kTeal = Rgb(0, 128, 128);
const Colour kCream = Rgb(250, 240, 200);
const Colour kBlack = Rgb(0, 0, 0);
constexpr Colour kSee = kSeeThrough;

LoadOutcome Decode(const std::string& bytes, Bitmap& picture, int maxRows = 75, bool threads = true,
                   unsigned threadCount = 0) {
    DecodeOptions options;
    options.threads = threads;
    options.threadCount = threadCount;
    return DecodePicture(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), maxRows,
        picture, options);
}

// A width × height picture of three colours, top row first.
std::vector<Colour> Pattern(int width, int height) {
    std::vector<Colour> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels.push_back((x + 2 * y) % 3 == 0 ? kRed : (x * y) % 2 == 0 ? kTeal : kCream);
        }
    }
    return pixels;
}

TEST(Gif, StaticAndInterlacedPicturesDecodeExactly) {
    // Heights that leave each of the four interlace passes empty or short.
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{
             {5, 1}, {5, 2}, {3, 4}, {7, 5}, {4, 9}, {2, 17}, {300, 75}}) {
        const std::vector<Colour> pixels = Pattern(width, height);
        for (const bool interlaced : {false, true}) {
            Bitmap picture;
            ASSERT_EQ(Decode(MakeGifPicture(width, height, pixels, interlaced), picture),
                      LoadOutcome::kLoaded)
                << width << "x" << height << " interlaced " << interlaced;
            EXPECT_EQ(picture.Width(), width);
            EXPECT_EQ(picture.Height(), height);
            EXPECT_EQ(Pixels(picture), pixels) << width << "x" << height << " " << interlaced;
            EXPECT_TRUE(picture.IsIndexed());
        }
    }
}

TEST(Gif, LocalTablesAndEqualEntriesGiveOneColourEach) {
    // No global table: the frame's own table, which holds red twice.
    GifFields f;
    f.width = 3;
    f.height = 2;
    GifFrameFields frame;
    frame.width = 3;
    frame.height = 2;
    frame.localTable = {kRed, kTeal, kRed, kCream};
    frame.indexes = {0, 1, 2, 3, 2, 0};
    f.frames = {frame};
    Bitmap picture;
    ASSERT_EQ(Decode(MakeGif(f), picture), LoadOutcome::kLoaded);
    EXPECT_EQ(Pixels(picture), (std::vector<Colour>{kRed, kTeal, kRed, kCream, kRed, kRed}));
    EXPECT_EQ(CountColours(picture), 3u);

    // A local table overrides the global one for its frame only.
    f.globalTable = {kBlack, kCream};
    GifFrameFields second = frame;
    second.localTable.clear();
    second.indexes = {1, 1, 1, 0, 0, 0};
    f.frames = {frame, second};
    ASSERT_EQ(Decode(MakeGif(f), picture), LoadOutcome::kLoaded);
    EXPECT_EQ(picture.Width(), 6);
    EXPECT_EQ(Pixels(picture), (std::vector<Colour>{kRed, kTeal, kRed, kCream, kCream, kCream,
                                                    kCream, kRed, kRed, kBlack, kBlack, kBlack}));
}

// Frames on a 3 × 2 screen: a full first frame, then a 2 × 1 frame at (1, 1) whose second pixel
// is transparent, then a 1 × 1 frame at (0, 0). The second frame's disposal decides what the
// third is drawn on.
TEST(Gif, AnimationFramesAreComposedByTheirDisposalSideBySide) {
    struct Case {
        int disposal;
        std::vector<Colour> third;  // the third frame's screen, row by row
    };
    // Frame 2 shows R T T / C R T (its transparent pixel leaves the teal beneath).
    const std::vector<Case> cases = {
        {0, {kBlack, kTeal, kTeal, kCream, kRed, kTeal}},   // none: left in place
        {1, {kBlack, kTeal, kTeal, kCream, kRed, kTeal}},   // do not dispose
        {2, {kBlack, kTeal, kTeal, kCream, kSee, kSee}},    // back to see-through
        {3, {kBlack, kTeal, kTeal, kCream, kTeal, kTeal}},  // back to what was beneath
    };
    for (const Case& c : cases) {
        GifFields f;
        f.width = 3;
        f.height = 2;
        f.globalTable = {kRed, kTeal, kCream, kBlack};
        GifFrameFields first;
        first.width = 3;
        first.height = 2;
        first.indexes = {0, 1, 1, 2, 1, 1};
        GifFrameFields second;
        second.left = 1;
        second.top = 1;
        second.width = 2;
        second.height = 1;
        second.transparent = 3;
        second.disposal = c.disposal;
        second.control = true;
        second.indexes = {0, 3};
        GifFrameFields third;
        third.indexes = {3};
        f.frames = {first, second, third};
        Bitmap picture;
        ASSERT_EQ(Decode(MakeGif(f), picture), LoadOutcome::kLoaded) << c.disposal;
        ASSERT_EQ(picture.Width(), 9);
        ASSERT_EQ(picture.Height(), 2);
        const std::vector<Colour> expected = {
            kRed,   kTeal, kTeal, kRed,   kTeal, kTeal, c.third[0], c.third[1], c.third[2],
            kCream, kTeal, kTeal, kCream, kRed,  kTeal, c.third[3], c.third[4], c.third[5]};
        EXPECT_EQ(Pixels(picture), expected) << "disposal " << c.disposal;
    }
}

TEST(Gif, TransparentIndexAndUncoveredScreenAreSeeThrough) {
    // The transparent entry stores black, as the outline does: only the index tells them apart.
    const std::vector<Colour> pixels = {kSee, kBlack, kSee, kBlack, kRed, kBlack};
    Bitmap picture;
    ASSERT_EQ(Decode(MakeGifPicture(3, 2, pixels), picture), LoadOutcome::kLoaded);
    EXPECT_EQ(Pixels(picture), pixels);

    // A 1 × 1 frame on a 3 × 1 screen; the screen also grows to hold a frame that lies past it.
    GifFields f;
    f.width = 3;
    f.height = 1;
    f.globalTable = {kRed, kTeal};
    GifFrameFields frame;
    frame.left = 1;
    frame.indexes = {1};
    f.frames = {frame};
    ASSERT_EQ(Decode(MakeGif(f), picture), LoadOutcome::kLoaded);
    EXPECT_EQ(Pixels(picture), (std::vector<Colour>{kSee, kTeal, kSee}));
    f.frames[0].left = 4;
    f.frames[0].top = 1;
    ASSERT_EQ(Decode(MakeGif(f), picture), LoadOutcome::kLoaded);
    EXPECT_EQ(picture.Width(), 5);
    EXPECT_EQ(picture.Height(), 2);
    EXPECT_EQ(picture.Pixel(4, 1), kTeal);
    EXPECT_EQ(picture.Pixel(0, 0), kSee);
}

TEST(Gif, MoreThan256ColoursAcrossFramesAreHeldAsColourValues) {
    // Two frames with 200 different colours each.
    GifFields f;
    f.width = 200;
    f.height = 1;
    for (int k = 0; k < 2; ++k) {
        GifFrameFields frame;
        frame.width = 200;
        for (int i = 0; i < 200; ++i) {
            frame.localTable.push_back(Rgb(static_cast<unsigned>(i), static_cast<unsigned>(k), 7));
            frame.indexes.push_back(static_cast<std::uint8_t>(i));
        }
        f.frames.push_back(frame);
    }
    Bitmap picture;
    ASSERT_EQ(Decode(MakeGif(f), picture), LoadOutcome::kLoaded);
    EXPECT_FALSE(picture.IsIndexed());
    EXPECT_EQ(picture.Width(), 400);
    EXPECT_EQ(picture.Pixel(5, 0), Rgb(5, 0, 7));
    EXPECT_EQ(picture.Pixel(205, 0), Rgb(5, 1, 7));
}

// A large animation's frames are decoded side by side: the same picture for any number of
// threads as on one, and the same outcome when a frame early, in the middle or late is damaged.
TEST(Gif, LargeAnimationsDecodeTheSameOnAnyNumberOfThreads) {
    GifFields f;
    f.width = 3000;
    f.height = 75;
    f.globalTable = {kRed, kTeal, kCream, kBlack};
    for (int k = 0; k < 20; ++k) {
        GifFrameFields frame;
        frame.left = k % 2;
        frame.width = f.width - 1;
        frame.height = f.height - k % 3;
        frame.transparent = k % 4 == 1 ? 3 : -1;
        frame.disposal = k % 4;
        frame.interlaced = k % 5 == 0;
        for (int i = 0; i < frame.width * frame.height; ++i) {
            frame.indexes.push_back(static_cast<std::uint8_t>((i / (7 + k) + i / 3000) % 4));
        }
        f.frames.push_back(frame);
    }
    const std::string file = MakeGif(f);
    Bitmap one;
    ASSERT_EQ(Decode(file, one, 75, false), LoadOutcome::kLoaded);
    EXPECT_EQ(one.Width(), 60000);
    EXPECT_EQ(one.Pixel(2999, 0), kSeeThrough);  // frame 0 leaves the last column uncovered
    // 0: one a core; more threads than are ever started.
    const unsigned counts[] = {1, 2, 3, 8, 0, 40};
    for (const unsigned count : counts) {
        Bitmap picture;
        ASSERT_EQ(Decode(file, picture, 75, true, count), LoadOutcome::kLoaded) << count;
        EXPECT_EQ(Pixels(picture), Pixels(one)) << count;
    }
    // A byte of the data of the first, a middle and the last frame changed.
    for (const std::size_t at : {std::size_t{1000}, file.size() / 2, file.size() - 1000}) {
        std::string damaged = file;
        damaged[at] = static_cast<char>(damaged[at] ^ 0xFF);
        Bitmap alone;
        const LoadOutcome expected = Decode(damaged, alone, 75, false);
        for (const unsigned count : counts) {
            Bitmap picture;
            EXPECT_EQ(Decode(damaged, picture, 75, true, count), expected) << at << " " << count;
            EXPECT_EQ(Pixels(picture), Pixels(alone)) << at << " " << count;
        }
    }
    // Frame 12 draws 18 colours of a local table: composing stops there while later frames are
    // being decoded, and the refusal tells the same colours for any number of threads.
    GifFields many = f;
    for (int i = 0; i < 18; ++i) {
        many.frames[12].localTable.push_back(Rgb(i, 100, 200));
    }
    for (std::size_t i = 0; i < many.frames[12].indexes.size(); ++i) {
        many.frames[12].indexes[i] = static_cast<std::uint8_t>(i % 18);
    }
    const std::string refused = MakeGif(many);
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(refused.data()), refused.size());
    std::vector<Colour> alone;
    for (const unsigned count : {0u, 1u, 3u, 8u}) {
        ColourRefusal refusal;
        DecodeOptions options;
        options.threads = count > 0;
        options.threadCount = count;
        options.maxColours = 17;
        options.refusal = &refusal;
        Bitmap picture;
        ASSERT_EQ(DecodePicture(bytes, 75, picture, options), LoadOutcome::kTooManyColours)
            << count;
        ASSERT_GE(refusal.colours.size(), 18u) << count;
        if (count == 0) {
            alone = refusal.colours;
        }
        EXPECT_EQ(refusal.colours, alone) << count;
    }
}

// A 2 × height GIF of one frame whose LZW data (minimum code size minCodeSize) is `data`, as one
// sub-block; with a global table of black and red, or with no table at all; with a graphic
// control extension naming `transparent` when it is not -1.
std::string GifWithData(const std::string& data, int height = 2, bool table = true,
                        int minCodeSize = 2, int transparent = -1) {
    std::string file(transparent < 0 ? "GIF87a\x02\x00" : "GIF89a\x02\x00", 8);
    file += static_cast<char>(height);
    file += std::string("\x00", 1) + (table ? '\x80' : '\x00') + std::string("\x00\x00", 2);
    if (table) {
        file += std::string("\x00\x00\x00\xff\x00\x00", 6);
    }
    if (transparent >= 0) {
        file += std::string("\x21\xf9\x04\x01\x00\x00", 6);
        file += static_cast<char>(transparent);
        file += '\0';
    }
    file += std::string("\x2c\0\0\0\0\x02\x00", 7);
    file += static_cast<char>(height);
    file += std::string("\x00\x00", 2);
    file += static_cast<char>(minCodeSize);
    file += static_cast<char>(data.size());
    file += data;
    return file + std::string("\x00\x3b", 2);
}

// LZW data from codes given with their sizes in bits, packed first bit lowest.
std::string Codes(const std::vector<std::pair<int, int>>& codes) {
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (const auto& [code, size] : codes) {
        bits |= static_cast<std::uint32_t>(code) << count;
        count += size;
        for (; count >= 8; count -= 8, bits >>= 8) {
            out += static_cast<char>(bits & 0xFF);
        }
    }
    if (count > 0) {
        out += static_cast<char>(bits & 0xFF);
    }
    return out;
}

TEST(Gif, DamagedFilesAreRefused) {
    TempDir dir;
    const std::string sound = MakeGifPicture(7, 5, Pattern(7, 5), true);
    Bitmap picture;
    for (std::size_t length = 0; length < sound.size(); ++length) {
        EXPECT_EQ(Decode(sound.substr(0, length), picture), LoadOutcome::kUnreadable) << length;
        EXPECT_EQ(picture.Width(), 0);
    }
    // Codes, first bit lowest: clear, 0, 1, 1 in 3 bits, then 1 and end in 4: black red red red.
    const std::string good("\x44\x12\x05", 3);
    ASSERT_EQ(Decode(GifWithData(good), picture), LoadOutcome::kLoaded);
    EXPECT_EQ(Pixels(picture), (std::vector<Colour>{kBlack, kRed, kRed, kRed}));
    const std::vector<std::pair<const char*, std::string>> broken = {
        {"data ends after two pixels", std::string("\x44", 1)},
        {"end code after two pixels", std::string("\x44\x0a", 2)},
        {"a code not yet defined", std::string("\xc4\x01", 2)},
        {"index 2 past the two-entry table", std::string("\x54\x12\x05", 3)},
    };
    for (const auto& [what, data] : broken) {
        EXPECT_EQ(Decode(GifWithData(data), picture), LoadOutcome::kUnreadable) << what;
        EXPECT_EQ(picture.Width(), 0) << what;
    }
    EXPECT_EQ(Decode(GifWithData(good, 2, false), picture), LoadOutcome::kUnreadable)
        << "no colour table";
    std::string version = sound;
    version[4] = '8';
    EXPECT_EQ(Decode(version, picture), LoadOutcome::kUnreadable);
    // The name does not matter.
    ASSERT_TRUE(picture.LoadFromFile(dir.Write("really-a-gif.png", sound)));
    EXPECT_EQ(Pixels(picture), Pattern(7, 5));
}

// LZW codes of indexes (each below 2^minCodeSize) as a GIF encoder writes them: a clear code
// first, codes one bit wider once the next free code passes a power of two, and, once the table
// is full, either a clear code or (clearWhenFull false) the full table kept as it is.
std::string Lzw(const std::vector<std::uint8_t>& indexes, int minCodeSize, bool clearWhenFull) {
    const int clear = 1 << minCodeSize;
    int size = minCodeSize + 1;
    int next = clear + 2;
    std::map<std::pair<int, int>, int> table;
    std::vector<std::pair<int, int>> codes{{clear, size}};
    int string = indexes[0];
    for (std::size_t i = 1; i < indexes.size(); ++i) {
        const auto found = table.find({string, indexes[i]});
        if (found != table.end()) {
            string = found->second;
            continue;
        }
        codes.emplace_back(string, size);
        if (next < 4096) {
            table[{string, indexes[i]}] = next++;
            if (next > (1 << size) && size < 12) {
                ++size;
            }
        } else if (clearWhenFull) {
            codes.emplace_back(clear, size);
            table.clear();
            next = clear + 2;
            size = minCodeSize + 1;
        }
        string = indexes[i];
    }
    codes.emplace_back(string, size);
    codes.emplace_back(clear + 1, size);
    return Codes(codes);
}

// A one-frame GIF of width × height indexes coded by Lzw, in sub-blocks of up to 255 bytes, with
// a global table of four colours.
std::string GifOfCodes(int width, int height, int minCodeSize, const std::string& data) {
    std::string file("GIF87a", 6);
    const auto put16 = [&](int v) {
        file += static_cast<char>(v & 0xFF);
        file += static_cast<char>(v >> 8);
    };
    put16(width);
    put16(height);
    file += std::string("\x81\0\0", 3);
    for (const Colour c : {kBlack, kRed, kTeal, kCream}) {
        file += {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                 static_cast<char>(c >> 16)};
    }
    file += '\x2c';
    put16(0);
    put16(0);
    put16(width);
    put16(height);
    file += '\0';
    file += static_cast<char>(minCodeSize);
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::string block = data.substr(at, 255);
        file += static_cast<char>(block.size());
        file += block;
    }
    return file + std::string("\0\x3b", 2);
}

// Encoders either clear a full table or keep coding with it: both decode exactly, at every
// minimum code size the indexes allow.
TEST(Gif, AFullTableIsClearedOrKeptAsTheEncoderChose) {
    constexpr int kWidth = 2000;
    constexpr int kHeight = 75;
    std::vector<std::uint8_t> indexes;
    std::vector<Colour> pixels;
    const Colour colours[4] = {kBlack, kRed, kTeal, kCream};
    std::minstd_rand noise(7);
    for (int i = 0; i < kWidth * kHeight; ++i) {
        // Long runs and noise, so that the table fills many times over.
        const auto index = static_cast<std::uint8_t>(i % 977 < 300 ? 1 : noise() % 4);
        indexes.push_back(index);
        pixels.push_back(colours[index]);
    }
    for (const int minCodeSize : {2, 5, 8}) {
        for (const bool clearWhenFull : {true, false}) {
            const std::string data = Lzw(indexes, minCodeSize, clearWhenFull);
            ASSERT_GT(data.size(), 3 * 4096 * 12 / 8) << "the table fills at least three times";
            Bitmap picture;
            ASSERT_EQ(Decode(GifOfCodes(kWidth, kHeight, minCodeSize, data), picture),
                      LoadOutcome::kLoaded)
                << minCodeSize << " " << clearWhenFull;
            EXPECT_EQ(Pixels(picture), pixels) << minCodeSize << " " << clearWhenFull;
        }
    }
}

// Minimum code size 2: literals 0-3, clear 4, end 5; codes of 3 bits until code 7 is taken, then
// of 4. A code that the table does not hold yet, wherever it stands, and a code size the format
// does not allow refuse the file: no pixel is made up for them.
TEST(Gif, BrokenLzwCodesAreRefusedNeverDecoded) {
    Bitmap picture;
    // Code 6 right after 1 is the next free code: the string before and its first index again.
    const std::string good = Codes({{4, 3}, {1, 3}, {6, 3}, {0, 3}, {5, 4}});
    ASSERT_EQ(Decode(GifWithData(good), picture), LoadOutcome::kLoaded);
    EXPECT_EQ(Pixels(picture), (std::vector<Colour>{kRed, kRed, kRed, kBlack}));
    // Minimum code size 1 (literals 0-1, clear 2, end 3): 2 bits, then 3 from the second code.
    ASSERT_EQ(
        Decode(GifWithData(Codes({{2, 2}, {1, 2}, {0, 3}, {1, 3}, {1, 3}, {3, 3}}), 2, true, 1),
               picture),
        LoadOutcome::kLoaded);
    EXPECT_EQ(Pixels(picture), (std::vector<Colour>{kRed, kBlack, kRed, kRed}));

    const struct {
        const char* what;
        std::string data;
        int height;
        int minCodeSize;
    } broken[] = {
        {"clear, 0, 7, end: code 7 is not defined yet", Codes({{4, 3}, {0, 3}, {7, 3}, {5, 3}}), 1,
         2},
        {"the next free code right after clear", Codes({{4, 3}, {6, 3}, {0, 3}, {5, 4}}), 2, 2},
        {"code 9 when 8 is the next free one",
         Codes({{4, 3}, {0, 3}, {1, 3}, {1, 3}, {9, 4}, {5, 4}}), 2, 2},
        {"an undefined code instead of the end code, once the frame is complete",
         Codes({{4, 3}, {0, 3}, {1, 3}, {1, 3}, {1, 4}, {12, 4}}), 2, 2},
        {"minimum code size 0", good, 2, 0},
        {"minimum code size 9", good, 2, 9},
        {"minimum code size 12", good, 2, 12},
    };
    for (const auto& c : broken) {
        EXPECT_EQ(Decode(GifWithData(c.data, c.height, true, c.minCodeSize), picture),
                  LoadOutcome::kUnreadable)
            << c.what;
        EXPECT_EQ(picture.Width(), 0) << c.what;
        // The check of a picture over the row limit is as strict.
        EXPECT_EQ(Decode(GifWithData(c.data, 2, true, c.minCodeSize), picture, 1),
                  LoadOutcome::kUnreadable)
            << c.what;
    }
}

// Writers (gifsicle, ImageMagick) name a transparent index one past a table that they never draw
// as a colour: its pixels are see-through like any transparent index's; other indexes past the
// table are still refused.
TEST(Gif, ATransparentIndexPastTheTableIsSeeThrough) {
    Bitmap picture;
    const std::string pixels = Codes({{4, 3}, {3, 3}, {0, 3}, {3, 3}, {1, 4}, {5, 4}});
    ASSERT_EQ(Decode(GifWithData(pixels, 2, true, 2, 3), picture), LoadOutcome::kLoaded);
    EXPECT_EQ(Pixels(picture), (std::vector<Colour>{kSee, kBlack, kSee, kRed}));
    EXPECT_EQ(Decode(GifWithData(pixels, 2, true, 2, 2), picture), LoadOutcome::kUnreadable)
        << "index 3 is past the table and not the transparent one";
    // The check of a picture over the row limit accepts it too.
    EXPECT_EQ(Decode(GifWithData(pixels, 2, true, 2, 3), picture, 1), LoadOutcome::kTooHigh);
}

// Every frame's data is checked before any pixel is stored: a broken last frame refuses the file
// as unreadable, even when an earlier frame shows more colours than the limit.
TEST(Gif, ABrokenFrameRefusesTheFileBeforeAnyColourIsCounted) {
    GifFields f;
    f.width = 6;
    f.height = 3;
    GifFrameFields frame;
    frame.width = 6;
    frame.height = 3;
    for (int i = 0; i < 18; ++i) {
        f.globalTable.push_back(Rgb(static_cast<unsigned>(10 * i), 0, 0));
        frame.indexes.push_back(static_cast<std::uint8_t>(i));
    }
    f.frames = {frame};
    std::string file = MakeGif(f);
    // A second frame of one pixel whose minimum code size is 0, before the trailer.
    file.pop_back();
    file += std::string("\x2c\0\0\0\0\x01\0\x01\0\0\0\x02\x44\x01\0\x3b", 16);
    Bitmap picture;
    DecodeOptions options;
    options.maxColours = 17;
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    EXPECT_EQ(DecodePicture(bytes, 75, picture, options), LoadOutcome::kUnreadable);
    EXPECT_EQ(DecodePicture(bytes, 2, picture, options), LoadOutcome::kUnreadable) << "too high";
    // With a sound second frame, the colours refuse it.
    file[file.size() - 6] = '\x02';
    EXPECT_EQ(DecodePicture(bytes, 75, picture, options), LoadOutcome::kTooManyColours);
}

// The colours a picture shows are known from every frame's codes before any pixel is stored:
// only the indexes its pixels use count (not the rest of the table, nor a transparent index), an
// 18th colour in the last frame refuses the picture with the colours in the order the frames
// show them, and a picture too high is told so first.
TEST(Gif, ColoursShownByTheFramesAreCountedBeforeAnyPixelIsStored) {
    std::vector<Colour> table;
    for (int i = 0; i < 20; ++i) {
        table.push_back(Rgb(static_cast<unsigned>(10 * i + 5), 40, 200));
    }
    // Three 4 × 2 frames side by side: colours 3, 2, 1, 0, 4 to 15, then 16 and the last pixel.
    auto animation = [&](std::uint8_t last) {
        GifFields f;
        f.width = 4;
        f.height = 2;
        f.globalTable = table;
        f.frames.assign(3, GifFrameFields{});
        for (GifFrameFields& frame : f.frames) {
            frame.width = 4;
            frame.height = 2;
        }
        f.frames[0].indexes = {3, 2, 1, 0, 4, 5, 6, 7};
        f.frames[1].indexes = {8, 9, 10, 11, 12, 13, 14, 15};
        f.frames[2].indexes = {16, 16, 16, 16, 16, 16, 16, last};
        return f;
    };
    std::vector<Colour> shown = {table[3], table[2], table[1], table[0]};
    shown.insert(shown.end(), table.begin() + 4, table.begin() + 18);

    GifFields transparent = animation(17);
    transparent.frames[2].transparent = 17;
    transparent.frames[2].control = true;
    GifFields local = animation(0);  // the last frame's own table: index 0 is a new colour
    local.frames[2].localTable = {table[17], table[16]};
    local.frames[2].indexes = {1, 1, 1, 1, 1, 1, 1, 0};
    GifFields manyTables = animation(17);  // 256 more colours in a table: held as colour values
    manyTables.frames[1].localTable = table;
    for (int i = 0; i < 236; ++i) {
        manyTables.frames[1].localTable.push_back(Rgb(static_cast<unsigned>(i), 1, 2));
    }
    const struct {
        const char* what;
        GifFields fields;
        int maxRows;
        LoadOutcome expected;
    } cases[] = {
        {"18th colour in the last pixel", animation(17), 75, LoadOutcome::kTooManyColours},
        {"18th colour from a local table", local, 75, LoadOutcome::kTooManyColours},
        {"tables of more than 256 colours", manyTables, 75, LoadOutcome::kTooManyColours},
        {"too high as well", animation(17), 1, LoadOutcome::kTooHigh},
        {"18th index transparent", transparent, 75, LoadOutcome::kLoaded},
        {"17 of the table's 20 colours used", animation(16), 75, LoadOutcome::kLoaded},
    };
    for (const auto& c : cases) {
        const std::string file = MakeGif(c.fields);
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
        for (const bool threads : {false, true}) {
            ColourRefusal refusal;
            DecodeOptions options;
            options.threads = threads;
            options.maxColours = 17;
            options.refusal = &refusal;
            Bitmap picture;
            ASSERT_EQ(DecodePicture(bytes, c.maxRows, picture, options), c.expected) << c.what;
            if (c.expected == LoadOutcome::kLoaded) {
                EXPECT_EQ(picture.Width(), 12) << c.what;
                EXPECT_EQ(CountColours(picture), 17u) << c.what;
                continue;
            }
            EXPECT_EQ(picture.Width(), 0) << c.what;
            if (c.expected == LoadOutcome::kTooManyColours) {
                EXPECT_EQ(refusal.height, 2) << c.what;
                EXPECT_EQ(refusal.colours, shown) << c.what;
            }
        }
    }
}

TEST(Gif, TallPicturesAreCheckedButNeverStored) {
    const std::string tall = MakeGifPicture(3, 76, Pattern(3, 76), true);
    Bitmap picture;
    EXPECT_EQ(Decode(tall, picture), LoadOutcome::kTooHigh);
    EXPECT_EQ(picture.Width(), 0);
    EXPECT_EQ(Decode(tall, picture, 76), LoadOutcome::kLoaded);
    // A damaged tall file is unreadable, not too high: its data ends after four pixels.
    EXPECT_EQ(Decode(GifWithData(std::string("\x44\x12\x05", 3), 76), picture),
              LoadOutcome::kUnreadable);

    // A huge screen with a 1 × 1 frame: refused at once as too high.
    GifFields f;
    f.width = 65535;
    f.height = 65535;
    f.globalTable = {kRed, kTeal};
    f.frames = {GifFrameFields{}};
    f.frames[0].indexes = {1};
    EXPECT_EQ(Decode(MakeGif(f), picture), LoadOutcome::kTooHigh);
    // As wide a screen of 75 rows loads.
    f.height = 75;
    ASSERT_EQ(Decode(MakeGif(f), picture), LoadOutcome::kLoaded);
    EXPECT_EQ(picture.Width(), 65535);
    EXPECT_EQ(picture.Pixel(0, 0), kTeal);
    EXPECT_EQ(picture.Pixel(1, 0), kSee);
}

// Frames side by side may make a picture far larger than the file: a sound one loads up to the
// widest picture, whatever its bytes, and a wider one is refused as too wide before any pixel is
// decoded, even when it is also too high.
TEST(Gif, FramesSideBySideLoadUpToTheWidestPicture) {
    GifFields f;
    f.width = 65535;
    f.height = 75;
    f.globalTable = {kRed, kTeal};
    f.frames.assign(14, GifFrameFields{});
    f.frames[0].indexes = {1};
    for (std::size_t k = 1; k < f.frames.size(); ++k) {
        f.frames[k].indexes = {0};
        f.frames[k].left = static_cast<int>(k);
    }
    const std::string fourteen = MakeGif(f);
    ASSERT_LT(fourteen.size(), 300u);
    Bitmap picture;
    ASSERT_EQ(Decode(fourteen, picture), LoadOutcome::kLoaded);
    EXPECT_EQ(picture.Width(), 14 * 65535);
    EXPECT_EQ(picture.Pixel(0, 0), kTeal);
    EXPECT_EQ(picture.Pixel(13 * 65535 + 13, 0), kRed);
    EXPECT_EQ(picture.Pixel(13 * 65535 + 14, 0), kSee);

    // 128 frames of 32,768 columns are exactly the widest picture; one more frame is too wide.
    f.width = 32768;
    f.height = 1;
    f.frames.assign(128, f.frames[0]);
    ASSERT_EQ(Decode(MakeGif(f), picture), LoadOutcome::kLoaded);
    EXPECT_EQ(picture.Width(), kMaxColumns);
    f.frames.push_back(f.frames[0]);
    EXPECT_EQ(Decode(MakeGif(f), picture), LoadOutcome::kTooWide);
    EXPECT_EQ(picture.Width(), 0);
    f.height = 65535;
    EXPECT_EQ(Decode(MakeGif(f), picture), LoadOutcome::kTooWide);
}

}  // namespace
}  // namespace pictone::test

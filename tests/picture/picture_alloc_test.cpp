// Loading never asks for much more memory than the file's data can fill, and a picture over the
// row limit costs a few rows, however tall it is: every allocation made through operator new
// during a load is recorded (libpng's and zlib's go through it too), the largest request and the
// peak of memory held at once. (This executable replaces the global operator new, so it has its
// own test program.)
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "gif_writer.h"
#include "picture/bitmap.h"
#include "picture/imageload.h"
#include "picture_helpers.h"
#include "temp_dir.h"

namespace {
std::atomic<std::size_t> largestRequest{0};
std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peakHeld{0};

void Raise(std::atomic<std::size_t>& most, std::size_t value) {
    std::size_t seen = most.load();
    while (value > seen && !most.compare_exchange_weak(seen, value)) {
    }
}

void* Recorded(void* p, std::size_t size) {
    if (p == nullptr) {
        return nullptr;
    }
    Raise(largestRequest, size);
    Raise(peakHeld, held += malloc_usable_size(p));
    return p;
}

void Free(void* p) {
    if (p != nullptr) {
        held -= malloc_usable_size(p);
        std::free(p);
    }
}
}  // namespace

void* operator new(std::size_t size) {
    if (void* p = Recorded(std::malloc(size == 0 ? 1 : size), size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Recorded(std::malloc(size == 0 ? 1 : size), size);
}
// Large picture storage asks for memory aligned to huge pages.
void* operator new(std::size_t size, std::align_val_t alignment) {
    const auto align = static_cast<std::size_t>(alignment);
    if (void* p = Recorded(std::aligned_alloc(align, (size + align - 1) / align * align), size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p, std::align_val_t) noexcept {
    Free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    Free(p);
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* p) noexcept {
    Free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Free(p);
}
void operator delete[](void* p) noexcept {
    Free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Free(p);
}

namespace pictone::test {
namespace {

// A run-length picture may hold 256 pixels (bytes) for each byte of data; every other form
// needs at least one bit of data per pixel and may hold 4 bytes per pixel.
constexpr std::size_t kMostPerFileByte = 256;
constexpr std::size_t kSlack = 1 << 20;  // palette tables, tiles and the like

std::size_t LargestWhileLoading(const std::string& path) {
    Bitmap picture;
    largestRequest = 0;
    picture.LoadFromFile(path);
    return largestRequest.load();
}

TEST(PictureMemory, CorpusFilesAskForNoMoreThanTheirDataCanFill) {
    std::size_t checked = 0;
    for (const char* folder : {"b", "q", "g"}) {
        const std::filesystem::path dir =
            std::filesystem::path(PICTONE_TEST_DATA) / "bmpsuite" / folder;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::size_t size = entry.file_size();
            EXPECT_LE(LargestWhileLoading(entry.path().string()), size * kMostPerFileByte + kSlack)
                << entry.path();
            ++checked;
        }
    }
    EXPECT_GT(checked, 80u);
}

TEST(PictureMemory, HugeDeclaredSizesAreRefusedBeforeAllocating) {
    TempDir dir;
    struct Case {
        const char* what;
        BmpFields fields;
    };
    BmpFields mono;
    mono.width = 100000;
    mono.height = 100000;
    mono.bitsPerPixel = 1;
    mono.palette = {0, 0xFFFFFF};
    mono.rows.assign(4096, 0);
    BmpFields rle = mono;
    rle.bitsPerPixel = 8;
    rle.compression = 1;
    rle.rows = {0, 1};
    BmpFields wide = mono;
    wide.width = INT32_MAX;
    wide.height = 1;
    wide.bitsPerPixel = 32;
    wide.palette.clear();
    for (const Case& c : {Case{"1-bit", mono}, Case{"RLE8", rle}, Case{"32-bit", wide}}) {
        const std::string path = dir.Write("huge.bmp", MakeBmp(c.fields));
        Bitmap picture;
        EXPECT_FALSE(picture.LoadFromFile(path)) << c.what;
        EXPECT_LE(LargestWhileLoading(path), kSlack) << c.what;
    }
    // A sound PNG of one row of 16,777,216 16-bit grey pixels: too wide, refused from its header.
    PngFields png;
    png.width = 1 << 24;
    png.depth = 16;
    png.row = [](std::uint32_t) { return std::string(std::size_t{2} << 24, '\0'); };
    {
        const std::string path = dir.Write("wide.png", MakePng(png));
        Bitmap picture;
        EXPECT_FALSE(picture.LoadFromFile(path));
        EXPECT_LE(LargestWhileLoading(path), kSlack);
    }
    // A GIF of 200 frames of one pixel each on a screen 65,535 wide and 75 high.
    GifFields gif;
    gif.width = 65535;
    gif.height = 75;
    gif.globalTable = {0, 0xFFFFFF};
    gif.frames.assign(200, GifFrameFields{});
    for (auto& frame : gif.frames) {
        frame.indexes = {1};
    }
    const std::string path = dir.Write("huge.gif", MakeGif(gif));
    Bitmap picture;
    EXPECT_FALSE(picture.LoadFromFile(path));
    EXPECT_LE(LargestWhileLoading(path), kSlack);
}

// A picture over the row limit is decoded a row at a time and never stored: the memory held
// at once beyond the file's bytes stays within a few of its widest rows (8 bytes a pixel) and a
// fixed amount, whatever the height. A sound file is too high, a corrupt one unreadable.
TEST(PictureMemory, TallPicturesCostAFewRowsWhateverTheirHeight) {
    TempDir dir;
    constexpr int kLimit = 75;
    constexpr std::size_t kFixed = 512 << 10;  // decompressor state, tables, tiles
    struct Case {
        const char* what;
        std::string file;
        std::uint32_t width;
        LoadOutcome expected;
    };
    auto greyPng = [](std::uint32_t width, std::uint32_t height, std::uint8_t depth) {
        PngFields f;
        f.width = width;
        f.height = height;
        f.depth = depth;
        f.row = [=](std::uint32_t) { return std::string((width * depth + 7) / 8, '\0'); };
        return f;
    };
    PngFields badIndex = greyPng(8192, 65000, 2);
    badIndex.colourType = 3;
    badIndex.chunks = PngChunk("PLTE", std::string(9, '\x7f'));  // three entries
    badIndex.row = [](std::uint32_t y) { return std::string(2048, y == 64999 ? '\x03' : '\0'); };
    PngFields shortData = greyPng(8192, 65000, 1);
    shortData.rowsWritten = 64000;
    PngFields interlaced = greyPng(4096, 30000, 8);
    interlaced.interlace = 1;
    auto rle8 = [](std::int32_t width, std::int32_t height, std::uint8_t lastIndex) {
        BmpFields f;
        f.width = width;
        f.height = height;
        f.bitsPerPixel = 8;
        f.compression = 1;
        f.palette = {0, 0xFFFFFF};
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t left = width; left > 0; left -= 255) {
                f.rows.push_back(static_cast<std::uint8_t>(std::min(left, 255)));
                f.rows.push_back(y == height - 1 ? lastIndex : 1);
            }
            f.rows.push_back(0);
            f.rows.push_back(0);
        }
        return MakeBmp(f);
    };
    GifFields screen;
    screen.width = 65535;
    screen.height = 65535;
    screen.globalTable = {0, 0xFFFFFF};
    screen.frames = {GifFrameFields{}};
    screen.frames[0].indexes = {1};
    const std::string hugeScreen = MakeGif(screen);
    GifFields tall;
    tall.width = 4096;
    tall.height = 200;
    tall.globalTable = {0, 0xFF, 0xFF00, 0xFF0000};
    GifFrameFields frame;
    frame.width = tall.width;
    frame.height = tall.height;
    frame.interlaced = true;
    for (int i = 0; i < tall.width * tall.height; ++i) {
        frame.indexes.push_back(static_cast<std::uint8_t>((i / 7 + i / 4096) % 4));
    }
    tall.frames = {frame};
    const std::string tallGif = MakeGif(tall);
    const std::vector<Case> cases = {
        {"1-bit grey PNG", MakePng(greyPng(8192, 65000, 1)), 8192, LoadOutcome::kTooHigh},
        {"2-bit grey PNG", MakePng(greyPng(4096, 65000, 2)), 4096, LoadOutcome::kTooHigh},
        {"interlaced grey PNG", MakePng(interlaced), 4096, LoadOutcome::kTooHigh},
        {"RLE8 BMP", rle8(8192, 60000, 1), 8192, LoadOutcome::kTooHigh},
        {"palette PNG, bad index in the last row", MakePng(badIndex), 8192,
         LoadOutcome::kUnreadable},
        {"1-bit PNG, data ends early", MakePng(shortData), 8192, LoadOutcome::kUnreadable},
        {"RLE8 BMP, bad index in the last row", rle8(8192, 60000, 7), 8192,
         LoadOutcome::kUnreadable},
        {"GIF, a 1 x 1 frame on a screen 65,535 square", hugeScreen, 65535, LoadOutcome::kTooHigh},
        {"interlaced GIF", tallGif, 4096, LoadOutcome::kTooHigh},
        {"interlaced GIF, data ends early", tallGif.substr(0, tallGif.size() - 100) + "\0;", 4096,
         LoadOutcome::kUnreadable},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write("tall", c.file);
        Bitmap picture;
        const std::size_t before = held.load();
        peakHeld = before;
        EXPECT_EQ(LoadPicture(path, kLimit, picture), c.expected) << c.what;
        EXPECT_EQ(picture.Height(), 0) << c.what;
        const std::size_t extra = peakHeld.load() - before;
        EXPECT_LE(extra, c.file.size() + 4 * std::size_t{c.width} * 8 + kFixed) << c.what;
    }
}

// An animation whose 18th colour shows only in its last frame is refused for it without storing
// the picture: the memory held at once beyond the file's bytes stays within a few screens.
TEST(PictureMemory, AColourShownLateCostsAFewScreensNotThePicture) {
    TempDir dir;
    GifFields gif;
    gif.width = 4096;
    gif.height = 75;
    for (unsigned i = 0; i < 18; ++i) {
        gif.globalTable.push_back(0x102030u * (i + 1));
    }
    GifFrameFields frame;
    frame.width = gif.width;
    frame.height = gif.height;
    for (int i = 0; i < gif.width * gif.height; ++i) {
        frame.indexes.push_back(static_cast<std::uint8_t>((i / 5 + i / 4096) % 17));
    }
    gif.frames.assign(32, frame);
    gif.frames.back().indexes.back() = 17;
    const std::string file = MakeGif(gif);
    const std::string path = dir.Write("late.gif", file);
    const std::size_t screen = std::size_t{4096} * 75;
    Bitmap picture;
    ColourRefusal refusal;
    const std::size_t before = held.load();
    peakHeld = before;
    ASSERT_EQ(LoadPicture(path, 75, picture, 17, &refusal), LoadOutcome::kTooManyColours);
    EXPECT_EQ(refusal.colours.size(), 18u);
    EXPECT_LE(peakHeld.load() - before, file.size() + 8 * screen + (512 << 10));
    // With room for 18 colours it loads: the whole picture, 32 screens, is stored.
    ASSERT_EQ(LoadPicture(path, 75, picture, 18), LoadOutcome::kLoaded);
    EXPECT_EQ(picture.Width(), 32 * 4096);
}

}  // namespace
}  // namespace pictone::test

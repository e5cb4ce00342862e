// Loading never asks for much more memory than the file's data can fill: every allocation made
// through operator new during a load is recorded, and the largest is compared with the file size.
// (This executable replaces the global operator new, so it has its own test program.)
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "picture/bitmap.h"
#include "picture_helpers.h"
#include "temp_dir.h"

namespace {
std::atomic<std::size_t> largestRequest{0};

void Record(std::size_t size) {
    std::size_t seen = largestRequest.load();
    while (size > seen && !largestRequest.compare_exchange_weak(seen, size)) {
    }
}
}  // namespace

void* operator new(std::size_t size) {
    Record(size);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
// Large picture storage asks for memory aligned to huge pages.
void* operator new(std::size_t size, std::align_val_t alignment) {
    Record(size);
    const auto align = static_cast<std::size_t>(alignment);
    if (void* p = std::aligned_alloc(align, (size + align - 1) / align * align)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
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
}

}  // namespace
}  // namespace pictone::test

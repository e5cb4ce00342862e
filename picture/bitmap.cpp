/*
 * Fills a picture from row-major pixels, a file or storage a decoder has prepared. Assign tries
 * byte indexes first and starts again with whole colour values at the 257th distinct colour.
 * Either way the finished vectors are moved in by an Adopt method, which clears the old content
 * first.
 */
#include "picture/bitmap.h"

#include <unordered_map>

#include "picture/imageload.h"

namespace pictone {

namespace {

Colour StoredColour(Colour value) {
    // Masking kSeeThrough would turn it into 0, which is black; 0xFF112233 becomes 0x00112233.
    return value == kSeeThrough ? value : value & 0x00FFFFFFu;
}

}  // namespace

bool Bitmap::LoadFromFile(const std::string& path) {
    return LoadPicture(path, kNoRowLimit, *this) == LoadOutcome::kLoaded;
}

void Bitmap::Assign(int width, int height, std::span<const Colour> rowMajor) {
    Clear();
    if (width <= 0 || height <= 0) {
        return;
    }
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    std::vector<Colour> table;
    std::unordered_map<Colour, std::uint8_t> index;
    IndexStorage indexes(w * h);
    bool fits = true;
    for (std::size_t y = 0; y < h && fits; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            const Colour c = StoredColour(rowMajor[y * w + x]);
            // For a 257th colour the cast wraps to 0, but the size check below leaves before that
            // index is stored.
            auto [it, added] = index.try_emplace(c, static_cast<std::uint8_t>(table.size()));
            if (added) {
                if (table.size() == 256) {
                    fits = false;
                    break;
                }
                table.push_back(c);
            }
            // Turns rows into columns: in a 3 × 2 picture, pixel (1, 0) is read at 1 and written
            // at 2.
            indexes[x * h + y] = it->second;
        }
    }
    if (fits) {
        AdoptIndexed(width, height, std::move(table), std::move(indexes));
        return;
    }
    ColourStorage colours(w * h);
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            colours[x * h + y] = StoredColour(rowMajor[y * w + x]);
        }
    }
    AdoptColours(width, height, std::move(colours));
}

void Bitmap::Clear() {
    width_ = 0;
    height_ = 0;
    indexed_ = true;
    table_ = {};
    indexes_ = {};
    colours_ = {};
}

void Bitmap::AdoptIndexed(int width, int height, std::vector<Colour> table, IndexStorage indexes) {
    // Also sets indexed_ back to true, which this method relies on.
    Clear();
    width_ = width;
    height_ = height;
    table_ = std::move(table);
    indexes_ = std::move(indexes);
}

void Bitmap::AdoptColours(int width, int height, ColourStorage colours) {
    Clear();
    width_ = width;
    height_ = height;
    indexed_ = false;
    colours_ = std::move(colours);
}

}  // namespace pictone

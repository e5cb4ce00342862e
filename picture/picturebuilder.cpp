#include "picture/picturebuilder.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace pictone {

namespace {

constexpr int kTilePixels = 32768;
constexpr int kBandRows = 128;

// Writes the tile's rows into the columns of a column-major picture of `height` rows. The tile
// rows are read across while each column is written in order; with at most kBandRows rows the
// cache lines being read stay in the first-level cache.
template <class T>
void TransposeInto(const Tile& tile, const T* values, T* picture, std::size_t height) {
    const auto rows = static_cast<std::size_t>(tile.rows);
    const std::size_t stride = tile.stride;
    for (int x = 0; x < tile.columns; ++x) {
        T* column = picture + static_cast<std::size_t>(tile.x + x) * height +
                    static_cast<std::size_t>(tile.y);
        const T* source = values + x;
        for (std::size_t r = 0; r < rows; ++r) {
            column[r] = source[r * stride];
        }
    }
}

}  // namespace

TileShape ChooseTileShape(int width, int height) {
    TileShape shape;
    shape.rows = std::min(height, kBandRows);
    int columns = kTilePixels / std::max(shape.rows, 1);
    columns = std::max(8, columns - columns % 8);
    shape.columns = std::min(width, columns);
    return shape;
}

PictureBuilder::PictureBuilder(int width, int height, BuildMode mode)
    : width_(width), height_(height), store_(mode == BuildMode::kStore) {
    if (store_) {
        indexes_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    }
}

void PictureBuilder::SetTable(std::vector<Colour> table) {
    fromTable_ = true;
    table_ = std::move(table);
}

void PictureBuilder::PutIndexes(const Tile& tile, const std::uint8_t* values) {
    if (!store_) {
        return;
    }
    TransposeInto(tile, values, indexes_.data(), static_cast<std::size_t>(height_));
}

void PictureBuilder::PutColours(const Tile& tile, const Colour* values) {
    if (!store_) {
        return;
    }
    if (!holdsColours_) {
        const auto columns = static_cast<std::size_t>(tile.columns);
        scratch_.resize(columns * static_cast<std::size_t>(tile.rows));
        bool fits = true;
        for (int r = 0; r < tile.rows && fits; ++r) {
            fits = indexer_.Map(values + static_cast<std::size_t>(r) * tile.stride,
                                scratch_.data() + static_cast<std::size_t>(r) * columns, columns);
        }
        if (fits) {
            Tile packed = tile;
            packed.stride = columns;
            TransposeInto(packed, scratch_.data(), indexes_.data(),
                          static_cast<std::size_t>(height_));
            return;
        }
        SwitchToColours();
    }
    TransposeInto(tile, values, colours_.data(), static_cast<std::size_t>(height_));
}

void PictureBuilder::SwitchToColours() {
    // Pixels not yet decoded hold index 0 and are overwritten by later tiles.
    const std::vector<Colour>& table = indexer_.Table();
    colours_.resize(indexes_.size());
    for (std::size_t i = 0; i < indexes_.size(); ++i) {
        colours_[i] = table[indexes_[i]];
    }
    indexes_ = {};
    scratch_ = {};
    holdsColours_ = true;
}

void PictureBuilder::Finish(Bitmap& bitmap) {
    if (!store_) {
        bitmap.Clear();
        return;
    }
    if (holdsColours_) {
        bitmap.AdoptColours(width_, height_, std::move(colours_));
        return;
    }
    if (!fromTable_) {
        bitmap.AdoptIndexed(width_, height_, indexer_.Table(), std::move(indexes_));
        return;
    }
    // Keep only the colours some pixel uses, so the table lists exactly the picture's colours.
    std::array<bool, 256> used{};
    for (const std::uint8_t index : indexes_) {
        used[index] = true;
    }
    std::array<std::uint8_t, 256> renumber{};
    std::vector<Colour> kept;
    for (std::size_t i = 0; i < table_.size(); ++i) {
        if (used[i]) {
            renumber[i] = static_cast<std::uint8_t>(kept.size());
            kept.push_back(table_[i]);
        }
    }
    if (kept.size() != table_.size()) {
        for (std::uint8_t& index : indexes_) {
            index = renumber[index];
        }
    }
    bitmap.AdoptIndexed(width_, height_, std::move(kept), std::move(indexes_));
}

}  // namespace pictone

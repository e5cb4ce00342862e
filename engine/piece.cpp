/*
 * Chooses which palette colours become tracks and in what order, and joins that order to the walk
 * over the picture. The walk is built from the ordered colours, so a track number means the same
 * colour in both. PlayedRows sends a small collector through that walk, block by block.
 */
#include "engine/piece.h"

#include <algorithm>

#include "engine/bitmaploader.h"
#include "engine/forcedsilence.h"

namespace pictone {

namespace {

// Collects the rows a track plays anywhere in the picture.
struct RowsPlayed {
    RowSet rows;
    // A union does not depend on order, so the previous column and the position are not needed.
    void Column(const RowSet& column, const RowSet& /*previous*/, int /*x*/) {
        rows.low |= column.low;
        rows.high |= column.high;
    }
    // Repeated columns hold the rows of the column before them, which are already in the union.
    void Repeat(const RowSet& /*rows*/, int /*count*/) {}
};

}  // namespace

std::vector<Colour> NoteColoursOf(std::span<const Colour> palette, const Settings& settings) {
    const auto paletteCount =
        static_cast<std::int32_t>(std::min<std::size_t>(palette.size(), kPaletteCapacity));
    // A 17-colour palette without transparency must not overrun the tracks; the extra colours
    // are left out.
    const std::int32_t count = std::min<std::int32_t>(
        paletteCount - (settings.useTransparentColour ? 1 : 0), kNoteColourCapacity);
    std::vector<Colour> colours;
    colours.reserve(kNoteColourCapacity);
    // The limit cuts in palette order, before the sort: of 17 colours with none silent, the last
    // in the palette is dropped, not the darkest.
    for (std::int32_t i = 0; i < paletteCount && static_cast<std::int32_t>(colours.size()) < count;
         ++i) {
        if (settings.useTransparentColour && i == settings.transparentIndex) {
            continue;
        }
        colours.push_back(palette[static_cast<std::size_t>(i)]);
    }
    // Stable: equal brightness keeps palette order.
    std::stable_sort(colours.begin(), colours.end(),
                     [](Colour a, Colour b) { return ColourBrightness(a) > ColourBrightness(b); });
    return colours;
}

std::string ColourItem(char letter, Colour colour) {
    // The braces make a string of these two characters; parentheses would read them as a length
    // and a fill character.
    return std::string{letter, '('} + ColourHexText(colour) + ')';
}

Piece::Piece(const Bitmap& picture, std::span<const Colour> palette, const Settings& settings,
             const ProgressHook* progress, bool threads)
    : settings_(settings),
      colours_(NoteColoursOf(palette, settings)),
      walk_(picture, colours_, progress, threads) {}

std::vector<RowSet> Piece::PlayedRows() const {
    std::vector<RowSet> played(static_cast<std::size_t>(Tracks()));
    for (int t = 0; t < Tracks(); ++t) {
        // One collector serves all blocks of a track, and each track starts with a new one.
        RowsPlayed rows;
        for (int block = 0; block < walk_.BlocksPerTrack(); ++block) {
            walk_.WalkBlock(t, block, rows);
        }
        played[static_cast<std::size_t>(t)] = rows.rows;
    }
    return played;
}

}  // namespace pictone

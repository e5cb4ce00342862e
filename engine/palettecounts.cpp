/*
 * Tells what a picture does with each palette colour: how many pixels it has and which track
 * letter it plays. Both results are arrays indexed like the palette. An indexed picture is counted
 * by index and any other by comparing colours; the letters come from the same NoteColoursOf that
 * orders a Piece's tracks, so the two agree.
 */
#include "engine/palettecounts.h"

#include <algorithm>
#include <vector>

#include "engine/piece.h"
#include "engine/settings.h"

namespace pictone {

std::array<std::int64_t, kPaletteCapacity> PalettePixelCounts(
    const Bitmap& picture, const std::array<Colour, kPaletteCapacity>& palette, int count) {
    std::array<std::int64_t, kPaletteCapacity> counts{};
    // Keeps the search below inside the palette array; entries from count on are never matched.
    count = std::clamp(count, 0, kPaletteCapacity);
    auto paletteIndex = [&](Colour colour) {
        for (int i = 0; i < count; ++i) {
            if (palette[static_cast<std::size_t>(i)] == colour) {
                return i;
            }
        }
        return -1;
    };
    const int width = picture.Width();
    const auto height = static_cast<std::size_t>(picture.Height());
    if (picture.IsIndexed()) {
        // Count the indexes first, then give each index's count to its colour.
        std::array<std::int64_t, 256> perIndex{};
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* column = picture.IndexColumn(x);
            for (std::size_t y = 0; y < height; ++y) {
                ++perIndex[column[y]];
            }
        }
        const auto table = picture.IndexColours();
        for (std::size_t i = 0; i < table.size() && i < perIndex.size(); ++i) {
            const int at = table[i] == kSeeThrough ? -1 : paletteIndex(table[i]);
            if (at >= 0) {
                // Adds rather than assigns, since several indexes may hold one colour: two such
                // indexes with 10 and 4 pixels give 14.
                counts[static_cast<std::size_t>(at)] += perIndex[i];
            }
        }
        return counts;
    }
    // Runs of one colour are common: the last colour's index is kept.
    Colour last = kSeeThrough;
    // Goes with last = kSeeThrough: see-through pixels at the start are passed over without a
    // search.
    int lastIndex = -1;
    for (int x = 0; x < width; ++x) {
        const Colour* column = picture.ColourColumn(x);
        for (std::size_t y = 0; y < height; ++y) {
            if (column[y] != last) {
                last = column[y];
                lastIndex = last == kSeeThrough ? -1 : paletteIndex(last);
            }
            if (lastIndex >= 0) {
                ++counts[static_cast<std::size_t>(lastIndex)];
            }
        }
    }
    return counts;
}

std::array<char, kPaletteCapacity> PaletteTrackLetters(
    const std::array<Colour, kPaletteCapacity>& palette, int count, int silent) {
    count = std::clamp(count, 0, kPaletteCapacity);
    // The tracks in the order every piece gives them.
    Settings settings;
    // A negative silent turns transparency off, so no entry is skipped.
    settings.useTransparentColour = silent >= 0;
    settings.transparentIndex = silent;
    const std::vector<Colour> tracks = NoteColoursOf(
        std::span<const Colour>(palette.data(), static_cast<std::size_t>(count)), settings);
    std::array<char, kPaletteCapacity> letters{};
    for (std::size_t track = 0; track < tracks.size(); ++track) {
        // Palette colours are distinct: each track's colour stands once in the palette.
        const auto at = std::find(palette.begin(), palette.begin() + count, tracks[track]);
        // Turns track order back into palette order: with two colours, none silent and entry 1 the
        // brighter, letters[1] gets the first letter. Entries without a track keep their initial
        // 0.
        letters[static_cast<std::size_t>(at - palette.begin())] = TrackLetters[track];
    }
    return letters;
}

}  // namespace pictone

/*
 * Gives each palette entry the table index of the first entry of equal colour.
 */
#include "picture/palettemap.h"

#include <algorithm>

namespace pictone {

PaletteMap MapPalette(std::span<const Colour> palette) {
    PaletteMap map;
    map.lookup.fill(kBadIndex);
    const std::size_t count = std::min<std::size_t>(palette.size(), 256);
    for (std::size_t i = 0; i < count; ++i) {
        const auto found = std::find(map.table.begin(), map.table.end(), palette[i]);
        // Computed before push_back, which may invalidate found. A new colour gets the table's
        // current size: palette A, B, A gives 0, 1, 0.
        map.lookup[i] = static_cast<std::uint16_t>(found - map.table.begin());
        if (found == map.table.end()) {
            map.table.push_back(palette[i]);
        }
    }
    return map;
}

}  // namespace pictone

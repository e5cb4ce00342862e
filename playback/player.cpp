#include "playback/player.h"

#include <algorithm>

#include "sound/synthesiser.h"

namespace pictone {

std::int64_t ColumnAtSample(const MusicTiming& timing, std::int64_t columns, std::int64_t sample,
                            int sampleRate) {
    if (columns <= 0 || sample <= 0) {
        return 0;
    }
    // A first guess from the exact column length, then the columns' own start samples decide
    // (they are rounded down, so the guess may be one off).
    const double perColumn = static_cast<double>(timing.column.numerator) * 240.0 * sampleRate /
                             (static_cast<double>(timing.column.denominator) * timing.tempo);
    std::int64_t column = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(static_cast<double>(sample) / perColumn), 0, columns - 1);
    while (column + 1 < columns && ColumnStartSample(timing, column + 1, sampleRate) <= sample) {
        ++column;
    }
    while (column > 0 && ColumnStartSample(timing, column, sampleRate) > sample) {
        --column;
    }
    return column;
}

}  // namespace pictone

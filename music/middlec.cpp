#include "music/middlec.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "music/notation.h"

namespace pictone {

namespace {

// The top-most and the bottom-most row of a set that is not empty.
int TopRow(const RowSet& rows) {
    return rows.low != 0 ? std::countr_zero(rows.low) : 64 + std::countr_zero(rows.high);
}

int BottomRow(const RowSet& rows) {
    return rows.high != 0 ? 127 - std::countl_zero(rows.high) : 63 - std::countl_zero(rows.low);
}

}  // namespace

RowSet HeardRows(std::span<const RowSet> played, const MusicChoices& music) {
    RowSet heard;
    for (std::size_t t = 0; t < played.size(); ++t) {
        if (t < music.tracks.size() && music.tracks[t].mute) {
            continue;
        }
        heard.low |= played[t].low;
        heard.high |= played[t].high;
    }
    return heard;
}

int MiddleCTopOffset(const ScaleKey& scale, int height, int maxTopOffset, const RowSet& rows) {
    if (height <= 0 || maxTopOffset <= 0) {
        return 0;
    }
    const int top = rows.Empty() ? 0 : TopRow(rows);
    const int bottom = rows.Empty() ? height - 1 : BottomRow(rows);
    // The distance is twice the middle's, to stay in whole keys.
    int nearest = 0;
    int nearestDistance = std::numeric_limits<int>::max();
    for (int offset = 0; offset <= maxTopOffset; ++offset) {
        const int sum = KeyOfStep(scale, Piece::StepOfRow(offset, top)) +
                        KeyOfStep(scale, Piece::StepOfRow(offset, bottom));
        const int distance = std::abs(sum - 2 * kMiddleCKey);
        if (distance < nearestDistance) {
            nearest = offset;
            nearestDistance = distance;
        }
    }
    // The keys climb with the steps, so the offsets that fit are one run and the middle's distance
    // grows on either side of `nearest`: the fitting offset nearest to it is the best that fits.
    // Sheet music asks most of the outputs, MIDI keys next.
    const int writable = WritableTopOffset(scale, height, maxTopOffset, nearest);
    if (writable >= 0) {
        return writable;
    }
    const int fitting = FittingTopOffset(scale, height, maxTopOffset, nearest);
    return fitting >= 0 ? fitting : nearest;
}

int MiddleCTopOffset(const Piece& piece) {
    const MusicChoices& music = piece.Chosen().music;
    const std::vector<RowSet> played = piece.PlayedRows();
    return MiddleCTopOffset(ScaleKey{music.scale, music.tonic}, piece.Height(),
                            piece.MaxTopOffset(), HeardRows(played, music));
}

}  // namespace pictone

// The columns that MIDI, audio, sheet music and Play play: a range of the picture's columns,
// played a number of times in a row, as if its columns were laid side by side that often. The
// score never depends on it: it is always the whole picture.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

namespace pictone {

// The most times a range may be played in a file: 500 passes of the widest picture
// (4,194,304 columns) still number their columns with an int.
constexpr int kMaxPlayRepeats = 500;

struct PlaySpan {
    int first = 0;    // the range's first column, 0-based
    int count = -1;   // its columns; -1: on to the picture's last column
    int repeats = 1;  // passes, 1..kMaxPlayRepeats; kEndless: as often as can be counted
    static constexpr int kEndless = 0;

    // Whether it plays every column of a picture `width` columns wide, once.
    bool Whole(int width) const {
        return first <= 0 && (count < 0 || count >= width) && repeats == 1;
    }
    bool operator==(const PlaySpan&) const = default;
};

// The span within a picture `width` columns wide: the range clamped to the picture (a picture
// that has become narrower keeps what is left of it, or its last column), the passes to
// 1..INT_MAX / count.
inline PlaySpan ClampedSpan(const PlaySpan& span, int width) {
    PlaySpan clamped;
    if (width <= 0) {
        clamped.count = 0;
        return clamped;
    }
    clamped.first = std::clamp(span.first, 0, width - 1);
    const int left = width - clamped.first;
    clamped.count = span.count < 0 ? left : std::clamp(span.count, 1, left);
    const int most = INT_MAX / clamped.count;
    clamped.repeats = span.repeats == PlaySpan::kEndless ? most : std::clamp(span.repeats, 1, most);
    return clamped;
}

}  // namespace pictone

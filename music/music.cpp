/*
 * Turns keys into hertz, note length texts into reduced fractions of a whole note, and columns
 * into sample positions, and gives NoteSource the defaults of a source without holds or chosen
 * sounds.
 */
#include "music/music.h"

#include <array>
#include <cmath>
#include <numeric>

namespace pictone {

namespace {
__extension__ typedef __int128 Wide;
}  // namespace

double KeyFrequency(int key) {
    return 440.0 * std::exp2((key - 69) / 12.0);
}

bool ParseNoteLength(std::string_view text, ColumnLength& length) {
    std::size_t digits = 0;
    int value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        value = value * 10 + (text[digits] - '0');
        // Checked at each digit, so that a long run of digits cannot overflow the value.
        if (value > 999) {
            return false;
        }
        ++digits;
    }
    if (digits == 0 || value == 0) {
        return false;
    }
    const std::size_t dots = text.size() - digits;
    if (dots > static_cast<std::size_t>(kMaxLengthDots) ||
        text.substr(digits).find_first_not_of('.') != std::string_view::npos) {
        return false;
    }
    // 1/N plus each dot half of the part before: (2^(d+1) - 1) / (N × 2^d).
    const std::int64_t power = std::int64_t{1} << dots;
    std::int64_t numerator = 2 * power - 1;
    std::int64_t denominator = value * power;
    // "3." gives 3/6 here, brought down to 1/2.
    const std::int64_t common = std::gcd(numerator, denominator);
    length.numerator = numerator / common;
    length.denominator = denominator / common;
    return true;
}

const Arrangement& NoteSource::Sounds() const {
    // Static, so that the reference stays valid after the call.
    static const Arrangement kNone;
    return kNone;
}

bool NoteSource::EveryKeyFresh(int /*t*/) const {
    return true;
}

// Multiplies in 128 bits and divides once, so that rounding does not add up over the columns: at
// 1/32, tempo 125 and 44100 Hz, column 1 starts at 10584000 / 4000 = sample 2646.
std::int64_t ColumnStartSample(const MusicTiming& timing, std::int64_t column, int sampleRate) {
    // A whole note lasts 4 × 60 / tempo seconds.
    const Wide numerator = static_cast<Wide>(column) * timing.column.numerator * 240 * sampleRate;
    const Wide denominator = static_cast<Wide>(timing.column.denominator) * timing.tempo;
    return static_cast<std::int64_t>(numerator / denominator);
}

}  // namespace pictone

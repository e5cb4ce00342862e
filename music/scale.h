// Scales and keys: which MIDI key each of the score's 75 pitch steps sounds. The rows climb through
// the scale's degrees; step 35 (middle C in C major) is the key's tonic nearest to middle C.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pictone {

// A scale: its name as typed and the semitones of its degrees above the tonic, 1 to 12 of them.
struct ScaleDef {
    std::string_view name;
    std::string_view alias;  // another name for it, or empty
    std::array<std::int8_t, 12> semitones;
    int degrees;
};

// The scales, major (index 0, the default) first: the seven modes, harmonic minor, the major and
// minor pentatonic, blues and chromatic.
std::span<const ScaleDef> Scales();

// A scale in a key: an index of Scales() and the tonic's pitch class (0 = C .. 11 = B).
struct ScaleKey {
    int scale = 0;
    int tonic = 0;
};

// The MIDI key of the tonic nearest to middle C (key 60), the lower one on a tie: C..F are 60..65,
// F sharp is 54, G..B are 55..59.
int TonicKey(int tonic);

// The MIDI key of pitch step `step` (may lie outside 0..127 for scales with fewer than seven
// degrees, or for keys far from C). In C major it is 12 × (step div 7) + [0,2,4,5,7,9,11][step mod
// 7], exactly the score's pitch.
int KeyOfStep(const ScaleKey& scale, int step);

// The key of a step in C major, the default.
inline int KeyOfStep(int step) {
    return KeyOfStep(ScaleKey{}, step);
}

// Reads a scale as typed: "dorian", "D-dorian", "f#-minor", "Bb-blues", "harmonic-minor", or a key
// alone ("D": D major). Names and key letters in any case; a key is a letter A to G, optionally
// followed by "#" or "b". Answers false for anything else.
bool ParseScale(std::string_view text, ScaleKey& scale);

// The scale's name as the command line takes it: "D-dorian", "C-major".
std::string ScaleName(const ScaleKey& scale);

// The top offsets (0..maxTopOffset) at which every one of the `height` rows of a picture sounds a
// MIDI key (0..127): its rows are steps 74 − offset − (height − 1) to 74 − offset. Answers the one
// nearest to `current` (the lower on a tie), or -1 when none does.
int FittingTopOffset(const ScaleKey& scale, int height, int maxTopOffset, int current);

// The top offset from 0 to maxTopOffset nearest to `current` (the lower on a tie) at which
// fits(offset) holds, or -1 when it holds at none.
template <class Fits>
int NearestTopOffset(int maxTopOffset, int current, Fits fits) {
    int best = -1;
    for (int offset = 0; offset <= maxTopOffset; ++offset) {
        const int distance = offset > current ? offset - current : current - offset;
        const int bestDistance = best > current ? best - current : current - best;
        if ((best < 0 || distance < bestDistance) && fits(offset)) {
            best = offset;
        }
    }
    return best;
}

// Whether every row fits at `topOffset`.
bool RowsFit(const ScaleKey& scale, int height, int topOffset);

}  // namespace pictone

/*
 * Reads scale and key names into table indexes, writes them back as text, and turns the score's
 * pitch steps into MIDI keys. ParseScale splits the text and hands the parts to ParseKey and
 * ParseScaleName. The two fields of the ScaleKey it fills index kScales and kKeyNames directly, so
 * callers must keep them in range. KeyOfStep does the pitch arithmetic, and RowsFit uses it to
 * tell whether a picture stays within the MIDI keys.
 */
#include "music/scale.h"

#include <cstdlib>

#include "engine/piece.h"

namespace pictone {

namespace {

// ScaleKey holds an index into this table, so major must stay first to remain the default.
// Semitones rise strictly and stay below 12, which keeps KeyOfStep rising with the step.
constexpr std::array<ScaleDef, 12> kScales = {{
    {"major", "ionian", {0, 2, 4, 5, 7, 9, 11}, 7},
    {"dorian", "", {0, 2, 3, 5, 7, 9, 10}, 7},
    {"phrygian", "", {0, 1, 3, 5, 7, 8, 10}, 7},
    {"lydian", "", {0, 2, 4, 6, 7, 9, 11}, 7},
    {"mixolydian", "", {0, 2, 4, 5, 7, 9, 10}, 7},
    {"minor", "aeolian", {0, 2, 3, 5, 7, 8, 10}, 7},
    {"locrian", "", {0, 1, 3, 5, 6, 8, 10}, 7},
    {"harmonic-minor", "", {0, 2, 3, 5, 7, 8, 11}, 7},
    {"major-pentatonic", "", {0, 2, 4, 7, 9}, 5},
    {"minor-pentatonic", "", {0, 3, 5, 7, 10}, 5},
    {"blues", "", {0, 3, 5, 6, 7, 10}, 6},
    {"chromatic", "", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 12},
}};

// Pitch classes of the letters A to G.
constexpr std::array<int, 7> kLetterClasses = {9, 11, 0, 2, 4, 5, 7};
// One spelling for each pitch class, so a name may come back changed: "Db-minor" reads as tonic 1
// and is written "C#-minor".
constexpr std::array<std::string_view, 12> kKeyNames = {"C",  "C#", "D",  "Eb", "E",  "F",
                                                        "F#", "G",  "Ab", "A",  "Bb", "B"};

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

bool ParseKey(std::string_view text, int& tonic) {
    if (text.empty() || text.size() > 2) {
        return false;
    }
    const char letter = Lower(text[0]);
    if (letter < 'a' || letter > 'g') {
        return false;
    }
    int pitch = kLetterClasses[static_cast<std::size_t>(letter - 'a')];
    if (text.size() == 2) {
        if (text[1] == '#') {
            ++pitch;
        } else if (text[1] == 'b') {
            --pitch;
        } else {
            return false;
        }
    }
    // C flat gives -1 and B sharp 12; these become 11 and 0. Without the added 12 the remainder of
    // -1 would stay negative.
    tonic = (pitch + 12) % 12;
    return true;
}

bool ParseScaleName(std::string_view text, int& scale) {
    for (std::size_t i = 0; i < kScales.size(); ++i) {
        // Entries without an alias skip the second comparison, since an empty text would equal an
        // empty alias.
        if (EqualNoCase(text, kScales[i].name) ||
            (!kScales[i].alias.empty() && EqualNoCase(text, kScales[i].alias))) {
            scale = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

}  // namespace

std::span<const ScaleDef> Scales() {
    return kScales;
}

int TonicKey(int tonic) {
    return tonic <= 5 ? 60 + tonic : 48 + tonic;
}

int KeyOfStep(const ScaleKey& scale, int step) {
    const ScaleDef& def = kScales[static_cast<std::size_t>(scale.scale)];
    const int from = step - 35;
    // Floor division, so that the steps below the tonic fall into the octaves below.
    const int octave = from >= 0 ? from / def.degrees : -((def.degrees - 1 - from) / def.degrees);
    // The remainder is 0 to degrees - 1, also below the tonic. In C major, step 34 gives from =
    // -1, octave = -1 and degree = 6, so the key is 60 - 12 + 11 = 59.
    const int degree = from - octave * def.degrees;
    return TonicKey(scale.tonic) + 12 * octave + def.semitones[static_cast<std::size_t>(degree)];
}

bool ParseScale(std::string_view text, ScaleKey& scale) {
    ScaleKey result;
    const std::size_t dash = text.find('-');
    // The part before the dash counts as a key only if it reads as one. "harmonic-minor" fails
    // here and is looked up whole below, while "D-" with an unknown scale is refused.
    if (dash != std::string_view::npos && ParseKey(text.substr(0, dash), result.tonic)) {
        if (!ParseScaleName(text.substr(dash + 1), result.scale)) {
            return false;
        }
    } else if (!ParseScaleName(text, result.scale) && !ParseKey(text, result.tonic)) {
        return false;
    }
    // Written only on success, so the caller's scale survives a text that does not read.
    scale = result;
    return true;
}

std::string ScaleName(const ScaleKey& scale) {
    return std::string(kKeyNames[static_cast<std::size_t>(scale.tonic)]) + "-" +
           std::string(kScales[static_cast<std::size_t>(scale.scale)].name);
}

bool RowsFit(const ScaleKey& scale, int height, int topOffset) {
    if (height <= 0) {
        return true;
    }
    // Keys rise with the steps, so the top and bottom rows bound all those between.
    const int top = Piece::StepOfRow(topOffset, 0);
    const int bottom = Piece::StepOfRow(topOffset, height - 1);
    return KeyOfStep(scale, bottom) >= 0 && KeyOfStep(scale, top) <= 127;
}

int FittingTopOffset(const ScaleKey& scale, int height, int maxTopOffset, int current) {
    return NearestTopOffset(maxTopOffset, current,
                            [&](int offset) { return RowsFit(scale, height, offset); });
}

}  // namespace pictone

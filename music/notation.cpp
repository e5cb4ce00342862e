#include "music/notation.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "engine/piece.h"

namespace pictone {

namespace {

// The finest value written where the tempo allows: MuseScore counts 480 units a quarter, so a
// 128th (15) is its finest value that every multiple of which it reads exactly.
constexpr std::int64_t kFinest = 128;
// The finest value written at all, MusicXML's 1024th: finer values than a 128th are written only
// where the tempo would otherwise pass kHighestTempo.
constexpr int kFinestExponent = 10;
// The tempos readers play as written (MuseScore clamps others), in quarter notes a minute.
constexpr std::int64_t kLowestTempo = 5;
constexpr std::int64_t kHighestTempo = 999;

// Pitch classes of the letters C, D, E, F, G, A, B.
constexpr std::array<int, 7> kNatural = {0, 2, 4, 5, 7, 9, 11};
constexpr std::string_view kLetters = "CDEFGAB";

// The key signature of each major key by its tonic's pitch class (F sharp with six sharps).
constexpr std::array<int, 12> kMajorFifths = {0, -5, 2, -3, 4, -1, 6, 1, -4, 3, -2, 5};

// Per scale of Scales(), by name: how far above the tonic of its major key its own tonic lies
// (semitones), which degree of that major scale its tonic is, and its mode.
struct ModeInfo {
    std::string_view scale;
    int semitones;
    int degree;
    std::string_view mode;
};
constexpr std::array<ModeInfo, 12> kModes = {{
    {"major", 0, 0, "major"},
    {"dorian", 2, 1, "dorian"},
    {"phrygian", 4, 2, "phrygian"},
    {"lydian", 5, 3, "lydian"},
    {"mixolydian", 7, 4, "mixolydian"},
    {"minor", 9, 5, "minor"},
    {"locrian", 11, 6, "locrian"},
    {"harmonic-minor", 9, 5, "minor"},
    {"major-pentatonic", 0, 0, "major"},
    {"minor-pentatonic", 9, 5, "minor"},
    {"blues", 9, 5, "minor"},
    {"chromatic", 0, 0, ""},
}};

const ModeInfo& ModeOf(const ScaleKey& scale) {
    const std::string_view name = Scales()[static_cast<std::size_t>(scale.scale)].name;
    for (const ModeInfo& mode : kModes) {
        if (mode.scale == name) {
            return mode;
        }
    }
    return kModes[0];
}

int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((b - 1 - a) / b);
}

// The alteration (−2..2) that makes `letter` sound pitch class `pitchClass`, or 99 when none does.
int AlterFor(int letter, int pitchClass) {
    int diff = ((pitchClass - kNatural[static_cast<std::size_t>(letter)]) % 12 + 12) % 12;
    if (diff > 6) {
        diff -= 12;
    }
    return diff >= -2 && diff <= 2 ? diff : 99;
}

WrittenPitch Spell(int key, int letter, int alter) {
    WrittenPitch pitch;
    pitch.step = kLetters[static_cast<std::size_t>(letter)];
    pitch.alter = alter;
    pitch.octave = FloorDiv(key - alter - kNatural[static_cast<std::size_t>(letter)], 12) - 1;
    return pitch;
}

}  // namespace

namespace {

// The written tempo of a column of music.column written as numerator / 2^exponent of a whole note
// (exponent may be negative: several whole notes): tempo × denominator / 2^exponent. As a fraction
// scaled / 2^shift.
struct WrittenTempo {
    std::int64_t scaled = 0;
    int shift = 0;
    bool Below(std::int64_t limit) const { return scaled < (limit << shift); }
    bool Above(std::int64_t limit) const { return scaled > (limit << shift); }
};

WrittenTempo WrittenTempoOf(const MusicTiming& music, int exponent) {
    WrittenTempo tempo{static_cast<std::int64_t>(music.tempo) * music.column.denominator, 0};
    if (exponent >= 0) {
        tempo.shift = exponent;
    } else {
        tempo.scaled <<= -exponent;
    }
    return tempo;
}

// The exponent of the written value of a column (see NotationTiming), or kFinestExponent + 1 when
// no written value brings the tempo down to kHighestTempo.
int WrittenExponentOf(const MusicTiming& music) {
    int exponent = 0;
    while ((std::int64_t{1} << exponent) < music.column.denominator &&
           (std::int64_t{1} << exponent) < kFinest) {
        ++exponent;
    }
    // Longer values at a faster tempo, or shorter ones at a slower tempo, by the same power of
    // two: the sound stays the same, the tempo lies where readers play it as written.
    while (WrittenTempoOf(music, exponent).Below(kLowestTempo)) {
        --exponent;
    }
    while (exponent <= kFinestExponent && WrittenTempoOf(music, exponent).Above(kHighestTempo)) {
        ++exponent;
    }
    return exponent;
}

}  // namespace

bool NotationTempoFits(const MusicTiming& music) {
    return WrittenExponentOf(music) <= kFinestExponent;
}

NotationTiming NotationTimingOf(const MusicTiming& music) {
    NotationTiming timing;
    const int exponent = std::min(WrittenExponentOf(music), kFinestExponent);
    // A column is numerator / 2^exponent of a whole note: numerator units of a 2^exponent-th
    // note, or, for values of a quarter and longer, a whole number of quarters.
    timing.divisions = exponent >= 2 ? std::int64_t{1} << (exponent - 2) : 1;
    timing.columnUnits =
        exponent >= 2 ? music.column.numerator : music.column.numerator << (2 - exponent);
    // Written out exactly: the divisor is a power of two, so the decimal ends.
    const WrittenTempo tempo = WrittenTempoOf(music, exponent);
    const std::int64_t power = std::int64_t{1} << tempo.shift;
    timing.tempo = static_cast<double>(tempo.scaled) / static_cast<double>(power);
    std::string text = std::to_string(tempo.scaled / power);
    std::int64_t rest = tempo.scaled % power;
    if (rest != 0) {
        text += '.';
        while (rest != 0) {
            rest *= 10;
            text += static_cast<char>('0' + rest / power);
            rest %= power;
        }
    }
    timing.tempoText = text;
    return timing;
}

void SplitIntoValues(std::int64_t position, std::int64_t length, std::int64_t divisions,
                     std::vector<NoteValue>& values) {
    const std::int64_t whole = 4 * divisions;
    while (length > 0) {
        // The largest value of the form whole / 2^k that fits and may start here.
        std::int64_t units = whole;
        int denominator = 1;
        while (units > length || position % units != 0) {
            units /= 2;
            denominator *= 2;
        }
        NoteValue value{denominator, 0, units};
        // A dotted value where its undotted value and half as much again fit and start on a
        // place twice its size (a dotted quarter on a beat of half notes).
        if (units >= 2 && units + units / 2 <= length && position % (2 * units) == 0 &&
            2 * units <= whole) {
            value.dots = 1;
            value.units = units + units / 2;
        }
        values.push_back(value);
        position += value.units;
        length -= value.units;
    }
}

const char* ValueTypeName(int denominator) {
    switch (denominator) {
        case 1:
            return "whole";
        case 2:
            return "half";
        case 4:
            return "quarter";
        case 8:
            return "eighth";
        case 16:
            return "16th";
        case 32:
            return "32nd";
        case 64:
            return "64th";
        case 128:
            return "128th";
        case 256:
            return "256th";
        case 512:
            return "512th";
        default:
            break;
    }
    return "1024th";
}

KeySignature KeySignatureOf(const ScaleKey& scale) {
    const ModeInfo& mode = ModeOf(scale);
    KeySignature key;
    key.fifths = kMajorFifths[static_cast<std::size_t>((scale.tonic - mode.semitones + 12) % 12)];
    key.mode = std::string(mode.mode);
    return key;
}

WrittenPitch PitchOfStep(const ScaleKey& scale, int step) {
    const int key = KeyOfStep(scale, step);
    const int pitchClass = ((key % 12) + 12) % 12;
    const ScaleDef& def = Scales()[static_cast<std::size_t>(scale.scale)];
    const KeySignature signature = KeySignatureOf(scale);
    if (def.degrees == 7) {
        // The major key's tonic letter moves four letters a fifth; the scale's tonic is a degree
        // of that major scale, and each further degree the next letter.
        const int majorLetter = ((4 * signature.fifths) % 7 + 7) % 7;
        const int from = step - 35;
        const int degree = from - FloorDiv(from, 7) * 7;
        const int letter = (majorLetter + ModeOf(scale).degree + degree) % 7;
        const int alter = AlterFor(letter, pitchClass);
        if (alter != 99) {
            return Spell(key, letter, alter);
        }
    }
    // Black keys as sharps in sharp keys (and C major), as flats in flat keys.
    static constexpr std::array<int, 12> kSharpLetters = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    static constexpr std::array<int, 12> kFlatLetters = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
    const int letter = signature.fifths < 0 ? kFlatLetters[static_cast<std::size_t>(pitchClass)]
                                            : kSharpLetters[static_cast<std::size_t>(pitchClass)];
    return Spell(key, letter, AlterFor(letter, pitchClass));
}

bool RowsWritable(const ScaleKey& scale, int height, int topOffset) {
    if (height <= 0) {
        return true;
    }
    if (!RowsFit(scale, height, topOffset)) {
        return false;
    }
    for (int step = Piece::StepOfRow(topOffset, height - 1); step <= Piece::StepOfRow(topOffset, 0);
         ++step) {
        if (PitchOfStep(scale, step).octave < 0) {
            return false;
        }
    }
    return true;
}

int WritableTopOffset(const ScaleKey& scale, int height, int maxTopOffset, int current) {
    return NearestTopOffset(maxTopOffset, current,
                            [&](int offset) { return RowsWritable(scale, height, offset); });
}

Clef ClefForRange(int lowest, int highest) {
    // No two-octave line: MuseScore 3 labels one read from MusicXML "8" and so prints it an octave
    // below what it plays; the highest keys go on ledger lines above the 8va staff instead.
    static constexpr std::array<Clef, 7> kClefs = {{
        {'F', 4, -2, 0, 26},
        {'F', 4, -1, 0, 38},
        {'F', 4, 0, 0, 50},
        {'G', 2, 0, 0, 71},
        {'G', 2, 1, 0, 83},
        {'G', 2, 2, 0, 95},
        {'G', 2, 2, 1, 107},
    }};
    const int centre = (lowest + highest) / 2;
    const Clef* best = &kClefs[0];
    for (const Clef& clef : kClefs) {
        if (std::abs(clef.middle - centre) < std::abs(best->middle - centre)) {
            best = &clef;
        }
    }
    return *best;
}

}  // namespace pictone

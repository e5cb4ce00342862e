// How the music is written as sheet music: the written length of a column and the tempo that keeps
// its sound exact, the split of a length into standard note values, the key signature of a scale,
// the spelling of each pitch step (letter, alteration, octave, middle C being C4) and the clef that
// suits a range of keys. Knows no file format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "music/music.h"
#include "music/scale.h"

namespace pictone {

// The notation's time: a measure of 4/4 holds 4 × divisions units, a column lasts columnUnits of
// them, and tempoText (quarter notes a minute, an exact decimal) makes every column last exactly
// as long as the music's. A column of 1/N of a whole note where N is a power of two up to 128 is
// written as it is, at the music's tempo. Any other length num/den (in lowest terms) is written as
// num/P of a whole note, P the smallest power of two from den on (at most 128), at a tempo of
// tempo × den / P: -l 3 is a quarter note at ¾ of the tempo, -l 12 a sixteenth, -l 7 an eighth at
// 7/8 of it, -l 256 a 128th at twice the tempo. So only standard values are written, and MuseScore
// (whose smallest unit is a 128th) reads every one exactly.
// The written tempo always lies within 5..999, the tempos readers play as written: where the one
// above does not, the written values and the tempo are scaled by the same power of two, values
// twice as long at twice the tempo (-p 1 at -l 32: quarters at 8) or half as long at half the
// tempo (-l 256 -p 889: 256ths at 889), down to 1024th notes at the finest.
struct NotationTiming {
    std::int64_t divisions = 8;    // units a quarter note
    std::int64_t columnUnits = 1;  // units a column
    std::string tempoText = "125";
    double tempo = 125;
    std::int64_t MeasureUnits() const { return 4 * divisions; }
};

NotationTiming NotationTimingOf(const MusicTiming& music);

// Whether the music can be written within the tempos readers play: false where even 1024th notes
// would need a tempo above 999 (-l 999. at -p 999, say). NotationTimingOf then answers the timing
// of 1024th notes, at that tempo.
bool NotationTempoFits(const MusicTiming& music);

// A standard note value: 1/denominator of a whole note (1, 2, 4, ... 128), with up to one dot.
struct NoteValue {
    int denominator = 4;
    int dots = 0;
    std::int64_t units = 0;  // its length in units of the timing
};

// The values a length of `length` units starting `position` units into a measure is written as,
// tied one to the next: never across the measure's end (the caller splits there), each value
// starting where a value of its size may start (a half on the first or third beat), the largest
// first. Appends to `values`.
void SplitIntoValues(std::int64_t position, std::int64_t length, std::int64_t divisions,
                     std::vector<NoteValue>& values);

// MusicXML's name of a value's type: "whole", "half", "quarter", "eighth", "16th" ... "1024th".
const char* ValueTypeName(int denominator);

// The key signature of a scale in a key: sharps (positive) or flats (negative), and MusicXML's
// mode ("major", "minor", "dorian", ...; empty for the chromatic scale).
struct KeySignature {
    int fifths = 0;
    std::string mode = "major";
};

KeySignature KeySignatureOf(const ScaleKey& scale);

// A written pitch: step letter (C, D, ... B), alteration in semitones, octave (middle C is C4).
struct WrittenPitch {
    char step = 'C';
    int alter = 0;
    int octave = 4;
};

// The written pitch of pitch step `step` (0..74) in `scale`: the seven-degree scales spell each
// degree with its own letter in the key signature's direction (the raised seventh of harmonic
// minor is a sharp or a natural); the others spell black keys as sharps in sharp keys and as
// flats in flat keys.
WrittenPitch PitchOfStep(const ScaleKey& scale, int step);

// Whether every row of a picture of `height` rows at `topOffset` has a written octave of 0 or more
// (MusicXML writes octaves 0 to 9) and sounds a MIDI key.
bool RowsWritable(const ScaleKey& scale, int height, int topOffset);

// The top offset (0..maxTopOffset) nearest to `current` (the lower on a tie) at which RowsWritable
// holds, or -1 when none does.
int WritableTopOffset(const ScaleKey& scale, int height, int maxTopOffset, int current);

// A clef: its sign ('G' or 'F'), staff line and octave change, which moves the written notes by
// whole octaves (G with +1 reads an octave higher than written); and, for the highest parts, an
// 8va line (1) over the whole part, which moves them one octave further.
struct Clef {
    char sign = 'G';
    int line = 2;
    int octaveChange = 0;
    int ottava = 0;
    int middle = 71;  // the key that sounds on the staff's middle line
};

// The clef whose staff's middle line lies nearest the middle of the keys lowest..highest: bass
// clef two octaves down, one octave down or plain, treble clef plain, one or two octaves up, and
// that under an 8va line (the middle line sounding B7), the keys above it on ledger lines.
Clef ClefForRange(int lowest, int highest);

}  // namespace pictone

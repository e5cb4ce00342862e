// What the score's notes sound like: the frequency of a key, the length of a column, the tempo, and
// the notes of a whole score column by column. Shared by the MIDI writer and the synthesiser; knows
// nothing of either, nor of the picture.
#pragma once

#include <cstdint>
#include <string_view>

#include "music/tracks.h"

namespace pictone {

class Performance;

// The number of pitch steps a score has (0..74, seven to an octave).
constexpr int kPitchSteps = 75;

// The equal-tempered frequency of a MIDI key in hertz, A4 (key 69) being 440 Hz.
double KeyFrequency(int key);

// How long one column lasts, as a fraction of a whole note: numerator / denominator, in lowest
// terms. "8" is 1/8, "8." is 3/16, "4.." is 7/16.
struct ColumnLength {
    std::int64_t numerator = 1;
    std::int64_t denominator = 32;
};

// The most dots a note length may carry: every column is then a whole number of MIDI ticks with a
// division that fits its 15 bits, whatever the number before the dots.
constexpr int kMaxLengthDots = 7;

// Reads a note length text that can be played: a whole number from 1 to 999 in decimal digits,
// optionally followed by up to kMaxLengthDots dots ("32", "8.", "4.."). Anything else (empty, 0,
// letters, signs, blanks, base prefixes such as "%12" or "$10", more than 999) answers false.
bool ParseNoteLength(std::string_view text, ColumnLength& length);

// The timing of the music: a column's length and the tempo in quarter notes a minute (1..999).
struct MusicTiming {
    ColumnLength column;
    int tempo = 125;
};

// The first sample of column `column` at `sampleRate` samples a second: the columns' exact start
// times rounded down, so that a long score never drifts.
std::int64_t ColumnStartSample(const MusicTiming& timing, std::int64_t column, int sampleRate);

// The set of MIDI keys that a track strikes in one column: bit k is key k (0..127).
struct KeySet {
    std::uint64_t low = 0;   // keys 0..63
    std::uint64_t high = 0;  // keys 64..127

    void Add(int key) {
        if (key < 64) {
            low |= std::uint64_t{1} << key;
        } else {
            high |= std::uint64_t{1} << (key - 64);
        }
    }
    bool Has(int key) const {
        return key < 64 ? (low >> key & 1) != 0 : (high >> (key - 64) & 1) != 0;
    }
    bool Empty() const { return (low | high) == 0; }
    bool operator==(const KeySet&) const = default;
};

// The notes of a score, every track at once, read column by column from the first column on:
// what the synthesiser plays. Made by the engine's column walk (the same walk that writes the
// score), or by a test.
class NoteSource {
  public:
    virtual ~NoteSource() = default;
    // The number of tracks (0..16), in the score's order.
    virtual int Tracks() const = 0;
    // The number of columns (the picture's width).
    virtual std::int64_t Columns() const = 0;
    // Fills keys[c * Tracks() + t] with the keys that track t sounds in column first + c, for c in
    // 0..count-1, and fresh[c * Tracks() + t] with those it strikes afresh there: for a track
    // that holds, the keys it did not sound in the column before; in the first column read (and
    // wherever reading does not go on from the last Read) every key it sounds, so that a held
    // note running into the column where playing starts is struck there. The fresh entries of a
    // track for which EveryKeyFresh is true are left as they are: its fresh keys are its keys.
    // Columns are asked for in order, each once, in blocks of any size, from the first column
    // or from a later one where playing starts; first + count never passes Columns().
    virtual void Read(std::int64_t first, int count, KeySet* keys, KeySet* fresh) = 0;
    // Whether track t strikes every key it sounds afresh in every column (it does not hold), so
    // that Read leaves its fresh keys alone. True unless the source says.
    virtual bool EveryKeyFresh(int t) const;
    // How the tracks sound: instrument and volume (none chosen unless the source says).
    virtual const Arrangement& Sounds() const;
    // The picture column that column `column` of the notes sounds: the same column unless the
    // notes play a range of the picture's columns, or play it again and again.
    virtual std::int64_t PictureColumn(std::int64_t column) const { return column; }
    // The performance the notes are read from, for a player that sends its MIDI events; null for
    // a source that has none.
    virtual const Performance* Performed() const { return nullptr; }
};

}  // namespace pictone

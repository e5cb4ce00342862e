/*
 * Translates between General MIDI instrument numbers, their names and their families, and reads a
 * typed number or name back into a number. Instrument numbers run from 1 and the tables from 0, so
 * every lookup shifts by one, while families are counted from 0. ParseInstrument works on folded
 * text, reducing both the typed name and each table name to bare letters and digits before
 * comparing them. The tables are constant, so the functions share no changing state and can be
 * called in any order.
 */
#include "music/instruments.h"

#include <array>
#include <string>

namespace pictone {

namespace {

// The position is the meaning: entry i is instrument i + 1, and each run of eight entries forms
// one family. Moving an entry changes its number, its family and which name a partial match finds
// first.
constexpr std::array<std::string_view, 128> kNames = {
    "Acoustic Grand Piano",
    "Bright Acoustic Piano",
    "Electric Grand Piano",
    "Honky-tonk Piano",
    "Electric Piano 1",
    "Electric Piano 2",
    "Harpsichord",
    "Clavinet",
    "Celesta",
    "Glockenspiel",
    "Music Box",
    "Vibraphone",
    "Marimba",
    "Xylophone",
    "Tubular Bells",
    "Dulcimer",
    "Drawbar Organ",
    "Percussive Organ",
    "Rock Organ",
    "Church Organ",
    "Reed Organ",
    "Accordion",
    "Harmonica",
    "Tango Accordion",
    "Acoustic Guitar (nylon)",
    "Acoustic Guitar (steel)",
    "Electric Guitar (jazz)",
    "Electric Guitar (clean)",
    "Electric Guitar (muted)",
    "Overdriven Guitar",
    "Distortion Guitar",
    "Guitar Harmonics",
    "Acoustic Bass",
    "Electric Bass (finger)",
    "Electric Bass (pick)",
    "Fretless Bass",
    "Slap Bass 1",
    "Slap Bass 2",
    "Synth Bass 1",
    "Synth Bass 2",
    "Violin",
    "Viola",
    "Cello",
    "Contrabass",
    "Tremolo Strings",
    "Pizzicato Strings",
    "Orchestral Harp",
    "Timpani",
    "String Ensemble 1",
    "String Ensemble 2",
    "Synth Strings 1",
    "Synth Strings 2",
    "Choir Aahs",
    "Voice Oohs",
    "Synth Voice",
    "Orchestra Hit",
    "Trumpet",
    "Trombone",
    "Tuba",
    "Muted Trumpet",
    "French Horn",
    "Brass Section",
    "Synth Brass 1",
    "Synth Brass 2",
    "Soprano Sax",
    "Alto Sax",
    "Tenor Sax",
    "Baritone Sax",
    "Oboe",
    "English Horn",
    "Bassoon",
    "Clarinet",
    "Piccolo",
    "Flute",
    "Recorder",
    "Pan Flute",
    "Blown Bottle",
    "Shakuhachi",
    "Whistle",
    "Ocarina",
    "Lead 1 (square)",
    "Lead 2 (sawtooth)",
    "Lead 3 (calliope)",
    "Lead 4 (chiff)",
    "Lead 5 (charang)",
    "Lead 6 (voice)",
    "Lead 7 (fifths)",
    "Lead 8 (bass + lead)",
    "Pad 1 (new age)",
    "Pad 2 (warm)",
    "Pad 3 (polysynth)",
    "Pad 4 (choir)",
    "Pad 5 (bowed)",
    "Pad 6 (metallic)",
    "Pad 7 (halo)",
    "Pad 8 (sweep)",
    "FX 1 (rain)",
    "FX 2 (soundtrack)",
    "FX 3 (crystal)",
    "FX 4 (atmosphere)",
    "FX 5 (brightness)",
    "FX 6 (goblins)",
    "FX 7 (echoes)",
    "FX 8 (sci-fi)",
    "Sitar",
    "Banjo",
    "Shamisen",
    "Koto",
    "Kalimba",
    "Bagpipe",
    "Fiddle",
    "Shanai",
    "Tinkle Bell",
    "Agogo",
    "Steel Drums",
    "Woodblock",
    "Taiko Drum",
    "Melodic Tom",
    "Synth Drum",
    "Reverse Cymbal",
    "Guitar Fret Noise",
    "Breath Noise",
    "Seashore",
    "Bird Tweet",
    "Telephone Ring",
    "Helicopter",
    "Applause",
    "Gunshot",
};

// Entry i names instruments 8i + 1 to 8i + 8, so this order has to follow that of kNames.
constexpr std::array<std::string_view, 16> kFamilies = {
    "piano",         "chromatic percussion",
    "organ",         "guitar",
    "bass",          "strings",
    "ensemble",      "brass",
    "reed",          "pipe",
    "synth lead",    "synth pad",
    "synth effects", "ethnic",
    "percussive",    "sound effects",
};

// Letters in lower case and digits; everything else left out.
std::string Folded(std::string_view text) {
    std::string folded;
    for (const char c : text) {
        // Plain ASCII ranges keep the result independent of the locale. "Acoustic Guitar (nylon)"
        // becomes "acousticguitarnylon"; bytes outside ASCII are dropped like punctuation.
        if (c >= 'A' && c <= 'Z') {
            folded += static_cast<char>(c + 32);
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            folded += c;
        }
    }
    return folded;
}

}  // namespace

// The caller must pass 1 to 128, as nothing is checked here. In particular, the 0 that
// ParseInstrument answers for no match must not be passed on.
std::string_view InstrumentName(int number) {
    return kNames[static_cast<std::size_t>(number - 1)];
}

int InstrumentFamily(int number) {
    // Violin, 41, gives 40 / 8 = 5, the strings.
    return (number - 1) / 8;
}

std::string_view FamilyName(int family) {
    return kFamilies[static_cast<std::size_t>(family)];
}

int ParseInstrument(std::string_view text) {
    // Up to three digits are always taken as a number and never tried as a name, so "007" is 7 and
    // "129" answers 0. The length limit also keeps the sum below at 999 or less.
    if (!text.empty() && text.size() <= 3 && text.find_first_not_of("0123456789") == text.npos) {
        int number = 0;
        for (const char c : text) {
            number = number * 10 + (c - '0');
        }
        return number >= 1 && number <= 128 ? number : 0;
    }
    const std::string wanted = Folded(text);
    if (wanted.empty()) {
        return 0;
    }
    // Whole names are tried across the full table first, so an exact name wins over any earlier
    // name that merely contains it.
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (Folded(kNames[i]) == wanted) {
            return static_cast<int>(i) + 1;
        }
    }
    // A piece of a name needs a few letters to say something ("v" is no instrument).
    for (std::size_t i = 0; i < kNames.size() && wanted.size() >= 3; ++i) {
        // The first hit in table order wins: "guitar" gives 25, the nylon guitar. Since blanks are
        // folded away, a piece may run across two words.
        if (Folded(kNames[i]).find(wanted) != std::string::npos) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

}  // namespace pictone

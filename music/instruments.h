// The General MIDI instruments: their names, numbered 1 to 128 as General MIDI lists them, and
// their sixteen families of eight.
#pragma once

#include <string_view>

namespace pictone {

// The name of instrument `number` (1..128), such as "Acoustic Grand Piano".
std::string_view InstrumentName(int number);

// The family of instrument `number` (1..128): 0 piano, 1 chromatic percussion, 2 organ, 3 guitar,
// 4 bass, 5 strings, 6 ensemble, 7 brass, 8 reed, 9 pipe, 10 synth lead, 11 synth pad, 12 synth
// effects, 13 ethnic, 14 percussive, 15 sound effects.
int InstrumentFamily(int number);
constexpr int kInstrumentFamilies = 16;

// The family's name in English, such as "piano" or "synth lead".
std::string_view FamilyName(int family);

// Reads an instrument as typed: a number from 1 to 128, or a name. Names are compared by their
// letters and digits only, in any case ("acoustic-grand-piano", "Flute"); a text that names no
// instrument exactly picks the first instrument whose name contains it, when it has three letters
// or more ("piano" is 1, "violin" 41). Answers 0 for anything else.
int ParseInstrument(std::string_view text);

}  // namespace pictone

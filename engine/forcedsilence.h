// The colour that a picture of 17 colours leaves silent: one more colour than there are tracks, so
// one of them plays no note even when the user chose none. What is said about it, so that a colour
// never goes missing without a word.
#pragma once

#include <cstdint>
#include <string>

#include "engine/enginecontext.h"

namespace pictone {

// What the 17-colour rule leaves silent in the loaded picture.
struct ForcedSilence {
    std::int32_t index = -1;  // the palette entry; -1 when the picture has fewer colours
    Colour colour = 0;        // its colour value
    std::int64_t pixels = 0;  // how many of the picture's pixels have it
    std::int64_t total = 0;   // the picture's pixels, width × height
};

// The palette entry left out of the note colours of a 17-colour picture: TransparentIndex when it
// names an entry, else the last entry (the one the tracks have no room for). Index -1 for a
// picture of fewer colours.
ForcedSilence ForcedSilenceOf(const ConverterState& state);

// The colour as six hexadecimal digits, red first (RRGGBB, as -c reads it and the score writes it).
std::string ColourHexText(Colour colour);

// For a 17-colour picture: a warning naming the silent colour as RRGGBB, its pixels, and how to
// choose another (-c). Shown with -V and whenever standard error is a terminal. Nothing for a
// picture of fewer colours.
void ReportForcedSilence(const EngineContext& engine);

}  // namespace pictone

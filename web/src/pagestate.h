// The page's run of the command line kept between calls: its option record, run settings and
// conversion state, and what the preview and the colour legend read from them.
#pragma once

#include <cstdint>
#include <string>

#include "app/commandlineoptions.h"
#include "engine/converterstate.h"
#include "music/music.h"
#include "platform/messages.h"
#include "res/resstrs.h"

namespace pictone {

struct PageState {
    CommandLineOptions options;
    RunSettings settings;
    ConverterState state;
    bool valid = false;           // the options validated and a picture is loaded
    bool timingKnown = false;     // timing has been worked out for these settings
    bool timingPlayable = false;  // and the music can be played
    MusicTiming timing;

    // Back to no picture and start values.
    void Reset() {
        ReleaseProgramState(options, state);
        InitProgramState(options, settings, state);
        valid = false;
        timingKnown = false;
        timingPlayable = false;
    }
};

// A JSON object: "width", "height", "palette" (the picture's colours as "RRGGBB", in scan order),
// "silent" (the palette index of the silent colour, -1 for none), "tracks" (the note colours in
// track order), "maxOffset", "offset", "scale" (its name as the command line takes it) and "keys"
// (the MIDI key each row sounds at that offset, top row first).
std::string DescribePage(const PageState& page);

// The top offset that puts the rows the page's tracks play around middle C.
int MiddleCOffset(const PageState& page);

// Writes columns first .. first + width − 1 of the picture as RGBA, row by row (width × 4 bytes a
// row, Height() rows): see-through pixels clear, the silent colour faded; columns past the
// picture's end clear.
void PaintColumns(const PageState& page, std::uint8_t* out, int first, int width);

// A JSON object of every current text by its name in the table ("restempolabelcaption").
std::string TextsJson(const ResStrs& texts);

// text as a JSON string, quotes included.
std::string JsonString(std::string_view text);

}  // namespace pictone

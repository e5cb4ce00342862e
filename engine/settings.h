// What the user chose for one conversion: which colour stays silent, where the rows sit, the
// score's note names, length and tempo, and the music choices that MIDI, audio and sheet music
// play. A plain value: a picture read with one Settings gives one Piece, and two equal Settings
// give the same music.
#pragma once

#include <cstdint>
#include <string>

#include "engine/converterstate.h"
#include "engine/musicchoices.h"

namespace pictone {

struct Settings {
    bool useTransparentColour = false;
    std::int32_t transparentIndex = 0;  // palette index of the silent colour; -1: not found
    std::int32_t topOffset = 0;         // 0..75 − the picture's height
    std::int32_t noteType = 1;          // note names: 0 solfège, 1 English, 2 German
    std::string noteLength = "32";      // the score's length text, as typed
    std::int32_t tempo = 125;           // quarter notes a minute
    MusicChoices music;
    bool operator==(const Settings&) const = default;
};

// The settings the conversion state holds now.
Settings SettingsOf(const ConverterState& state);

}  // namespace pictone

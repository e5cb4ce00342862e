// What the wizard remembers of each picture besides its sounds: whether a colour stays silent and
// which (by its RGB, so that a colour found elsewhere in an edited picture is still the one), the
// top offset, the note type, length and tempo, and the sound bank. Kept beside the picture's
// sounds in the user's settings (see picturesounds.h); an entry written before these were kept
// simply has none of them.
#pragma once

#include <optional>
#include <string>

#include "app/commandlineoptions.h"
#include "engine/converterstate.h"

class QSettings;

namespace pictone {

// Each value is there when it was remembered and reads within its range.
struct PictureSettings {
    std::optional<bool> useTransparent;
    std::optional<Colour> silentColour;  // kept only while a colour is silent
    std::optional<int> topOffset;
    std::optional<int> noteType;
    std::optional<std::string> noteLength;
    std::optional<int> tempo;
    std::optional<std::string> soundBank;  // empty: the built-in sound
    bool operator==(const PictureSettings&) const = default;
};

// What settings holds for the picture at path; values that do not read are left out.
PictureSettings LoadPictureSettings(QSettings& settings, const std::string& path);

// Replaces these values for the picture at path; its sounds stay.
void SavePictureSettings(QSettings& settings, const std::string& path,
                         const PictureSettings& remembered);

// The values the state holds now for the picture it has loaded.
PictureSettings PictureSettingsOf(const ConverterState& state);

// Gives the state, whose picture was just loaded, what was remembered of it: each value the
// command line did not give in this run (the command line comes first), that still fits the
// picture (an offset within its range, a silent colour it still has). A picture of 17 colours
// keeps a silent colour whatever was remembered. The sound bank is left to the caller, which
// knows the banks that can be chosen.
void ApplyPictureSettings(const PictureSettings& remembered, const CommandLineOptions& options,
                          ConverterState& state);

}  // namespace pictone

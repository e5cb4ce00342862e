// What the wizard remembers of each picture: the scale and key, and the sound of each colour
// (instrument, volume, mute, hold), so that opening the same picture again brings them back. Kept
// in the user's settings, one group per picture, keyed by its absolute path; a colour by its RGB.
#pragma once

#include <map>
#include <string>

#include "engine/converterstate.h"

class QSettings;
class QString;

namespace pictone {

struct PictureSounds {
    bool scaleChosen = false;  // the scale and key below were chosen for this picture
    int scale = 0;
    int tonic = 0;
    std::map<Colour, TrackChoice> colours;  // colours without a choice are left out
    bool operator==(const PictureSounds&) const = default;
};

// The settings group of the picture at path: every value remembered of it lies in it.
QString PictureGroup(const std::string& path);

// A colour as a settings key, "FF8000" for red 255, green 128, blue 0; and back (false for a key
// that is not six hexadecimal digits).
QString ColourKey(Colour colour);
bool ReadColourKey(const QString& key, Colour& colour);

// What settings holds for the picture at path (nothing chosen when it holds nothing). Values that
// do not read, or lie outside their ranges, are left at their defaults.
PictureSounds LoadPictureSounds(QSettings& settings, const std::string& path);

// Replaces what settings holds for the picture at path with sounds.
void SavePictureSounds(QSettings& settings, const std::string& path, const PictureSounds& sounds);

// The tracks of state's current note colours, in the score's order, from the colours' choices.
std::array<TrackChoice, 16> TracksOfColours(const ConverterState& state,
                                            const std::map<Colour, TrackChoice>& colours);

}  // namespace pictone

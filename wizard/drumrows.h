// The offset page's line about drums: each row's drum, from the bottom row up, when a track plays
// the drum kit.
#pragma once

#include <string>

#include "engine/musicchoices.h"
#include "res/resstrs.h"

namespace pictone {

// The name of drum key `key` (35..81) in the current language.
const std::string& DrumNameText(int key, const ResStrs& texts);

// "Drums from the bottom row up: Bass Drum 1, Acoustic Snare, …." for a picture of `height` rows
// when a track of `music` plays drums (rows above the kit have no name); empty otherwise.
std::string DrumRowsText(const MusicChoices& music, int height, const ResStrs& texts);

}  // namespace pictone

/*
 * Builds the offset page's drum sentence by looking up each row's drum name in the language's
 * texts and joining the names with commas.
 */
#include "wizard/drumrows.h"

#include <algorithm>

#include "music/drumkit.h"
#include "platform/textformat.h"

namespace pictone {

// key is not checked: 35 gives the first drum name and 38 the fourth, while a key outside the kit
// would pick an unrelated text.
const std::string& DrumNameText(int key, const ResStrs& texts) {
    // The names are in the table in the order of their keys.
    return texts[static_cast<Res>(static_cast<std::size_t>(Res::resdrumacousticbassdrum) +
                                  static_cast<std::size_t>(key - kFirstDrumKey))];
}

std::string DrumRowsText(const MusicChoices& music, int height, const ResStrs& texts) {
    const bool drums = std::any_of(music.tracks.begin(), music.tracks.end(),
                                   [](const TrackChoice& track) { return track.drums; });
    if (!drums || height <= 0) {
        return {};
    }
    std::string names;
    for (int row = 0; row < std::min(height, kDrumKitSize); ++row) {
        names += row == 0 ? "" : ", ";
        names += DrumNameText(DrumKeyOfRow(row), texts);
    }
    return FormatText(texts[Res::resoffsetdrumrows], {names});
}

}  // namespace pictone

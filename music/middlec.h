// Where a picture's music sits: the top offset that puts the rows it plays around middle C, in the
// scale and key chosen. Every output takes the offset as it takes one given by hand, so the score,
// the MIDI file, the sound and the sheet music all move together.
#pragma once

#include <span>

#include "engine/columnwalk.h"
#include "engine/musicchoices.h"
#include "engine/piece.h"
#include "music/scale.h"

namespace pictone {

// Middle C, C4.
inline constexpr int kMiddleCKey = 60;

// The rows heard: those played (by track, in the piece's order) by the tracks that music does not
// mute. Empty when no track is heard.
RowSet HeardRows(std::span<const RowSet> played, const MusicChoices& music);

// The top offset (0..maxTopOffset) that puts `rows` of a picture of `height` rows (0 = the top;
// every row of the picture when empty) around middle C in `scale`: the middle between the keys of
// the highest and the lowest of them, (top key + bottom key) / 2, lies as near to key 60 as an
// offset can put it, the smaller offset of two as near. One offset serves every output, so when
// that one leaves a row of the picture where sheet music cannot write it (RowsWritable: a MIDI key
// 0..127 in octave 0 or above), the nearest offset at which every row can be written is taken;
// when there is none, the nearest at which every row has a MIDI key (RowsFit); when there is none
// either, the offset found stands (the score can still be written).
//
// For the heart example (9 rows, all played) in C major it is 35: the rows run from F3 (key 53)
// to G4 (key 67) about middle C. In C major pentatonic it is 35 as well, the middle then lying at
// 59.5, half a key below.
int MiddleCTopOffset(const ScaleKey& scale, int height, int maxTopOffset, const RowSet& rows);

// The same for a piece: the rows its tracks play, with the scale, key and mutes of its settings.
// Walks every column of the picture.
int MiddleCTopOffset(const Piece& piece);

}  // namespace pictone

// Decoding of run-length coded (RLE8 and RLE4) BMP pixel data.
#pragma once

#include "picture/bmplayout.h"
#include "picture/palettemap.h"
#include "picture/picturebuilder.h"

namespace pictone {

// Decodes layout.pixels (coding kRle8 or kRle4, rows bottom-up) into builder, whose table must
// be palette.table. Answers false when a code would write outside the picture, the data ends
// before the end-of-picture code (unless every row has been ended), or a pixel uses an index
// past the palette.
bool DecodeRunLength(const BmpLayout& layout, const PaletteMap& palette, PictureBuilder& builder);

}  // namespace pictone

// The line under the colour list of a picture of 17 colours: one more colour than the 16 tracks,
// so the colour selected stays silent whatever is chosen. It names that colour as the list writes
// it, with its pixels, and how to choose another.
#pragma once

#include <QString>
#include <cstdint>

#include "engine/converterstate.h"
#include "res/resstrs.h"

namespace pictone {

// The note for palette entry `silent`, which has `pixels` of the picture's pixels; empty when the
// picture has fewer than 17 colours or `silent` names no entry.
QString SilentColourNote(const ConverterState& state, const ResStrs& texts, int silent,
                         std::int64_t pixels);

}  // namespace pictone

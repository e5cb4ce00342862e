// The percussion part of a drum track in MusicXML: one instrument per drum key the track plays,
// all on MIDI channel 10 with the key as <midi-unpitched> (counted from 1), a percussion clef, and
// unpitched notes placed on the staff as the rows sit in the picture, the bottom row (the bass
// drum) in the bottom space (the 36th row from the bottom starting there again, within the octaves
// MusicXML writes), each note naming its instrument; cymbals and hi-hats with x heads.
#pragma once

#include <string>
#include <vector>

#include "music/performance.h"

namespace pictone {

// What a percussion note of one picture row writes: its <unpitched> element, its <instrument>
// element and its <notehead> (empty for a plain head). The order MusicXML wants: the first in
// place of <pitch>, the second after the ties, the third after the type and dots.
struct PercussionNote {
    std::string unpitched;
    std::string instrument;
    std::string notehead;
};

// The notes of every row of drum track t, whose part has the id `partId` ("P3").
std::vector<PercussionNote> PercussionNotes(const Performance& performance, int t,
                                            const std::string& partId);

// The instruments of drum track t's <score-part>, from the first <score-instrument> to the end of
// the element (</score-part>): one for each key the track plays, in the kit's order (one, the bass
// drum, when it plays none).
std::string PercussionInstruments(const Performance& performance, int t, const std::string& partId);

// The first measure's <attributes> of a percussion part: no key signature, 4/4, the percussion
// clef.
std::string PercussionAttributes(int divisions);

}  // namespace pictone

// Compressed MusicXML (.mxl): a ZIP container, made with libzip, that holds an uncompressed
// "mimetype" entry first, META-INF/container.xml naming the score, and the score itself
// (score.musicxml), deflated. The score is made into a nameless temporary file first, a piece at
// a time, so that its entry's size is known when libzip writes the entry's header: an entry of
// unknown size gets its sizes in a Zip64 field, which MuseScore 3 does not read. libzip writes the
// container through the safe save and goes back to each entry's header once its data is written,
// which a stream cannot do: for an output that is a stream the container is made whole in a
// temporary file too and then copied on.
#pragma once

#include <string>

#include "formats/musicxmlfile.h"

namespace pictone {

class SaveFileWriter;

// Writes the container with every piece that `writer` makes into `file`. Answers false with the
// reason in `error` when it could not be written.
bool WriteMxl(MusicXmlWriter& writer, SaveFileWriter& file, std::string& error);

}  // namespace pictone

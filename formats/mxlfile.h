// Compressed MusicXML (.mxl): a ZIP container that holds an uncompressed "mimetype" entry first,
// META-INF/container.xml naming the score, and the score itself (score.musicxml), deflated with
// zlib as the writer makes it, a piece at a time. Nothing is held but the deflater's own buffers
// and no temporary file is made: the score's CRC and sizes follow its data in a data descriptor
// and stand in the central directory at the end, where readers (MuseScore, LilyPond's musicxml2ly,
// unzip) take them from. Every byte goes out in order, so a stream (a pipe, a terminal, one of the
// process's own descriptors) receives what a regular file would. Only a score of 4 GiB or more
// gets Zip64 fields (8-byte sizes), which MuseScore 3 does not read; below that the file is a
// plain ZIP file.
#pragma once

#include <string>

#include "formats/musicxmlfile.h"

namespace pictone {

class SaveFileWriter;

// Writes the container with every piece that `writer` makes into `file`, which is open on `path`.
// Answers false with the reason, a sentence naming `path`, in `error` when it could not be written.
bool WriteMxl(MusicXmlWriter& writer, const std::string& path, SaveFileWriter& file,
              std::string& error);

}  // namespace pictone

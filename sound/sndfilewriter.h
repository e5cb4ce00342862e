// FLAC, Ogg Vorbis, Opus and MP3 files through libsndfile. libsndfile is given our own I/O
// functions, so its bytes go through SaveFileWriter like every other save. The FLAC and MP3
// encoders go back to their header once the last sample is written (FLAC's stream info, MP3's
// frame count), which a pipe or a terminal cannot do: for such a target the file is made whole in
// a temporary file first and then copied on, so a stream receives exactly the bytes a regular file
// would. Ogg streams (Vorbis, Opus) are written front to back and go straight through.
#pragma once

#include <string>

#include "sound/samplesource.h"

namespace pictone {

class SaveFileWriter;

enum class SoundFileKind { Flac, OggVorbis, Opus, Mp3 };

// Encodes every remaining sample of `source` as a mono file of `kind` into `file`.
bool WriteSoundFile(SampleSource& source, SoundFileKind kind, SaveFileWriter& file,
                    const RenderProgress& progress, std::string& error);

}  // namespace pictone

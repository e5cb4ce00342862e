// FLAC and Ogg Vorbis files through libsndfile. libsndfile is given our own I/O functions, so its
// bytes go through SaveFileWriter like every other save.
#pragma once

#include <string>

#include "sound/synthesiser.h"

namespace pictone {

class SaveFileWriter;

enum class SoundFileKind { Flac, OggVorbis };

// Encodes every remaining sample of `synthesiser` as a mono file of `kind` into `file`.
bool WriteSoundFile(Synthesiser& synthesiser, SoundFileKind kind, SaveFileWriter& file,
                    const RenderProgress& progress, std::string& error);

}  // namespace pictone

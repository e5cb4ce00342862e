// The page writes WAV and AIFF with the program's own encoders; FLAC, Ogg Vorbis, Opus and MP3
// need libsndfile, which the page does not link, and are refused with a reason.
#include <string>

#include "sound/sndfilewriter.h"

namespace pictone {

bool WriteSoundFile(SampleSource&, SoundFileKind, SaveFileWriter&, const RenderProgress&,
                    std::string& error) {
    error = "This kind of sound file is not made in the browser: choose WAV or AIFF.";
    return false;
}

}  // namespace pictone

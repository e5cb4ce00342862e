// An AIFF file of 16-bit mono PCM, written in one pass like the WAV file: the length is known
// before the first sample, so the header is final from the start and the file can go to a pipe.
#pragma once

#include <cstdint>
#include <string>

#include "sound/samplesource.h"

namespace pictone {

class SaveFileWriter;

constexpr std::int64_t kAiffHeaderBytes = 54;

// The 54-byte header (FORM, COMM and the start of SSND) of a 16-bit mono AIFF file of `samples`
// samples at `sampleRate`. The FORM size is 32 bits, like WAV's RIFF size: see WavFits.
std::string AiffHeader(std::int64_t samples, int sampleRate);

// Writes the header and every remaining sample of `source` (big-endian) to `file`.
bool WriteAiff(SampleSource& source, SaveFileWriter& file, const RenderProgress& progress,
               std::string& error);

}  // namespace pictone

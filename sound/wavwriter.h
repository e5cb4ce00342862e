// A WAV file of 16-bit mono PCM, written in one pass: the length is known before the first
// sample, so the header is final from the start and the file can go to a pipe.
#pragma once

#include <cstdint>
#include <string>

#include "sound/samplesource.h"

namespace pictone {

class SaveFileWriter;

constexpr std::int64_t kWavHeaderBytes = 44;

// The 44-byte header of a 16-bit mono PCM WAV file of `samples` samples at `sampleRate`
// (samples must fit: see WavFits).
std::string WavHeader(std::int64_t samples, int sampleRate);

// Writes the header and every remaining sample of `source` (little-endian) to `file`.
bool WriteWav(SampleSource& source, SaveFileWriter& file, const RenderProgress& progress,
              std::string& error);

}  // namespace pictone

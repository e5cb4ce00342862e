// Audio files of the music: WAV and AIFF (16-bit PCM, written here), FLAC, Ogg Vorbis, Opus and
// MP3 (through libsndfile), all mono at the synthesiser's rate (Opus at 48,000 samples a second,
// one of the rates it allows) and saved through the safe save, so a failed render never damages an
// existing file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "music/music.h"
#include "sound/samplesource.h"
#include "sound/synthesiser.h"

namespace pictone {

enum class AudioFormat { Wav, Flac, Ogg, Opus, Mp3, Aiff };

// The size of a 16-bit mono WAV file of `samples` samples: the 44-byte header and the data.
std::int64_t WavFileBytes(std::int64_t samples);

// Whether a WAV file of `samples` samples can be written: its RIFF size fields are 32 bits, so
// the whole file must stay within 4 GiB. (So must an AIFF file, with its 54-byte header.)
bool WavFits(std::int64_t samples);

// The sample rate that `format` is rendered at.
int SampleRateOf(AudioFormat format);

enum class AudioWriteResult {
    Written,
    TooLargeForWav,  // refused before anything was written: the WAV or AIFF would pass 4 GiB
    Failed,          // the file could not be written; the error text names it
    BankFailed,      // refused before anything was written: FluidSynth cannot load the bank
};

// Sets `source` to the rendering of `notes` with `timing` in `format`, through the sound bank at
// `bank` (empty: the built-in synthesiser), ready to be written by WriteAudio. Answers Written when
// it is ready; TooLargeForWav or BankFailed when the file cannot be made, before anything is
// written.
AudioWriteResult PrepareAudio(AudioFormat format, NoteSource& notes, const MusicTiming& timing,
                              const std::string& bank, std::unique_ptr<SampleSource>& source);

class SaveFileWriter;

// Writes the rendering of `source` in `format` into `file`, opened and not yet committed,
// reporting progress as it goes. `error` is set when the answer is false.
bool WriteAudio(SampleSource& source, AudioFormat format, SaveFileWriter& file,
                const RenderProgress& progress, std::string& error);

// PrepareAudio and WriteAudio in one, into the file at `path` (UTF-8) through the safe save, for
// the sound layer's own tests and benchmarks (the program's outputs are opened, committed and
// reported in one place above this layer). An existing file is replaced only once the whole render
// is written. `error` is set when the answer is Failed.
AudioWriteResult WriteAudioFile(const std::string& path, AudioFormat format, NoteSource& notes,
                                const MusicTiming& timing, const std::string& bank,
                                const RenderProgress& progress, std::string& error);

}  // namespace pictone

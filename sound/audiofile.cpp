/*
 * Picks an audio format from a file name and renders the music into a file of that format.
 * WriteAudioFile creates the sample source first, because its length decides whether a WAV or AIFF
 * can hold the music, and opens the output only after that test. The writer for the format then
 * pulls the samples through, and Commit comes last.
 */
#include "sound/audiofile.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/savefile.h"
#include "sound/aiffwriter.h"
#include "sound/bankrenderer.h"
#include "sound/sndfilewriter.h"
#include "sound/wavwriter.h"

namespace pictone {

namespace {

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    // The length test must come first, or the subtraction would step before the start of a short
    // path. The casts keep bytes above 127, as in UTF-8 names, from reaching tolower as negative
    // values.
    return text.size() >= suffix.size() &&
           std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace

// Leaves format untouched when the answer is false.
bool AudioFormatOfPath(std::string_view path, AudioFormat& format) {
    if (EndsWithNoCase(path, ".wav")) {
        format = AudioFormat::Wav;
    } else if (EndsWithNoCase(path, ".flac")) {
        format = AudioFormat::Flac;
    } else if (EndsWithNoCase(path, ".ogg")) {
        format = AudioFormat::Ogg;
    } else if (EndsWithNoCase(path, ".opus")) {
        format = AudioFormat::Opus;
    } else if (EndsWithNoCase(path, ".mp3")) {
        format = AudioFormat::Mp3;
    } else if (EndsWithNoCase(path, ".aiff") || EndsWithNoCase(path, ".aif")) {
        format = AudioFormat::Aiff;
    } else {
        return false;
    }
    return true;
}

std::int64_t WavFileBytes(std::int64_t samples) {
    return kWavHeaderBytes + 2 * samples;
}

bool WavFits(std::int64_t samples) {
    // The 64-bit sum cannot wrap here: 2,147,483,625 samples give 4,294,967,294 bytes and fit, one
    // sample more does not.
    return WavFileBytes(samples) <= std::int64_t{0xFFFFFFFF};
}

int SampleRateOf(AudioFormat format) {
    return format == AudioFormat::Opus ? 48000 : kSampleRate;
}

AudioWriteResult WriteAudioFile(const std::string& path, AudioFormat format, NoteSource& notes,
                                const MusicTiming& timing, const std::string& bank,
                                const RenderProgress& progress, std::string& error) {
    const std::unique_ptr<SampleSource> source =
        MakeSampleSource(notes, timing, SampleRateOf(format), bank);
    if (!source) {
        return AudioWriteResult::BankFailed;
    }
    SampleSource& synthesiser = *source;
    const std::int64_t samples = synthesiser.TotalSamples();
    // AIFF has its own test because its header is 10 bytes longer; its limit is 2,147,483,620
    // samples.
    if ((format == AudioFormat::Wav && !WavFits(samples)) ||
        (format == AudioFormat::Aiff && kAiffHeaderBytes + 2 * samples > 0xFFFFFFFF)) {
        return AudioWriteResult::TooLargeForWav;
    }
    SaveFileWriter file;
    if (!file.Open(path, error)) {
        return AudioWriteResult::Failed;
    }
    // A format without a case below would leave this false and end as Failed.
    bool written = false;
    switch (format) {
        case AudioFormat::Wav:
            written = WriteWav(synthesiser, file, progress, error);
            break;
        case AudioFormat::Aiff:
            written = WriteAiff(synthesiser, file, progress, error);
            break;
        case AudioFormat::Flac:
            written = WriteSoundFile(synthesiser, SoundFileKind::Flac, file, progress, error);
            break;
        case AudioFormat::Ogg:
            written = WriteSoundFile(synthesiser, SoundFileKind::OggVorbis, file, progress, error);
            break;
        case AudioFormat::Opus:
            written = WriteSoundFile(synthesiser, SoundFileKind::Opus, file, progress, error);
            break;
        case AudioFormat::Mp3:
            written = WriteSoundFile(synthesiser, SoundFileKind::Mp3, file, progress, error);
            break;
    }
    // Commit is reached only after a complete write; otherwise the function returns without it.
    if (!written || !file.Commit(error)) {
        return AudioWriteResult::Failed;
    }
    return AudioWriteResult::Written;
}

}  // namespace pictone

#include "sound/audiofile.h"

#include <algorithm>
#include <cctype>

#include "platform/savefile.h"
#include "sound/sndfilewriter.h"
#include "sound/wavwriter.h"

namespace pictone {

namespace {

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace

bool AudioFormatOfPath(std::string_view path, AudioFormat& format) {
    if (EndsWithNoCase(path, ".wav")) {
        format = AudioFormat::Wav;
    } else if (EndsWithNoCase(path, ".flac")) {
        format = AudioFormat::Flac;
    } else if (EndsWithNoCase(path, ".ogg")) {
        format = AudioFormat::Ogg;
    } else {
        return false;
    }
    return true;
}

std::int64_t WavFileBytes(std::int64_t samples) {
    return kWavHeaderBytes + 2 * samples;
}

bool WavFits(std::int64_t samples) {
    return WavFileBytes(samples) <= std::int64_t{0xFFFFFFFF};
}

AudioWriteResult WriteAudioFile(const std::string& path, AudioFormat format, NoteSource& notes,
                                const MusicTiming& timing, const RenderProgress& progress,
                                std::string& error) {
    Synthesiser synthesiser(notes, timing);
    if (format == AudioFormat::Wav && !WavFits(synthesiser.TotalSamples())) {
        return AudioWriteResult::TooLargeForWav;
    }
    SaveFileWriter file;
    if (!file.Open(path, error)) {
        return AudioWriteResult::Failed;
    }
    bool written = false;
    if (format == AudioFormat::Wav) {
        written = WriteWav(synthesiser, file, progress, error);
    } else {
        const SoundFileKind kind =
            format == AudioFormat::Flac ? SoundFileKind::Flac : SoundFileKind::OggVorbis;
        written = WriteSoundFile(synthesiser, kind, file, progress, error);
    }
    if (!written || !file.Commit(error)) {
        return AudioWriteResult::Failed;
    }
    return AudioWriteResult::Written;
}

}  // namespace pictone

/*
 * Turns a piece's notes into an audio file in one of six formats. PrepareAudio builds the sample
 * source and turns down a render that cannot be made, while no output is involved yet; WriteAudio
 * then hands that source to the writer for the format. WriteAudioFile runs both around a
 * SaveFileWriter that it opens, fills and commits itself.
 */
#include "sound/audiofile.h"

#include "platform/savefile.h"
#include "sound/aiffwriter.h"
#include "sound/bankrenderer.h"
#include "sound/sndfilewriter.h"
#include "sound/wavwriter.h"

namespace pictone {

std::int64_t WavFileBytes(std::int64_t samples) {
    return kWavHeaderBytes + 2 * samples;
}

// The largest count that passes is 2147483625 samples: 44 + 2 * 2147483625 = 4294967294, and one
// more sample gives 4294967296.
bool WavFits(std::int64_t samples) {
    return WavFileBytes(samples) <= std::int64_t{0xFFFFFFFF};
}

int SampleRateOf(AudioFormat format) {
    return format == AudioFormat::Opus ? 48000 : kSampleRate;
}

AudioWriteResult PrepareAudio(AudioFormat format, NoteSource& notes, const MusicTiming& timing,
                              const std::string& bank, std::unique_ptr<SampleSource>& source) {
    // The source must exist before the size check, because the sample count comes from it. After
    // TooLargeForWav, `source` therefore still holds the rendering; after BankFailed it is null.
    source = MakeSampleSource(notes, timing, SampleRateOf(format), bank);
    if (!source) {
        return AudioWriteResult::BankFailed;
    }
    const std::int64_t samples = source->TotalSamples();
    // AIFF needs its own test because its header is ten bytes longer: 2147483623 samples still fit
    // a WAV file but not an AIFF one. The other formats have no size check here.
    if ((format == AudioFormat::Wav && !WavFits(samples)) ||
        (format == AudioFormat::Aiff && kAiffHeaderBytes + 2 * samples > 0xFFFFFFFF)) {
        return AudioWriteResult::TooLargeForWav;
    }
    return AudioWriteResult::Written;
}

bool WriteAudio(SampleSource& synthesiser, AudioFormat format, SaveFileWriter& file,
                const RenderProgress& progress, std::string& error) {
    switch (format) {
        case AudioFormat::Wav:
            return WriteWav(synthesiser, file, progress, error);
        case AudioFormat::Aiff:
            return WriteAiff(synthesiser, file, progress, error);
        case AudioFormat::Flac:
            return WriteSoundFile(synthesiser, SoundFileKind::Flac, file, progress, error);
        case AudioFormat::Ogg:
            return WriteSoundFile(synthesiser, SoundFileKind::OggVorbis, file, progress, error);
        case AudioFormat::Opus:
            return WriteSoundFile(synthesiser, SoundFileKind::Opus, file, progress, error);
        case AudioFormat::Mp3:
            return WriteSoundFile(synthesiser, SoundFileKind::Mp3, file, progress, error);
    }
    return false;
}

AudioWriteResult WriteAudioFile(const std::string& path, AudioFormat format, NoteSource& notes,
                                const MusicTiming& timing, const std::string& bank,
                                const RenderProgress& progress, std::string& error) {
    std::unique_ptr<SampleSource> source;
    const AudioWriteResult prepared = PrepareAudio(format, notes, timing, bank, source);
    if (prepared != AudioWriteResult::Written) {
        return prepared;
    }
    SaveFileWriter file;
    // The order matters: each step runs only if the one before succeeded, so Commit is never
    // reached after a failed open or an incomplete render.
    if (!file.Open(path, error) || !WriteAudio(*source, format, file, progress, error) ||
        !file.Commit(error)) {
        return AudioWriteResult::Failed;
    }
    return AudioWriteResult::Written;
}

}  // namespace pictone

#include "sound/sndfilewriter.h"

#include <sndfile.h>

#include <cstdio>
#include <span>
#include <string_view>

#include "platform/savefile.h"

namespace pictone {

namespace {

// What libsndfile's I/O functions work on: the file, and the first error it reported.
struct SoundFileOutput {
    SaveFileWriter& file;
    std::string error;
};

SoundFileOutput& OutputOf(void* data) {
    return *static_cast<SoundFileOutput*>(data);
}

sf_count_t FileLength(void* data) {
    return OutputOf(data).file.Size();
}

sf_count_t Seek(sf_count_t offset, int whence, void* data) {
    SoundFileOutput& output = OutputOf(data);
    sf_count_t target = offset;
    if (whence == SEEK_CUR) {
        target += output.file.Position();
    } else if (whence == SEEK_END) {
        target += output.file.Size();
    }
    if (target == output.file.Position() || !output.error.empty()) {
        return target;  // after a failed write nothing more is written (see Write)
    }
    std::string error;
    if (!output.file.Seek(target, error)) {
        if (output.error.empty()) {
            output.error = error;
        }
        return -1;
    }
    return target;
}

sf_count_t Read(void*, sf_count_t, void*) {
    return 0;  // the file is only ever written
}

// A failed write is kept and reported by the sink after the block that caused it, while
// libsndfile is told that the bytes were taken: libsndfile 1.2 does not free its Ogg Vorbis encoder
// when a header write fails while the file is being opened. The safe save has dropped the file by
// then, so nothing more reaches the target.
sf_count_t Write(const void* bytes, sf_count_t count, void* data) {
    SoundFileOutput& output = OutputOf(data);
    if (!output.error.empty()) {
        return count;
    }
    output.file.Write(
        std::string_view(static_cast<const char*>(bytes), static_cast<std::size_t>(count)),
        output.error);
    return count;
}

sf_count_t Tell(void* data) {
    return OutputOf(data).file.Position();
}

class SoundFileSink : public SampleSink {
  public:
    SoundFileSink(SNDFILE* sound, SoundFileOutput& output) : sound_(sound), output_(output) {}

    bool Write(std::span<const std::int16_t> samples, std::string& error) override {
        const auto count = static_cast<sf_count_t>(samples.size());
        if (!output_.error.empty()) {
            error = output_.error;  // an earlier write, the header's included, failed
            return false;
        }
        if (sf_write_short(sound_, samples.data(), count) != count) {
            error = output_.error.empty() ? sf_strerror(sound_) : output_.error;
            return false;
        }
        return true;
    }

  private:
    SNDFILE* sound_;
    SoundFileOutput& output_;
};

}  // namespace

bool WriteSoundFile(Synthesiser& synthesiser, SoundFileKind kind, SaveFileWriter& file,
                    const RenderProgress& progress, std::string& error) {
    SoundFileOutput output{file, {}};
    SF_VIRTUAL_IO io{FileLength, Seek, Read, Write, Tell};
    SF_INFO info{};
    info.samplerate = synthesiser.SampleRate();
    info.channels = 1;
    info.format = kind == SoundFileKind::Flac ? (SF_FORMAT_FLAC | SF_FORMAT_PCM_16)
                                              : (SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    SNDFILE* sound = sf_open_virtual(&io, SFM_WRITE, &info, &output);
    if (sound == nullptr) {
        error = output.error.empty() ? sf_strerror(nullptr) : output.error;
        return false;
    }
    SoundFileSink sink(sound, output);
    const bool rendered = RenderMusic(synthesiser, sink, progress, error);
    const int closed = sf_close(sound);  // writes what the encoder still holds
    if (!rendered) {
        return false;
    }
    if (closed != 0 || !output.error.empty()) {
        error = output.error.empty() ? sf_error_number(closed) : output.error;
        return false;
    }
    return true;
}

}  // namespace pictone

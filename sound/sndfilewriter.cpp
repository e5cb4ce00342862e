#include "sound/sndfilewriter.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "platform/savefile.h"
#include "platform/seekabletarget.h"

namespace pictone {

namespace {

int FormatOf(SoundFileKind kind) {
    switch (kind) {
        case SoundFileKind::Flac:
            return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        case SoundFileKind::OggVorbis:
            return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        case SoundFileKind::Opus:
            return SF_FORMAT_OGG | SF_FORMAT_OPUS;
        case SoundFileKind::Mp3:
            break;
    }
    return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
}

// What libsndfile's I/O functions work on: the target, and the first error it reported.
struct SoundFileOutput {
    SeekableTarget& file;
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

bool Encode(SampleSource& source, SoundFileKind kind, SeekableTarget& target,
            const RenderProgress& progress, std::string& error) {
    SoundFileOutput output{target, {}};
    SF_VIRTUAL_IO io{FileLength, Seek, Read, Write, Tell};
    SF_INFO info{};
    info.samplerate = source.SampleRate();
    info.channels = 1;
    info.format = FormatOf(kind);
    SNDFILE* sound = sf_open_virtual(&io, SFM_WRITE, &info, &output);
    if (sound == nullptr) {
        error = output.error.empty() ? sf_strerror(nullptr) : output.error;
        return false;
    }
    SoundFileSink sink(sound, output);
    const bool rendered = RenderMusic(source, sink, progress, error);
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

}  // namespace

bool WriteSoundFile(SampleSource& source, SoundFileKind kind, SaveFileWriter& file,
                    const RenderProgress& progress, std::string& error) {
    // Ogg streams are written front to back; FLAC's and MP3's encoders go back to the header.
    const bool goesBack = kind == SoundFileKind::Flac || kind == SoundFileKind::Mp3;
    if (file.CanPatch() || !goesBack) {
        SaveTarget target(file);
        return Encode(source, kind, target, progress, error);
    }
    SpoolTarget spool("sound");
    if (!spool.IsOpen()) {
        error = spool.Failure("create");
        return false;
    }
    return Encode(source, kind, spool, progress, error) && spool.CopyTo(file, error);
}

}  // namespace pictone

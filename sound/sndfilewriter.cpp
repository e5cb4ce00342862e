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

// Where libsndfile's bytes go: a file it can move about in.
class ByteTarget {
  public:
    virtual ~ByteTarget() = default;
    virtual std::int64_t Position() const = 0;
    virtual std::int64_t Size() const = 0;
    virtual bool Seek(std::int64_t position, std::string& error) = 0;
    virtual bool Write(std::string_view bytes, std::string& error) = 0;
};

// The output file itself, through the safe save.
class SaveTarget final : public ByteTarget {
  public:
    explicit SaveTarget(SaveFileWriter& file) : file_(file) {}
    std::int64_t Position() const override { return file_.Position(); }
    std::int64_t Size() const override { return file_.Size(); }
    bool Seek(std::int64_t position, std::string& error) override {
        return file_.Seek(position, error);
    }
    bool Write(std::string_view bytes, std::string& error) override {
        return file_.Write(bytes, error);
    }

  private:
    SaveFileWriter& file_;
};

// A nameless temporary file, removed when closed: the whole encoded file for a target that is a
// stream, which cannot go back.
class SpoolTarget final : public ByteTarget {
  public:
    SpoolTarget() : file_(std::tmpfile()) {}
    ~SpoolTarget() override {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    SpoolTarget(const SpoolTarget&) = delete;
    SpoolTarget& operator=(const SpoolTarget&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    std::int64_t Position() const override { return position_; }
    std::int64_t Size() const override { return size_; }
    bool Seek(std::int64_t position, std::string& error) override {
        if (std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0) {
            error = Failure("write");
            return false;
        }
        position_ = position;
        size_ = std::max(size_, position_);
        return true;
    }
    bool Write(std::string_view bytes, std::string& error) override {
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
            error = Failure("write");
            return false;
        }
        position_ += static_cast<std::int64_t>(bytes.size());
        size_ = std::max(size_, position_);
        return true;
    }

    // Passes the whole content on to `file`.
    bool CopyTo(SaveFileWriter& file, std::string& error) {
        if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) {
            error = Failure("write");
            return false;
        }
        std::vector<char> buffer(std::size_t{1} << 16);
        std::int64_t left = size_;
        while (left > 0) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::int64_t>(left, buffer.size()));
            if (std::fread(buffer.data(), 1, want, file_) != want) {
                error = Failure("read");
                return false;
            }
            if (!file.Write(std::string_view(buffer.data(), want), error)) {
                return false;
            }
            left -= static_cast<std::int64_t>(want);
        }
        return true;
    }

    static std::string Failure(const char* what) {
        return std::string("Unable to ") + what + " the temporary sound file (" +
               std::strerror(errno != 0 ? errno : EIO) + ")";
    }

  private:
    std::FILE* file_;
    std::int64_t position_ = 0;
    std::int64_t size_ = 0;
};

// What libsndfile's I/O functions work on: the target, and the first error it reported.
struct SoundFileOutput {
    ByteTarget& file;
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

bool Encode(SampleSource& source, SoundFileKind kind, ByteTarget& target,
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
    SpoolTarget spool;
    if (!spool.IsOpen()) {
        error = SpoolTarget::Failure("create");
        return false;
    }
    return Encode(source, kind, spool, progress, error) && spool.CopyTo(file, error);
}

}  // namespace pictone

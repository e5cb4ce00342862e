/*
 * Keeps a temporary file on a C stdio stream, tracking position and size beside it. The
 * constructor's tmpfile call can yield null, so IsOpen() has to hold before the other methods are
 * used. Seek and Write may go back over earlier bytes; once the content is complete, CopyTo reads
 * it from the start and hands it to the writer.
 */
#include "platform/seekabletarget.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace pictone {

SpoolTarget::SpoolTarget(std::string kind) : kind_(std::move(kind)), file_(std::tmpfile()) {}

SpoolTarget::~SpoolTarget() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

bool SpoolTarget::Seek(std::int64_t position, std::string& error) {
    if (std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0) {
        error = Failure("write");
        return false;
    }
    position_ = position;
    // Rewriting a header at offset 0 of a 100-byte file moves the position back but leaves the
    // size at 100.
    size_ = std::max(size_, position_);
    return true;
}

bool SpoolTarget::Write(std::string_view bytes, std::string& error) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        error = Failure("write");
        return false;
    }
    position_ += static_cast<std::int64_t>(bytes.size());
    size_ = std::max(size_, position_);
    return true;
}

bool SpoolTarget::CopyTo(SaveFileWriter& file, std::string& error) {
    // C requires a flush or a seek between writing and reading one stream.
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

std::string SpoolTarget::Failure(const char* what) const {
    // A short read at end of file need not set errno, so zero is reported as EIO.
    return std::string("Unable to ") + what + " the temporary " + kind_ + " file (" +
           std::strerror(errno != 0 ? errno : EIO) + ")";
}

}  // namespace pictone

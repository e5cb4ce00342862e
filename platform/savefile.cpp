#include "savefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

#include "codepage.h"

namespace pictone {

namespace {

std::string CreateError(const std::string& path, const std::string& reason) {
    return "Unable to create file \"" + path + "\" (" + reason + ")";
}

std::string WriteError(const std::string& path, const std::string& reason) {
    return "Unable to write file \"" + path + "\" (" + reason + ")";
}

}  // namespace

SaveFileWriter::SaveFileWriter() = default;

SaveFileWriter::~SaveFileWriter() {
    Cancel();
}

void SaveFileWriter::Cancel() {
    if (file_) {
        file_->cancelWriting();
        file_.reset();  // an uncommitted QSaveFile removes its temporary file
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool SaveFileWriter::Open(const std::string& path, std::string& error) {
    Cancel();
    path_ = path;
    const std::string systemPath = Utf8ToSystem(path);
    struct stat info {};
    if (!systemPath.empty() && ::stat(systemPath.c_str(), &info) == 0 && !S_ISREG(info.st_mode) &&
        !S_ISDIR(info.st_mode)) {
        fd_ = ::open(systemPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd_ < 0) {
            error = CreateError(path, std::strerror(errno));
            return false;
        }
        return true;
    }
    file_ = std::make_unique<QSaveFile>(QFile::decodeName(QByteArray::fromStdString(systemPath)));
    if (!file_->open(QIODevice::WriteOnly)) {
        error = CreateError(path, file_->errorString().toStdString());
        file_.reset();
        return false;
    }
    return true;
}

bool SaveFileWriter::Write(std::string_view bytes, std::string& error) {
    if (file_) {
        // QSaveFile reports a failed write at commit() at the latest.
        if (file_->write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size())) {
            error = WriteError(path_, file_->errorString().toStdString());
            Cancel();
            return false;
        }
        return true;
    }
    if (fd_ < 0) {
        error = WriteError(path_, std::strerror(EBADF));
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = WriteError(path_, std::strerror(errno));
            Cancel();
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool SaveFileWriter::Patch(std::uint64_t offset, std::string_view bytes, std::string& error) {
    if (!file_) {
        error = WriteError(path_, std::strerror(ESPIPE));
        Cancel();
        return false;
    }
    const qint64 end = file_->pos();
    if (!file_->seek(static_cast<qint64>(offset)) ||
        file_->write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()) ||
        !file_->seek(end)) {
        error = WriteError(path_, file_->errorString().toStdString());
        Cancel();
        return false;
    }
    return true;
}

bool SaveFileWriter::Commit(std::string& error) {
    if (file_) {
        if (!file_->commit()) {
            error = WriteError(path_, file_->errorString().toStdString());
            Cancel();
            return false;
        }
        file_.reset();
        return true;
    }
    if (fd_ < 0) {
        error = WriteError(path_, std::strerror(EBADF));
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        error = WriteError(path_, std::strerror(errno));
        return false;
    }
    return true;
}

bool SaveBytes(const std::string& path, std::span<const std::string_view> pieces,
               std::string& error) {
    SaveFileWriter file;
    if (!file.Open(path, error)) {
        return false;
    }
    for (const std::string_view bytes : pieces) {
        if (!file.Write(bytes, error)) {
            return false;
        }
    }
    return file.Commit(error);
}

}  // namespace pictone

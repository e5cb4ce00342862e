#include "savefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "codepage.h"

namespace pictone {

namespace {

std::string CreateError(const std::string& path, const std::string& reason) {
    return "Unable to create file \"" + path + "\" (" + reason + ")";
}

std::string WriteError(const std::string& path, const std::string& reason) {
    return "Unable to write file \"" + path + "\" (" + reason + ")";
}

// The reason for a failed QSaveFile operation. Qt words some failures of the system as "Unknown
// error" (a write past the file-size limit, for one); errno, taken right after the failure, still
// names them.
std::string QtReason(const QSaveFile& file, int systemError) {
    const QString reason = file.errorString();
    if (systemError != 0 && (reason.isEmpty() || reason == QLatin1String("Unknown error"))) {
        return std::strerror(systemError);
    }
    return reason.toStdString();
}

// The number that text holds in full (decimal digits only, at most INT_MAX); -1 otherwise.
int DescriptorNumber(std::string_view text) {
    if (text.empty() || text.size() > 10) {
        return -1;
    }
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value <= INT_MAX ? static_cast<int>(value) : -1;
}

// The descriptor of "/proc/PID/fd/N" or "/proc/PID/task/TID/fd/N" for this process, in a path
// whose folder has been resolved; -1 for anything else.
int ProcDescriptor(std::string_view path) {
    const std::string own = "/proc/" + std::to_string(::getpid()) + "/";
    if (path.substr(0, own.size()) != own) {
        return -1;
    }
    path.remove_prefix(own.size());
    if (path.substr(0, 5) == "task/") {
        const std::size_t slash = path.find('/', 5);
        if (slash == std::string_view::npos || DescriptorNumber(path.substr(5, slash - 5)) < 0) {
            return -1;
        }
        path.remove_prefix(slash + 1);
    }
    if (path.substr(0, 3) != "fd/") {
        return -1;
    }
    return DescriptorNumber(path.substr(3));
}

}  // namespace

int OwnDescriptorOf(const std::string& systemPath) {
    if (systemPath.empty()) {
        return -1;
    }
    std::string path = systemPath;
    // Each step resolves the folder (a directory, so realpath cannot be led astray by the name)
    // and looks at the name in it: a name in the process's own descriptor folder is the answer,
    // a symbolic link is followed (/dev/stdout leads to /proc/self/fd/1), anything else is not
    // a descriptor of ours. The links of /proc/PID/fd themselves are never followed: they lead to
    // whatever file is open, which is what must not be replaced.
    for (int hops = 0; hops < 40; ++hops) {
        if (path.front() != '/') {
            char cwd[PATH_MAX];
            if (::getcwd(cwd, sizeof cwd) == nullptr) {
                return -1;
            }
            path = std::string(cwd) + "/" + path;
        }
        const std::size_t slash = path.find_last_of('/');
        const std::string name = path.substr(slash + 1);
        if (name.empty() || name == "." || name == "..") {
            return -1;
        }
        char folder[PATH_MAX];
        if (::realpath(slash == 0 ? "/" : path.substr(0, slash).c_str(), folder) == nullptr) {
            return -1;
        }
        const std::string resolved =
            (std::string_view(folder) == "/" ? std::string() : std::string(folder)) + "/" + name;
        const int fd = ProcDescriptor(resolved);
        if (fd >= 0) {
            return ::fcntl(fd, F_GETFD) == -1 ? -1 : fd;
        }
        struct stat info {};
        if (::lstat(resolved.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return -1;
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlink(resolved.c_str(), target, sizeof target - 1);
        if (length <= 0) {
            return -1;
        }
        target[length] = '\0';
        path = target[0] == '/' ? std::string(target)
                                : resolved.substr(0, resolved.find_last_of('/') + 1) + target;
    }
    return -1;
}

bool IsSameFile(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    return !first.empty() && !second.empty() && ::stat(Utf8ToSystem(first).c_str(), &a) == 0 &&
           ::stat(Utf8ToSystem(second).c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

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
    position_ = 0;
    size_ = 0;
    const std::string systemPath = Utf8ToSystem(path);
    struct stat info {};
    if (!systemPath.empty() &&
        (OwnDescriptorOf(systemPath) >= 0 || (::stat(systemPath.c_str(), &info) == 0 &&
                                              !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)))) {
        return OpenDirect(path, systemPath, error);
    }
    file_ = std::make_unique<QSaveFile>(QFile::decodeName(QByteArray::fromStdString(systemPath)));
    // Unbuffered, so that a failed write is seen at once, with the system's reason in errno.
    errno = 0;
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = CreateError(path, QtReason(*file_, errno));
        file_.reset();
        return false;
    }
    return true;
}

bool SaveFileWriter::OpenDirect(const std::string& path, const std::string& systemPath,
                                std::string& error) {
    const int own = OwnDescriptorOf(systemPath);
    if (own >= 0) {
        // A copy of the descriptor shares its offset: bytes go where the shell's next ones would.
        fd_ = ::fcntl(own, F_DUPFD_CLOEXEC, 0);
    } else {
        // A device or FIFO by another name; nothing to truncate.
        fd_ = ::open(systemPath.c_str(), O_WRONLY | O_CLOEXEC);
    }
    if (fd_ < 0) {
        error = CreateError(path, std::strerror(errno));
        return false;
    }
    return true;
}

bool SaveFileWriter::Write(std::string_view bytes, std::string& error) {
    if (file_) {
        errno = 0;
        if (file_->write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size())) {
            error = WriteError(path_, QtReason(*file_, errno));
            Cancel();
            return false;
        }
        Advance(bytes.size());
        return true;
    }
    if (fd_ < 0) {
        error = WriteError(path_, std::strerror(EBADF));
        return false;
    }
    Advance(bytes.size());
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

void SaveFileWriter::Advance(std::size_t bytes) {
    position_ += static_cast<std::int64_t>(bytes);
    size_ = std::max(size_, position_);
}

bool SaveFileWriter::Seek(std::int64_t position, std::string& error) {
    if (!file_) {
        error = WriteError(path_, std::strerror(fd_ < 0 ? EBADF : ESPIPE));
        return false;
    }
    errno = 0;
    if (position < 0 || !file_->seek(position)) {
        error = WriteError(path_, QtReason(*file_, errno));
        Cancel();
        return false;
    }
    position_ = position;
    size_ = std::max(size_, position_);
    return true;
}

bool SaveFileWriter::Patch(std::uint64_t offset, std::string_view bytes, std::string& error) {
    if (!file_) {
        error = WriteError(path_, std::strerror(ESPIPE));
        Cancel();
        return false;
    }
    const qint64 end = file_->pos();
    errno = 0;
    if (!file_->seek(static_cast<qint64>(offset)) ||
        file_->write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()) ||
        !file_->seek(end)) {
        error = WriteError(path_, QtReason(*file_, errno));
        Cancel();
        return false;
    }
    return true;
}

bool SaveFileWriter::Commit(std::string& error) {
    if (file_) {
        errno = 0;
        if (!file_->commit()) {
            error = WriteError(path_, QtReason(*file_, errno));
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

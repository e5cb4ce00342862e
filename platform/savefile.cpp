#include "savefile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "codepage.h"
#include "pendingfiles.h"

namespace pictone {

namespace {

std::string CreateError(const std::string& path, const std::string& reason) {
    return "Unable to create file \"" + path + "\" (" + reason + ")";
}

std::string WriteError(const std::string& path, const std::string& reason) {
    return "Unable to write file \"" + path + "\" (" + reason + ")";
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
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporaryName_.empty()) {
        ::unlinkat(folder_, temporaryName_.c_str(), 0);
        temporaryName_.clear();
    }
    ReleasePendingFile(pending_);
    pending_ = -1;
    if (folder_ >= 0) {
        ::close(folder_);
        folder_ = -1;
    }
    direct_ = false;
}

bool SaveFileWriter::Fail(const std::string& text, std::string& error) {
    error = text;
    Cancel();
    return false;
}

bool SaveFileWriter::Open(const std::string& path, std::string& error) {
    Cancel();
    path_ = path;
    position_ = 0;
    size_ = 0;
    writeBackFrom_ = 0;
    const std::string systemPath = Utf8ToSystem(path);
    struct stat info {};
    if (!systemPath.empty() &&
        (OwnDescriptorOf(systemPath) >= 0 || (::stat(systemPath.c_str(), &info) == 0 &&
                                              !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)))) {
        return OpenDirect(path, systemPath, error);
    }
    if (!OpenTemporary(systemPath, error)) {
        error = CreateError(path, error);
        Cancel();
        return false;
    }
    return true;
}

// Opens the temporary file beside the file that systemPath ends at; on failure `error` is the
// system's reason alone.
bool SaveFileWriter::OpenTemporary(const std::string& systemPath, std::string& error) {
    const auto reason = [&error](int code) {
        error = std::strerror(code);
        return false;
    };
    if (systemPath.empty()) {
        return reason(ENOENT);
    }
    // The file replaced is the one a chain of symbolic links ends at, so the links stay.
    std::string target = systemPath;
    for (int hops = 0;; ++hops) {
        struct stat link {};
        if (::lstat(target.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            break;
        }
        if (hops == 40) {
            return reason(ELOOP);
        }
        char next[PATH_MAX];
        const ssize_t length = ::readlink(target.c_str(), next, sizeof next - 1);
        if (length <= 0) {
            return reason(length < 0 ? errno : ENOENT);
        }
        next[length] = '\0';
        const std::size_t slash = target.find_last_of('/');
        target = next[0] == '/' || slash == std::string::npos ? std::string(next)
                                                              : target.substr(0, slash + 1) + next;
    }
    const std::size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : target.substr(0, slash);
    name_ = slash == std::string::npos ? target : target.substr(slash + 1);
    folder_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) {
        return reason(errno);
    }
    if (name_.empty() || name_ == "." || name_ == "..") {
        return reason(EISDIR);
    }
    // An existing file is replaced only where it could be written in place; its mode carries
    // over, and until it does the new file is open to no one else.
    struct stat existing {};
    const bool exists = ::fstatat(folder_, name_.c_str(), &existing, 0) == 0;
    const int mode = exists ? 0600 : 0666;
    if (exists) {
        if (S_ISDIR(existing.st_mode)) {
            return reason(EISDIR);
        }
        if (::faccessat(folder_, name_.c_str(), W_OK, AT_EACCESS) != 0) {
            return reason(errno);
        }
    } else if (errno != ENOENT) {
        return reason(errno);
    }
    if (std::getenv(kNamedTemporaryFilesVariable) == nullptr) {
        fd_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    }
    // Without O_TMPFILE (a FUSE mount, an old kernel) the file has a name from the start.
    if (fd_ < 0 && !CreateNamed(mode, error)) {
        return false;
    }
    if (exists) {
        ::fchmod(fd_, existing.st_mode & 0777);
    }
    return true;
}

namespace {

// NAME.XXXXXX with six random letters and digits.
std::string TemporaryName(const std::string& name) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6];
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        static std::atomic<unsigned> counter{0};
        const unsigned long long seed =
            static_cast<unsigned long long>(::getpid()) * 1000003ULL +
            static_cast<unsigned long long>(std::time(nullptr)) * 7919ULL + counter++;
        for (std::size_t i = 0; i < sizeof bytes; ++i) {
            bytes[i] = static_cast<unsigned char>(seed >> (i * 7));
        }
    }
    std::string result = name + ".";
    for (const unsigned char byte : bytes) {
        result += kLetters[byte % (sizeof kLetters - 1)];
    }
    return result;
}

}  // namespace

// Registers `name` in the target's folder as the pending temporary file of this save, in place of
// the name registered before.
void SaveFileWriter::MarkPending(const std::string& name) {
    if (pending_ < 0) {
        pending_ = ClaimPendingFile(folder_, name.c_str());
    } else {
        RenamePendingFile(pending_, name.c_str());
    }
}

// Creates NAME.XXXXXX beside the target, registered as pending before it exists so that no
// moment passes in which a signal would leave it behind.
bool SaveFileWriter::CreateNamed(int mode, std::string& error) {
    for (int tries = 0; tries < 100; ++tries) {
        const std::string name = TemporaryName(name_);
        MarkPending(name);
        fd_ = ::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd_ >= 0) {
            temporaryName_ = name;
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    error = std::strerror(errno);
    ReleasePendingFile(pending_);
    pending_ = -1;
    return false;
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
    direct_ = true;
    return true;
}

bool SaveFileWriter::Write(std::string_view bytes, std::string& error) {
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
            return Fail(WriteError(path_, std::strerror(errno)), error);
        }
        done += static_cast<std::size_t>(n);
    }
    Advance(bytes.size());
    StartWriteBack();
    return true;
}

// Asks the kernel to start writing each further 8 MiB of a file being saved, without waiting for
// it: the disk then writes a large file while the rest of it is still being made, and Commit's
// fsync finds little left to wait for. Only a hint; a system without it syncs it all at Commit.
void SaveFileWriter::StartWriteBack() {
    constexpr std::int64_t kWriteBackStep = std::int64_t{8} << 20;
    if (direct_ || position_ - writeBackFrom_ < kWriteBackStep) {
        return;
    }
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    ::sync_file_range(fd_, writeBackFrom_, position_ - writeBackFrom_, SYNC_FILE_RANGE_WRITE);
#endif
    writeBackFrom_ = position_;
}

void SaveFileWriter::Advance(std::size_t bytes) {
    position_ += static_cast<std::int64_t>(bytes);
    size_ = std::max(size_, position_);
}

bool SaveFileWriter::Seek(std::int64_t position, std::string& error) {
    if (fd_ < 0 || direct_) {
        error = WriteError(path_, std::strerror(fd_ < 0 ? EBADF : ESPIPE));
        return false;
    }
    if (position < 0) {
        return Fail(WriteError(path_, std::strerror(EINVAL)), error);
    }
    if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) {
        return Fail(WriteError(path_, std::strerror(errno)), error);
    }
    position_ = position;
    size_ = std::max(size_, position_);
    return true;
}

bool SaveFileWriter::Patch(std::uint64_t offset, std::string_view bytes, std::string& error) {
    if (fd_ < 0 || direct_) {
        return Fail(WriteError(path_, std::strerror(ESPIPE)), error);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail(WriteError(path_, std::strerror(errno)), error);
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Gives the nameless temporary file a name beside the target, so that it can be renamed over it.
bool SaveFileWriter::LinkUnnamed(std::string& error) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int tries = 0; tries < 100; ++tries) {
        const std::string name = TemporaryName(name_);
        MarkPending(name);
        int linked = ::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT) {
            // No /proc: a privileged process can still link the descriptor itself.
            linked = ::linkat(fd_, "", folder_, name.c_str(), AT_EMPTY_PATH);
        }
        if (linked == 0) {
            temporaryName_ = name;
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    return Fail(WriteError(path_, std::strerror(errno)), error);
}

bool SaveFileWriter::Commit(std::string& error) {
    if (fd_ < 0) {
        error = WriteError(path_, std::strerror(EBADF));
        return false;
    }
    if (direct_) {
        const int fd = fd_;
        fd_ = -1;
        direct_ = false;
        if (::close(fd) != 0) {
            error = WriteError(path_, std::strerror(errno));
            return false;
        }
        return true;
    }
    // On disk before it replaces the old file; a file system that cannot sync says so with
    // EINVAL and is taken as it is.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) {
        return Fail(WriteError(path_, std::strerror(errno)), error);
    }
    if (temporaryName_.empty() && !LinkUnnamed(error)) {
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        return Fail(WriteError(path_, std::strerror(errno)), error);
    }
    if (::renameat(folder_, temporaryName_.c_str(), folder_, name_.c_str()) != 0) {
        return Fail(WriteError(path_, std::strerror(errno)), error);
    }
    temporaryName_.clear();
    Cancel();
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

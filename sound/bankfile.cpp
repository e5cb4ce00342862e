#include "sound/bankfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace pictone {

BankFile::~BankFile() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

BankFile::BankFile(BankFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0)) {}

BankFile& BankFile::operator=(BankFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

SoundBankProblem BankFile::Open(const std::string& path, std::string& reason) {
    *this = BankFile{};
    // A device is refused before it is opened: opening some has effects of its own.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        reason = std::strerror(errno);
        return errno == ENOENT || errno == ENOTDIR ? SoundBankProblem::Missing
                                                   : SoundBankProblem::Unreadable;
    }
    if (S_ISDIR(info.st_mode)) {
        reason = std::strerror(EISDIR);
        return SoundBankProblem::Unreadable;
    }
    if (!S_ISREG(info.st_mode)) {
        return SoundBankProblem::NotAFile;
    }
    // Without blocking: the path may have become a FIFO since, which would wait for a writer.
    BankFile file;
    file.fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file.fd_ < 0) {
        reason = std::strerror(errno);
        return SoundBankProblem::Unreadable;
    }
    // What is checked from here on is the open file itself, whatever the path names later.
    if (fstat(file.fd_, &info) != 0) {
        reason = std::strerror(errno);
        return SoundBankProblem::Unreadable;
    }
    if (S_ISDIR(info.st_mode)) {
        reason = std::strerror(EISDIR);
        return SoundBankProblem::Unreadable;
    }
    if (!S_ISREG(info.st_mode)) {
        return SoundBankProblem::NotAFile;
    }
    const int flags = fcntl(file.fd_, F_GETFL);
    if (flags < 0 || fcntl(file.fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        reason = std::strerror(errno);
        return SoundBankProblem::Unreadable;
    }
    file.size_ = static_cast<std::int64_t>(info.st_size);
    *this = std::move(file);
    return SoundBankProblem::None;
}

}  // namespace pictone

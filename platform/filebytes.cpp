#include "filebytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "codepage.h"

namespace pictone {

namespace {

// Closes a file descriptor when it goes out of scope.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

bool ReadRegularFile(const std::string& path, FileBytes& bytes) {
    bytes = FileBytes();
    // O_NONBLOCK: opening a FIFO without a writer, or some devices, would otherwise wait. Only a
    // regular file is read, so the flag never affects the reads below.
    const std::string systemPath = Utf8ToSystem(path);
    Descriptor fd(::open(systemPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        return false;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        return false;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    // Not value-initialised: every byte used is read from the file below.
    std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[size]);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd.get(), data.get() + done, size - done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (got == 0) {
            break;  // the file shrank since fstat: keep what it holds now
        }
        done += static_cast<std::size_t>(got);
    }
    if (done == 0) {
        return false;
    }
    bytes = FileBytes(std::move(data), done);
    return true;
}

}  // namespace pictone

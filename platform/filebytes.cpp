/*
 * Loads a regular file into memory that one object owns: a heap array, an anonymous mapping, or a
 * mapping of the file itself with a descriptor kept beside it. mapped_ and file_ record which, and
 * Release and ReadAt go by them. ReadRegularFile tries to map files of 4 MiB or more and reads the
 * others, or those that fail to map, into a buffer.
 */
#include "filebytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <utility>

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

// Files from this size on get memory of their own with huge pages.
constexpr std::size_t kMappedFrom = std::size_t{4} << 20;

}  // namespace

FileBytes::FileBytes(std::size_t size) : size_(size) {
    if (size >= kMappedFrom) {
        void* memory =
            ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            throw std::bad_alloc();
        }
        ::madvise(memory, size, MADV_HUGEPAGE);  // only a hint: fine if refused
        data_ = static_cast<std::uint8_t*>(memory);
        // Nonzero here makes Release unmap the memory instead of calling delete[].
        mapped_ = size;
    } else {
        data_ = new std::uint8_t[size];
    }
}

bool FileBytes::MapFile(int fd, std::size_t size) {
    Release();
    // The object needs a descriptor of its own for ReadAt, since the caller closes fd when it is
    // done.
    const int file = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (file < 0) {
        return false;
    }
    void* memory = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (memory == MAP_FAILED) {
        ::close(file);
        return false;
    }
    data_ = static_cast<std::uint8_t*>(memory);
    size_ = size;
    mapped_ = size;
    file_ = file;
    return true;
}

bool FileBytes::ReadAt(std::size_t offset, std::span<std::uint8_t> into) const {
    // Subtracting, rather than adding offset and length, cannot overflow. With size_ 10 and offset
    // 8, a span of 3 is refused because only 2 bytes are left.
    if (offset > size_ || into.size() > size_ - offset) {
        return false;
    }
    if (file_ < 0) {
        std::copy_n(data_ + offset, into.size(), into.data());
        return true;
    }
    // A mapped file is read with pread, not copied from the mapping: touching a page past the end
    // of a file that has since shrunk raises SIGBUS, while pread returns 0 and the call answers
    // false.
    std::size_t done = 0;
    while (done < into.size()) {
        const ssize_t got = ::pread(file_, into.data() + done, into.size() - done,
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

FileBytes::~FileBytes() {
    Release();
}

// The source is left empty, with file_ at -1, so its destructor neither frees the memory nor
// closes the descriptor a second time.
FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)),
      file_(std::exchange(other.file_, -1)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
        file_ = std::exchange(other.file_, -1);
    }
    return *this;
}

void FileBytes::Release() {
    if (mapped_ != 0) {
        ::munmap(data_, mapped_);
    } else {
        delete[] data_;
    }
    if (file_ >= 0) {
        ::close(file_);
    }
    // Back to the empty state, so that a second Release does nothing.
    data_ = nullptr;
    size_ = 0;
    mapped_ = 0;
    file_ = -1;
}

bool ReadRegularFile(const std::string& path, FileBytes& bytes) {
    // Emptied first, so a failed load does not leave an earlier file's bytes behind.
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
    if (size >= kMappedFrom && bytes.MapFile(fd.get(), size)) {
        return true;
    }
    // Not initialised: every byte used is read from the file below.
    FileBytes data(size);
    // read may return less than was asked for, so the loop goes on until size bytes are in or the
    // file ends.
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd.get(), data.Data() + done, size - done);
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
    // A file emptied since fstat fails just like one that was empty from the start.
    if (done == 0) {
        return false;
    }
    data.Shorten(done);
    bytes = std::move(data);
    return true;
}

}  // namespace pictone

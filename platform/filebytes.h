// Reading a whole regular file into memory for the picture decoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace pictone {

// The bytes of one file, owned. Large files are mapped read-only from the page cache: copying
// hundreds of megabytes into fresh memory costs more than decoding them, mostly in clearing the
// new pages. A mapped file's pages become resident only where they are read; a reader that goes
// through the whole file reads it in pieces through ReadAt instead, into memory it reuses.
// Buffers of our own for large sizes ask for huge pages.
class FileBytes {
  public:
    FileBytes() = default;
    ~FileBytes();
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // Room for size bytes, not initialised (throws std::bad_alloc when there is none).
    explicit FileBytes(std::size_t size);

    std::uint8_t* Data() { return data_; }
    std::span<const std::uint8_t> Bytes() const { return {data_, size_}; }
    // Keeps only the first size bytes in view (size at most the current size).
    void Shorten(std::size_t size) { size_ = size; }

    // Maps size bytes of the open file fd read-only, straight from the page cache, and keeps a
    // descriptor of the file for ReadAt. Answers false when the file cannot be mapped.
    bool MapFile(int fd, std::size_t size);
    bool IsMapped() const { return file_ >= 0; }

    // Copies into `into` the bytes from offset on, reading them from the file when it is mapped
    // (its pages then never become resident here). Answers false when the bytes are not all
    // there (a file that shrank) or cannot be read. Safe from several threads at once.
    bool ReadAt(std::size_t offset, std::span<std::uint8_t> into) const;

  private:
    void Release();

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;  // bytes mapped for data_, or 0 when it came from new[]
    int file_ = -1;           // the mapped file, or -1 when data_ is memory of our own
};

// Reads the regular file at path (UTF-8; opened with the system code page's bytes) into bytes.
// Answers false for a path that names no regular file (a directory, a FIFO or a device is
// refused without blocking), for an empty file and for a read error. May throw std::bad_alloc
// for a file too large to hold.
bool ReadRegularFile(const std::string& path, FileBytes& bytes);

}  // namespace pictone

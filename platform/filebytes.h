// Reading a whole regular file into memory for the picture decoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace pictone {

// The bytes of one file, owned.
class FileBytes {
  public:
    FileBytes() = default;
    FileBytes(std::unique_ptr<std::uint8_t[]> data, std::size_t size)
        : data_(std::move(data)), size_(size) {}

    std::span<const std::uint8_t> Bytes() const { return {data_.get(), size_}; }

  private:
    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t size_ = 0;
};

// Reads the regular file at path (UTF-8; opened with the system code page's bytes) into bytes.
// Answers false for a path that names no regular file (a directory, a FIFO or a device is
// refused without blocking), for an empty file and for a read error. May throw std::bad_alloc
// for a file too large to hold.
bool ReadRegularFile(const std::string& path, FileBytes& bytes);

}  // namespace pictone

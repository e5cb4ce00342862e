// Writing a whole file safely.
//
// A regular file (or a path that does not exist yet) is written beside the target and renamed over
// it on success, so a failed save never damages an existing file and leaves no partial file behind.
// A target that exists and is not a regular file (a character device, a FIFO) is opened and
// written directly: replacing it would swap the device node for a regular file. A path that names
// one of the process's own open descriptors (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N)
// is written through that descriptor, at its current offset and never truncated, so that a
// shell's >> appends and what others write before and after stays; such a target is a stream even
// when a regular file is behind it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/bytesink.h"

class QSaveFile;

namespace pictone {

// A file written piece by piece and made final by Commit(). Until then the target is untouched
// (for a regular file); dropping the writer without a successful Commit() discards what was
// written. Error texts are sentences naming the file, such as
// Unable to create file "out/x.mus" (No such file or directory).
class SaveFileWriter {
  public:
    SaveFileWriter();
    ~SaveFileWriter();
    SaveFileWriter(const SaveFileWriter&) = delete;
    SaveFileWriter& operator=(const SaveFileWriter&) = delete;

    // path is UTF-8. Opens the target (or the temporary file beside it).
    bool Open(const std::string& path, std::string& error);
    // Appends bytes; a failure is final and leaves the target as it was.
    bool Write(std::string_view bytes, std::string& error);
    // Whether bytes already written can be rewritten in place: true for a file, false for a
    // device, FIFO or descriptor of the process's own, which is written straight through.
    bool CanPatch() const { return file_ != nullptr; }
    // Overwrites bytes written earlier, at offset from the start, then goes on at the end. For a
    // length field that is known only once what it measures has been written.
    bool Patch(std::uint64_t offset, std::string_view bytes, std::string& error);
    // Moves where the next Write goes, for writers that fill in a header at the end. Only a
    // regular file can; a device or FIFO, written straight through, answers false.
    bool Seek(std::int64_t position, std::string& error);
    // Where the next Write goes.
    std::int64_t Position() const { return position_; }
    // The bytes written so far, up to the furthest position reached.
    std::int64_t Size() const { return size_; }
    // Makes the written bytes the target's content.
    bool Commit(std::string& error);

  private:
    void Cancel();
    void Advance(std::size_t bytes);
    bool OpenDirect(const std::string& path, const std::string& systemPath, std::string& error);

    std::string path_;
    std::unique_ptr<QSaveFile> file_;  // regular files
    int fd_ = -1;                      // devices, FIFOs and own descriptors, written directly
    std::int64_t position_ = 0;
    std::int64_t size_ = 0;
};

// The descriptor that path (in the system's encoding) names when it is one of this process's own
// open descriptors: /dev/stdout, /dev/stderr, /dev/stdin, /dev/fd/N, /proc/self/fd/N and
// /proc/PID/fd/N for this process, also when reached through symbolic links. -1 for any other path.
int OwnDescriptorOf(const std::string& systemPath);

// Whether the two paths (UTF-8) name one existing file: the same device and inode once symbolic
// links are followed, so also a hard link or a link to it.
bool IsSameFile(const std::string& first, const std::string& second);

// A writer's sink over the safe save: passes the bytes to `file`, keeping the first error's text
// for the caller to report.
class SaveFileSink final : public ByteSink {
  public:
    explicit SaveFileSink(SaveFileWriter& file) : file_(file) {}
    bool Write(std::string_view bytes) override { return file_.Write(bytes, error); }
    bool CanPatch() const override { return file_.CanPatch(); }
    bool Patch(std::uint64_t offset, std::string_view bytes) override {
        return file_.Patch(offset, bytes, error);
    }

    std::string error;

  private:
    SaveFileWriter& file_;
};

// Writes a whole file through SaveFileWriter: its content is the pieces one after the other.
bool SaveBytes(const std::string& path, std::span<const std::string_view> pieces,
               std::string& error);

}  // namespace pictone

// Writing a whole file safely.
//
// A regular file (or a path that does not exist yet) is written beside the target and renamed over
// it on success, so a failed save never damages an existing file and leaves no partial file behind.
// The file beside the target has no name while it is written where the file system allows
// (O_TMPFILE), else the name NAME.XXXXXX; a named one is registered with the pending files, so
// that a signal ending the process removes it. A symbolic link is followed to the file it names,
// which is the one replaced. Every failure names the system's reason for the call that failed.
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
    bool CanPatch() const { return fd_ >= 0 && !direct_; }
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
    void StartWriteBack();
    bool OpenDirect(const std::string& path, const std::string& systemPath, std::string& error);
    bool OpenTemporary(const std::string& systemPath, std::string& error);
    void MarkPending(const std::string& name);
    bool CreateNamed(int mode, std::string& error);
    bool LinkUnnamed(std::string& error);
    bool Fail(const std::string& text, std::string& error);

    std::string path_;
    int fd_ = -1;                // the temporary file, or a device, FIFO or own descriptor
    bool direct_ = false;        // fd_ is the target itself, written straight through
    int folder_ = -1;            // the target's folder, where the temporary file lies
    std::string name_;           // the target's name in folder_
    std::string temporaryName_;  // the temporary file's name in folder_; empty while it has none
    int pending_ = -1;           // its slot among the pending files
    std::int64_t position_ = 0;
    std::int64_t size_ = 0;
    std::int64_t writeBackFrom_ = 0;  // where the bytes not yet sent on their way to disk start
};

// Set (to anything) in the environment, PICTONE_TEST_NAMED_TEMPORARY_FILES makes every safe save
// use a named temporary file, as on a file system without O_TMPFILE; for tests.
inline constexpr const char* kNamedTemporaryFilesVariable = "PICTONE_TEST_NAMED_TEMPORARY_FILES";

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

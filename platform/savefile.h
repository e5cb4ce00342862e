// Writing a whole file safely.
//
// A regular file (or a path that does not exist yet) is written beside the target and renamed over
// it on success, so a failed save never damages an existing file and leaves no partial file behind.
// A target that exists and is not a regular file (a character device such as /dev/stdout, a FIFO)
// is opened and written directly: replacing it would swap the device node for a regular file.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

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
    // device or FIFO, which is written straight through.
    bool CanPatch() const { return file_ != nullptr; }
    // Overwrites bytes written earlier, at offset from the start, then goes on at the end. For a
    // length field that is known only once what it measures has been written.
    bool Patch(std::uint64_t offset, std::string_view bytes, std::string& error);
    // Makes the written bytes the target's content.
    bool Commit(std::string& error);

  private:
    void Cancel();

    std::string path_;
    std::unique_ptr<QSaveFile> file_;  // regular files
    int fd_ = -1;                      // devices and FIFOs, written directly
};

// Writes a whole file through SaveFileWriter: its content is the pieces one after the other.
bool SaveBytes(const std::string& path, std::span<const std::string_view> pieces,
               std::string& error);

}  // namespace pictone

// A file that a library writing a container can move about in while it writes: the output file
// itself through the safe save, or, for an output that is a stream (a pipe, a terminal, one of the
// process's own descriptors), a nameless temporary file whose whole content is copied on at the
// end, so that a stream receives exactly the bytes a regular file would.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/savefile.h"

namespace pictone {

class SeekableTarget {
  public:
    virtual ~SeekableTarget() = default;
    virtual std::int64_t Position() const = 0;
    virtual std::int64_t Size() const = 0;
    virtual bool Seek(std::int64_t position, std::string& error) = 0;
    virtual bool Write(std::string_view bytes, std::string& error) = 0;
};

// The output file itself, through the safe save; for a writer that can patch (a regular file).
class SaveTarget final : public SeekableTarget {
  public:
    explicit SaveTarget(SaveFileWriter& file) : file_(file) {}
    std::int64_t Position() const override { return file_.Position(); }
    std::int64_t Size() const override { return file_.Size(); }
    bool Seek(std::int64_t position, std::string& error) override {
        return file_.Seek(position, error);
    }
    bool Write(std::string_view bytes, std::string& error) override {
        return file_.Write(bytes, error);
    }

  private:
    SaveFileWriter& file_;
};

// A nameless temporary file, removed when closed. `kind` names it in error texts ("sound" gives
// "Unable to write the temporary sound file (...)").
class SpoolTarget final : public SeekableTarget {
  public:
    explicit SpoolTarget(std::string kind);
    ~SpoolTarget() override;
    SpoolTarget(const SpoolTarget&) = delete;
    SpoolTarget& operator=(const SpoolTarget&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    std::int64_t Position() const override { return position_; }
    std::int64_t Size() const override { return size_; }
    bool Seek(std::int64_t position, std::string& error) override;
    bool Write(std::string_view bytes, std::string& error) override;

    // Passes the whole content on to `file`.
    bool CopyTo(SaveFileWriter& file, std::string& error);

    // The text of a failure to `what` ("create", "write", "read") the temporary file.
    std::string Failure(const char* what) const;

  private:
    std::string kind_;
    std::FILE* file_;
    std::int64_t position_ = 0;
    std::int64_t size_ = 0;
};

}  // namespace pictone

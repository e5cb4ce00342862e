// Where the bytes of a file go, in order: the output file, or a buffer in a test. A sink that can
// patch lets a writer fill in a length field after what it measures has been written.
#pragma once

#include <cstdint>
#include <string_view>

namespace pictone {

class ByteSink {
  public:
    // Takes the next bytes; false stops the writer (a failed write).
    virtual bool Write(std::string_view bytes) = 0;
    // Whether bytes already written can be rewritten.
    virtual bool CanPatch() const { return false; }
    // Overwrites bytes already written, offset counted from the file's start.
    virtual bool Patch(std::uint64_t /*offset*/, std::string_view /*bytes*/) { return false; }

  protected:
    ~ByteSink() = default;
};

}  // namespace pictone

// The file an output is written into: opened through the safe save by the kind's writer once it is
// ready to write (after any refusal that must leave the file untouched), then committed and
// reported by WriteFile. A writer fails by answering false, with the reason in `error` or in the
// sink's error; one that has reported its own failure leaves both empty.
#pragma once

#include <string>

#include "platform/savefile.h"

namespace pictone {

class OutputTarget {
  public:
    explicit OutputTarget(const std::string& path) : path_(path) {}

    // Opens the file at the path; false with the reason in `error`.
    bool Open() { return file.Open(path_, error); }
    // The text to report for a failure: the first one kept.
    const std::string& Failure() const { return error.empty() ? sink.error : error; }

    SaveFileWriter file;
    SaveFileSink sink{file};  // the file as a writer's byte sink
    std::string error;

  private:
    const std::string& path_;
};

}  // namespace pictone

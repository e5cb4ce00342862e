// Writing a whole file safely.
//
// A regular file (or a path that does not exist yet) is written beside the target and renamed over
// it on success, so a failed save never damages an existing file and leaves no partial file behind.
// A target that exists and is not a regular file (a character device such as /dev/stdout, a FIFO)
// is opened and written directly: replacing it would swap the device node for a regular file.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pictone {

// path is UTF-8. On failure, error is a sentence naming the file, such as
// Unable to create file "out/x.mus" (No such file or directory).
// The file's content is the pieces one after the other.
bool SaveBytes(const std::string& path, std::span<const std::string_view> pieces,
               std::string& error);

}  // namespace pictone

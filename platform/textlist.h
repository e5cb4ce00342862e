// An ordered list of text lines, stored as the bytes of the file it saves to: every line is
// followed by CR LF in one contiguous buffer. Saving is then a single write, and a list of many
// short lines costs a few bytes of bookkeeping per line instead of one allocation each.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pictone {

class TextList {
  public:
    void Append(std::string_view line);
    // Appends one line made of prefix followed by rest.
    void Append(std::string_view prefix, std::string_view rest);
    void Clear();
    std::size_t Count() const { return ends_.size(); }
    bool Empty() const { return ends_.empty(); }

    // Line i without its line end; valid until the list changes.
    std::string_view operator[](std::size_t i) const;

    // Replaces line i. Cheap for the last line, linear in the bytes after it otherwise.
    void Replace(std::size_t i, std::string_view line);

    // Makes this list a copy of other.
    void Assign(const TextList& other) { *this = other; }

    // Reserves room for about `bytes` bytes of text, line ends included.
    void Reserve(std::size_t bytes) { data_.reserve(bytes); }

    // The file image: every line followed by CR LF, no byte-order mark.
    std::string_view Bytes() const { return data_; }

    // Writes Bytes() to path (see SaveBytes). On failure, error names the file and the reason.
    bool SaveToFile(const std::string& path, std::string& error) const;

  private:
    std::string data_;
    std::vector<std::size_t> ends_;  // ends_[i]: offset just past the CR LF of line i
};

}  // namespace pictone

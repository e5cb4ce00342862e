// Wrapping the long lines of a score, and the warning before a file is replaced.
#pragma once

#include <string_view>

#include "engine/enginecontext.h"
#include "platform/textlist.h"

namespace pictone {

// Appends line to list in pieces of at most 80 characters: the first 80, then four spaces and the
// next 76, and so on. The split falls at a fixed position, even inside a token.
void AddWrappedLine(std::string_view line, TextList& list);

// Appends one line to a list as it is produced, wrapped as AddWrappedLine wraps it, so that a
// line of millions of characters never needs to be held whole.
class WrappedLineWriter {
  public:
    explicit WrappedLineWriter(TextList& list) : list_(list) {}

    void Put(char c) {
        if (used_ == kWidth) {
            Flush();
        }
        piece_[used_++] = c;
    }
    void Write(std::string_view text) {
        for (const char c : text) {
            Put(c);
        }
    }
    // Appends the last piece; the writer is then done.
    void Finish() { list_.Append(std::string_view(piece_, used_)); }

  private:
    static constexpr std::size_t kWidth = 80;

    // The piece is full and more of the line follows: it becomes a line of its own, and the
    // rest continues behind four spaces.
    void Flush() {
        list_.Append(std::string_view(piece_, used_));
        used_ = 4;
        piece_[0] = piece_[1] = piece_[2] = piece_[3] = ' ';
    }

    TextList& list_;
    char piece_[kWidth] = {};
    std::size_t used_ = 0;
};

// Appends the colour line in pieces of at most 75 characters, continuations starting with five
// spaces. A closing quote that would stand alone on the last piece joins the piece before it.
void WrapColourLine(std::string_view line, TextList& list);

// Warns (in verbose mode) that the file at path exists and is about to be replaced.
void WarnIfExists(const EngineContext& engine, const std::string& path);

}  // namespace pictone

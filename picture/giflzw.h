// The LZW decoder of a GIF frame's image data: variable-length codes from 3 to 12 bits, first bit
// lowest, carried in data sub-blocks.
//
// It is strict, since every pixel becomes a note: a minimum code size outside 1 to 8, a code that
// the table does not hold yet (past the next free code, or the next free code with no string
// before it), and data that ends before the frame is complete are refused, never turned into
// invented pixels. A table that is full (4096 codes) stays as it is until the next clear code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pictone {

class LzwReader {
  public:
    // at is the offset in file of the frame's minimum code size byte; the sub-blocks after it
    // must lie inside file, up to their terminator (the layout walk has checked them).
    LzwReader(std::span<const std::uint8_t> file, std::size_t at);

    // Writes the next count indexes of the frame to out. Answers false when the data is broken
    // or ends first; every later call then answers false too.
    bool Read(std::uint8_t* out, std::size_t count);

    // Checks the next count indexes without writing them, in time proportional to the codes
    // rather than to the pixels: answers false when the data is broken or ends first, or when an
    // index i with bad[i] != 0 is among them (bad has 256 entries). When used is given (256
    // entries), used[i] becomes 1 for every index i among them and is left as it is otherwise:
    // every index of a code's string starts the string of a code read so far, so the first
    // indexes of the codes tell them.
    bool Skip(std::uint64_t count, const std::uint8_t* bad, std::uint8_t* used = nullptr);

    // After the frame's last pixel: the codes that follow are sound, up to an end code or the
    // end of the data (the strings of any that lie past the frame are dropped).
    bool Finish();

  private:
    static constexpr int kMaxCodes = 4096;

    // The next code into code; false at the end of the data.
    bool NextCode(int& code);
    // Takes code into the table (defining the next free code from the code before): false for
    // a code the table does not hold.
    bool Define(int code);
    // Defines code and writes its string to out (room for at least its length), or into the
    // stash when out is null. Answers the string's length, or 0 for a broken code.
    std::size_t Take(int code, std::uint8_t* out);
    void Reset();

    std::span<const std::uint8_t> file_;
    std::size_t at_ = 0;         // the next byte of the data in file_
    std::size_t blockLeft_ = 0;  // bytes still to come in the current sub-block
    bool dataEnded_ = false;     // the terminator has been read
    std::uint64_t bits_ = 0;     // bits read ahead, lowest first
    int bitCount_ = 0;
    int minCodeSize_ = 0;
    int clear_ = 0;
    int codeSize_ = 0;
    int next_ = 0;    // the next free code
    int prior_ = -1;  // the code before, or -1 after a clear code
    bool failed_ = false;

    // A code's string is its prefix code's string followed by its suffix; first_ is its first
    // index, length_ its length.
    std::uint16_t prefix_[kMaxCodes];
    std::uint8_t suffix_[kMaxCodes];
    std::uint8_t first_[kMaxCodes];
    std::uint16_t length_[kMaxCodes];
    // For Skip: whether a code's string holds an index it refuses.
    const std::uint8_t* bad_ = nullptr;
    std::uint8_t holdsBad_[kMaxCodes];

    // The part of a string that did not fit the caller's buffer, handed out by the next Read.
    std::uint8_t stash_[kMaxCodes];
    std::size_t stashAt_ = 0;
    std::size_t stashEnd_ = 0;
};

}  // namespace pictone

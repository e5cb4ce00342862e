/*
 * Turns a GIF frame's sub-blocks into colour indexes, or checks them without writing any. Reading,
 * checking and the pass over what follows the frame share one loop: draw a code from the bit
 * buffer, reset the table on a clear code, and send any other code through Define, in order,
 * because each may add an entry that later codes refer to. Once failed_ is set, these three answer
 * false at once.
 */
#include "picture/giflzw.h"

#include <algorithm>
#include <cstring>

namespace pictone {

namespace {

// Twelve bits reach 4095, so no code read can index past the kMaxCodes table entries.
constexpr int kMaxCodeSize = 12;

}  // namespace

LzwReader::LzwReader(std::span<const std::uint8_t> file, std::size_t at) : file_(file) {
    // A failed reader leaves the tables unset, so failed_ must be tested before they are used.
    if (at >= file.size() || file[at] == 0 || file[at] > 8) {
        failed_ = true;
        return;
    }
    minCodeSize_ = file[at];
    at_ = at + 1;
    clear_ = 1 << minCodeSize_;
    for (int i = 0; i < clear_; ++i) {
        prefix_[i] = 0;
        suffix_[i] = static_cast<std::uint8_t>(i);
        first_[i] = static_cast<std::uint8_t>(i);
        length_[i] = 1;
    }
    Reset();
}

void LzwReader::Reset() {
    codeSize_ = minCodeSize_ + 1;
    // The clear code and the end code (clear_ + 1) take the two places after the single indexes.
    // With a minimum size of 2, codes 0 to 3 are indexes, 4 clears, 5 ends and 6 is the first free
    // code.
    next_ = clear_ + 2;
    prior_ = -1;
}

bool LzwReader::NextCode(int& code) {
    // Codes have at most 12 bits, so at most 11 are waiting here and a refill of 32 fits the
    // 64-bit buffer.
    while (bitCount_ < codeSize_) {
        if (blockLeft_ == 0) {
            if (dataEnded_ || at_ >= file_.size()) {
                return false;
            }
            blockLeft_ = file_[at_++];
            if (blockLeft_ == 0) {
                // Remembered so that a later call does not take the bytes after the terminator for
                // another sub-block.
                dataEnded_ = true;
                return false;
            }
        }
        if (blockLeft_ > file_.size() - at_) {
            return false;
        }
        // Four bytes at a time while the sub-block has them (the layout walk has checked that
        // it lies in the file), else one.
        if (blockLeft_ >= 4) {
            const std::uint8_t* p = file_.data() + at_;
            bits_ |= (static_cast<std::uint64_t>(p[0]) | (static_cast<std::uint64_t>(p[1]) << 8) |
                      (static_cast<std::uint64_t>(p[2]) << 16) |
                      (static_cast<std::uint64_t>(p[3]) << 24))
                     << bitCount_;
            bitCount_ += 32;
            at_ += 4;
            blockLeft_ -= 4;
        } else {
            bits_ |= static_cast<std::uint64_t>(file_[at_++]) << bitCount_;
            bitCount_ += 8;
            --blockLeft_;
        }
    }
    code = static_cast<int>(bits_ & ((std::uint64_t{1} << codeSize_) - 1));
    bits_ >>= codeSize_;
    bitCount_ -= codeSize_;
    return true;
}

// Callers must filter out the clear and end codes first: their table entries are never filled in.
bool LzwReader::Define(int code) {
    // The next free code stands for the string before and that string's first index again.
    if (code > next_ || (code == next_ && prior_ < 0)) {
        return false;
    }
    // The first code after a clear has no string before it and adds nothing.
    if (prior_ >= 0 && next_ < kMaxCodes) {
        const auto prior = static_cast<std::size_t>(prior_);
        const auto at = static_cast<std::size_t>(next_);
        prefix_[at] = static_cast<std::uint16_t>(prior_);
        first_[at] = first_[prior];
        suffix_[at] = code == next_ ? first_[prior] : first_[static_cast<std::size_t>(code)];
        length_[at] = static_cast<std::uint16_t>(length_[prior] + 1);
        if (bad_ != nullptr) {
            holdsBad_[at] = static_cast<std::uint8_t>(holdsBad_[prior] | bad_[suffix_[at]]);
        }
        ++next_;
    }
    // The width grows as soon as the next free code needs another bit. With 3-bit codes and next_
    // starting at 6, the second and third codes define 6 and 7, next_ becomes 8, and the fourth
    // code is read with 4 bits.
    if (next_ >= (1 << codeSize_) && codeSize_ < kMaxCodeSize) {
        ++codeSize_;
    }
    prior_ = code;
    return true;
}

std::size_t LzwReader::Take(int code, std::uint8_t* out) {
    if (!Define(code)) {
        return 0;
    }
    const std::size_t length = length_[static_cast<std::size_t>(code)];
    // Prefix links lead from the last index to the first, so the string is written backwards from
    // its end. Each entry adds one index to an earlier string, so even the longest fits stash_.
    std::uint8_t* p = (out != nullptr ? out : stash_) + length;
    auto c = static_cast<std::size_t>(code);
    while (c >= static_cast<std::size_t>(clear_)) {
        *--p = suffix_[c];
        c = prefix_[c];
    }
    *--p = static_cast<std::uint8_t>(c);
    return length;
}

bool LzwReader::Read(std::uint8_t* out, std::size_t count) {
    if (failed_) {
        return false;
    }
    std::size_t done = std::min(count, stashEnd_ - stashAt_);
    std::memcpy(out, stash_ + stashAt_, done);
    stashAt_ += done;
    while (done < count) {
        int code = 0;
        if (!NextCode(code) || code == clear_ + 1) {
            failed_ = true;  // the data or the codes end before the frame does
            return false;
        }
        if (code == clear_) {
            Reset();
            continue;
        }
        // A code's length is known before it is taken when the code is defined; the next free
        // code's string is one longer than the string before.
        const std::size_t room = count - done;
        // This must be worked out before Take changes next_ and prior_. A code past next_ may go
        // either way, as Take refuses it before writing.
        const bool fits = code < next_ ? length_[static_cast<std::size_t>(code)] <= room
                                       : prior_ >= 0 && length_[prior_] + std::size_t{1} <= room;
        if (fits) {
            const std::size_t length = Take(code, out + done);
            if (length == 0) {
                failed_ = true;
                return false;
            }
            done += length;
        } else {
            const std::size_t length = Take(code, nullptr);
            if (length == 0) {
                failed_ = true;
                return false;
            }
            // With room for 3 of a string's 5 indexes, 3 are copied here and the next Read starts
            // with the 2 left in the stash.
            std::memcpy(out + done, stash_, room);
            stashAt_ = room;
            stashEnd_ = length;
            done = count;
        }
    }
    return true;
}

bool LzwReader::Skip(std::uint64_t count, const std::uint8_t* bad, std::uint8_t* used) {
    if (failed_) {
        return false;
    }
    // Only the whole frame is skipped: no string has been taken yet.
    bad_ = bad;
    for (int i = 0; i < clear_; ++i) {
        holdsBad_[i] = bad[i];
    }
    std::uint64_t done = 0;
    while (done < count) {
        int code = 0;
        if (!NextCode(code) || code == clear_ + 1) {
            failed_ = true;
            return false;
        }
        if (code == clear_) {
            Reset();
            continue;
        }
        const auto c = static_cast<std::size_t>(code);
        // Define comes first because code may be the very entry it fills in, flag and length
        // included.
        if (!Define(code) || holdsBad_[c] != 0) {
            failed_ = true;
            return false;
        }
        if (used != nullptr) {
            used[first_[c]] = 1;
        }
        done += length_[c];
    }
    // The array belongs to the caller, so Define must not look at it after this call.
    bad_ = nullptr;
    return true;
}

bool LzwReader::Finish() {
    if (failed_) {
        return false;
    }
    stashAt_ = stashEnd_ = 0;
    for (;;) {
        int code = 0;
        // Running out of data is an accepted end here, while Read and Skip treat it as a failure.
        if (!NextCode(code) || code == clear_ + 1) {
            return true;
        }
        if (code == clear_) {
            Reset();
        } else if (Take(code, nullptr) == 0) {
            failed_ = true;
            return false;
        }
    }
}

}  // namespace pictone

// A sound bank file held open from its check to the end of its use. It is opened once, without
// waiting on it, and kept only when that open file is a regular one; everything that reads the
// bank afterwards (the table reader, FluidSynth through bankloader.h) reads this same open file,
// so that its path cannot be swapped for a FIFO, a device or another file in between.
#pragma once

#include <cstdint>
#include <string>

#include "sound/soundbank.h"

namespace pictone {

class BankFile {
  public:
    BankFile() = default;
    ~BankFile();
    BankFile(BankFile&& other) noexcept;
    BankFile& operator=(BankFile&& other) noexcept;
    BankFile(const BankFile&) = delete;
    BankFile& operator=(const BankFile&) = delete;

    // Opens the bank at path: answers None, or the problem as ReadSoundBank names it (Missing,
    // Unreadable with `reason` the system's text, NotAFile) and stays closed. A FIFO or a device is
    // refused without waiting on it; the descriptor kept blocks again and closes on exec.
    SoundBankProblem Open(const std::string& path, std::string& reason);

    bool IsOpen() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }
    std::int64_t Size() const { return size_; }

  private:
    int fd_ = -1;
    std::int64_t size_ = 0;
};

}  // namespace pictone

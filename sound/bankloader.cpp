#include "sound/bankloader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

namespace pictone {

namespace {

constexpr std::string_view kPrefix = "/proc/self/fd/";

// FluidSynth reads a bank's tables a few bytes at a time (some hundred thousand reads for a
// General MIDI bank): they are served from a window of the file read this large at once.
constexpr std::int64_t kWindowBytes = 64 * 1024;

// One opening of the bank: a descriptor of its own (so that each keeps its place and none
// outlives the file it reads), the place in it, and the window last read.
struct OpenBank {
    int fd = -1;
    std::int64_t size = 0;
    std::int64_t at = 0;
    std::int64_t windowAt = 0;  // where in the file window[0] is
    std::int64_t windowSize = 0;
    char window[kWindowBytes];
};

// Reads count bytes at `at` straight from the file; false when the file ends or fails first.
bool ReadAt(int fd, char* out, std::int64_t count, std::int64_t at) {
    for (std::int64_t done = 0; done < count;) {
        const ssize_t got = pread(fd, out + done, static_cast<std::size_t>(count - done),
                                  static_cast<off_t>(at + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        done += got;
    }
    return true;
}

void* Open(const char* name) {
    const std::string_view text(name);
    if (!text.starts_with(kPrefix)) {
        return nullptr;
    }
    const std::string_view digits = text.substr(kPrefix.size());
    int fd = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
    if (error != std::errc{} || end != digits.data() + digits.size() || fd < 0) {
        return nullptr;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return nullptr;
    }
    auto* bank = new (std::nothrow) OpenBank;
    if (bank == nullptr) {
        return nullptr;
    }
    bank->fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    bank->size = static_cast<std::int64_t>(info.st_size);
    if (bank->fd < 0) {
        delete bank;
        return nullptr;
    }
    return bank;
}

int Read(void* buffer, fluid_long_long_t count, void* handle) {
    auto* bank = static_cast<OpenBank*>(handle);
    if (count < 0 || count > bank->size - bank->at) {
        return FLUID_FAILED;
    }
    auto* out = static_cast<char*>(buffer);
    if (count >= kWindowBytes) {
        if (!ReadAt(bank->fd, out, count, bank->at)) {
            return FLUID_FAILED;
        }
    } else {
        if (bank->at < bank->windowAt || bank->at + count > bank->windowAt + bank->windowSize) {
            const std::int64_t size = std::min(kWindowBytes, bank->size - bank->at);
            if (!ReadAt(bank->fd, bank->window, size, bank->at)) {
                bank->windowSize = 0;
                return FLUID_FAILED;
            }
            bank->windowAt = bank->at;
            bank->windowSize = size;
        }
        std::memcpy(out, bank->window + (bank->at - bank->windowAt),
                    static_cast<std::size_t>(count));
    }
    bank->at += count;
    return FLUID_OK;
}

int Seek(void* handle, fluid_long_long_t offset, int origin) {
    auto* bank = static_cast<OpenBank*>(handle);
    std::int64_t from = 0;
    if (origin == SEEK_CUR) {
        from = bank->at;
    } else if (origin == SEEK_END) {
        from = bank->size;
    } else if (origin != SEEK_SET) {
        return FLUID_FAILED;
    }
    // Neither before the start nor past the end.
    if (offset < -from || offset > bank->size - from) {
        return FLUID_FAILED;
    }
    bank->at = from + offset;
    return FLUID_OK;
}

fluid_long_long_t Tell(void* handle) {
    return static_cast<OpenBank*>(handle)->at;
}

int Close(void* handle) {
    auto* bank = static_cast<OpenBank*>(handle);
    const int closed = close(bank->fd);
    delete bank;
    return closed == 0 ? FLUID_OK : FLUID_FAILED;
}

}  // namespace

std::string BankLoadName(const BankFile& file) {
    return std::string(kPrefix) + std::to_string(file.Descriptor());
}

bool AddBankFileLoader(fluid_synth_t* synth, fluid_settings_t* settings) {
    fluid_sfloader_t* loader = new_fluid_defsfloader(settings);
    if (loader == nullptr) {
        return false;
    }
    if (fluid_sfloader_set_callbacks(loader, Open, Read, Seek, Tell, Close) != FLUID_OK) {
        delete_fluid_sfloader(loader);
        return false;
    }
    fluid_synth_add_sfloader(synth, loader);
    return true;
}

}  // namespace pictone

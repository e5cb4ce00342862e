#include "platform/pendingfiles.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <initializer_list>

namespace pictone {

namespace {

// A temporary file's name is the output's name (at most 255 bytes) and a short suffix.
constexpr std::size_t kNameSize = 288;
constexpr int kSlots = 32;

// A slot's version is odd while its writer changes it; the handler copies the name and uses the
// copy only when the version was even and unchanged across the copy. `used` reserves the slot.
struct Slot {
    std::atomic<bool> used{false};
    std::atomic<unsigned> version{0};
    std::atomic<int> folder{-1};
    std::atomic<char> name[kNameSize]{};
};

static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<unsigned>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<char>::is_always_lock_free);

Slot slots[kSlots];

void Store(Slot& slot, int folder, const char* name) {
    slot.version.fetch_add(1, std::memory_order_acq_rel);  // odd: being changed
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::size_t i = 0;
    if (name != nullptr) {
        for (; i + 1 < kNameSize && name[i] != '\0'; ++i) {
            slot.name[i].store(name[i], std::memory_order_relaxed);
        }
    }
    slot.name[i].store('\0', std::memory_order_relaxed);
    slot.folder.store(folder, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.version.fetch_add(1, std::memory_order_acq_rel);  // even: stable
}

void OnSignal(int signal) {
    const int saved = errno;
    RemovePendingFiles();
    // End as the signal would have ended the process had no handler been installed.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    raise(signal);  // blocked while the handler runs; delivered as it returns
    errno = saved;
}

}  // namespace

int ClaimPendingFile(int folderFd, const char* name) {
    for (int i = 0; i < kSlots; ++i) {
        bool expected = false;
        if (slots[i].used.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
            Store(slots[i], folderFd, name);
            return i;
        }
    }
    return -1;
}

void RenamePendingFile(int slot, const char* name) {
    if (slot >= 0 && slot < kSlots) {
        Store(slots[slot], slots[slot].folder.load(std::memory_order_relaxed), name);
    }
}

void ReleasePendingFile(int slot) {
    if (slot >= 0 && slot < kSlots) {
        Store(slots[slot], -1, nullptr);
        slots[slot].used.store(false, std::memory_order_release);
    }
}

void RemovePendingFiles() {
    for (Slot& slot : slots) {
        if (!slot.used.load(std::memory_order_acquire)) {
            continue;
        }
        const unsigned before = slot.version.load(std::memory_order_acquire);
        if (before % 2 != 0) {
            continue;
        }
        char name[kNameSize];
        for (std::size_t i = 0; i < kNameSize; ++i) {
            name[i] = slot.name[i].load(std::memory_order_relaxed);
        }
        const int folder = slot.folder.load(std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (slot.version.load(std::memory_order_acquire) != before || folder < 0) {
            continue;
        }
        name[kNameSize - 1] = '\0';
        if (name[0] != '\0') {
            unlinkat(folder, name, 0);
        }
    }
}

void InstallPendingFileCleanup() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        // One cleanup at a time: the other two wait until the first has ended the process.
        sigaddset(&action.sa_mask, SIGINT);
        sigaddset(&action.sa_mask, SIGTERM);
        sigaddset(&action.sa_mask, SIGHUP);
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
}

}  // namespace pictone

// getrandom for the C library of Emscripten 3.1.6, which has getentropy but not getrandom: the
// safe save draws its temporary files' names from it.
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

extern "C" ssize_t getrandom(void* buffer, std::size_t length, unsigned int) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < length) {
        // getentropy gives at most 256 bytes a call.
        const std::size_t part = std::min<std::size_t>(length - done, 256);
        if (getentropy(bytes + done, part) != 0) {
            return done > 0 ? static_cast<ssize_t>(done) : -1;
        }
        done += part;
    }
    return static_cast<ssize_t>(done);
}

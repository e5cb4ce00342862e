/*
 * Finds the executable's folder by reading the /proc/self/exe link and cutting after its last
 * slash.
 */
#include "platform/programdir.h"

#include <unistd.h>
#include <climits>

namespace pictone {

std::string ProgramDirectory() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) {
        return {};
    }
    // readlink writes no terminating zero, so the length must come from n.
    std::string path(buffer, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace pictone

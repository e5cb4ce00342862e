/*
 * Judges from environment variables alone, without trying to connect to a display.
 */
#include "app/display.h"

#include <cstdlib>
#include <string_view>

namespace pictone {

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as unset.
    return value != nullptr && *value != '\0';
}

}  // namespace

bool HasDisplay() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr) {
        const std::string_view name(platform);
        // Prefixes are compared because Qt accepts parameters after the platform name.
        if (name.starts_with("offscreen") || name.starts_with("minimal")) {
            return false;
        }
    }
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

}  // namespace pictone

/*
 * Expands placeholders in one pass from left to right; inserted arguments are not scanned again,
 * so a "%0:s" inside an argument stays as it is.
 */
#include "textformat.h"

#include <vector>

namespace pictone {

std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> args) {
    const std::vector<std::string_view> list(args);
    std::string out;
    out.reserve(pattern.size() + 32);
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '%') {
            // "%<index>:s" with an index of the given arguments.
            std::size_t j = i + 1;
            std::size_t index = 0;
            // Stops after three digits, which keeps index at 999 or below; "%1234:s" finds '4'
            // where ':' is needed and is copied as text.
            while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9' && j - i < 4) {
                index = index * 10 + static_cast<std::size_t>(pattern[j] - '0');
                ++j;
            }
            if (j > i + 1 && j + 1 < pattern.size() && pattern[j] == ':' && pattern[j + 1] == 's' &&
                index < list.size()) {
                out += list[index];
                i = j + 2;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

}  // namespace pictone

/*
 * Changes text between two character sets through iconv, preferring some answer to an error: when
 * iconv offers no such conversion, the text comes back as it was. The two wrappers at the end fix
 * UTF-8 as one side and look up the locale's set on every call.
 */
#include "codepage.h"

#include <iconv.h>
#include <langinfo.h>
#include <cerrno>

namespace pictone {

namespace {

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

bool IsUtf8Name(const std::string& name) {
    return name == "UTF-8" || name == "utf-8" || name == "UTF8" || name == "utf8";
}

}  // namespace

std::string SystemCodeset() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr ? codeset : "UTF-8";
}

std::string ConvertText(std::string_view text, const std::string& from, const std::string& to) {
    if (IsAscii(text) || (IsUtf8Name(from) && IsUtf8Name(to)) || from == to) {
        return std::string(text);
    }
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size() * 2);
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char buffer[256];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        // E2BIG means the 256-byte buffer is full: in and inLeft already stand past what was
        // converted, so the next round goes on from there. After another error, in stands at the
        // byte that stopped iconv, and stepping over it keeps the loop from repeating forever.
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // A byte that does not convert is kept as it is.
            out.push_back(*in);
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    return out;
}

std::string SystemToUtf8(std::string_view text) {
    return ConvertText(text, SystemCodeset(), "UTF-8");
}

std::string Utf8ToSystem(std::string_view text) {
    return ConvertText(text, "UTF-8", SystemCodeset());
}

}  // namespace pictone

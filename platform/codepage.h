// Conversion of texts between the system code page (the locale's character set) and UTF-8.
// Paths are held as UTF-8 inside the program; command-line arguments arrive in the system code
// page and files are opened with the system's bytes.
#pragma once

#include <string>
#include <string_view>

namespace pictone {

// The character set of the current locale, as nl_langinfo(CODESET) names it ("UTF-8" for a UTF-8
// locale). The program calls setlocale(LC_ALL, "") once at start-up so that this follows the user.
std::string SystemCodeset();

// Converts between `from` and `to` (iconv names). Plain ASCII, and any text when both sides are
// UTF-8, comes back unchanged; bytes that cannot be converted are kept as they are.
std::string ConvertText(std::string_view text, const std::string& from, const std::string& to);

std::string SystemToUtf8(std::string_view text);
std::string Utf8ToSystem(std::string_view text);

}  // namespace pictone

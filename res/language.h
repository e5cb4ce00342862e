// The user's language as the locale environment names it, and which language texts may name a
// catalogue file.
#pragma once

#include <functional>
#include <string>

namespace pictone {

struct LanguageTexts {
    std::string language;  // such as "de_DE.UTF-8"; empty when no variable is set
    std::string fallback;  // its first two characters, such as "de"
};

// Answers the value of an environment variable, empty when it is unset.
using EnvironmentLookup = std::function<std::string(const char* name)>;

// The value of the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty, unchanged,
// and its first two characters.
LanguageTexts DetectLanguage(const EnvironmentLookup& environment);
// The same from the process's environment.
LanguageTexts DetectLanguage();

// Whether a language text may be put into a file name: it must be non-empty, hold no "/" or "\"
// and not be "..", so that the environment can never point the program at another directory.
bool IsUsableLanguageText(const std::string& text);

}  // namespace pictone

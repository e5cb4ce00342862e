/*
 * Picks the locale text through a lookup function, by default one over getenv, and checks texts
 * meant for file names.
 */
#include "res/language.h"

#include <cstdlib>

namespace pictone {

LanguageTexts DetectLanguage(const EnvironmentLookup& environment) {
    LanguageTexts texts;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        texts.language = environment(name);
        if (!texts.language.empty()) {
            break;
        }
    }
    texts.fallback = texts.language.substr(0, 2);
    return texts;
}

LanguageTexts DetectLanguage() {
    return DetectLanguage([](const char* name) {
        const char* value = std::getenv(name);
        // A std::string must not be built from null; the empty text sends the search on to the
        // next variable.
        return std::string(value == nullptr ? "" : value);
    });
}

bool IsUsableLanguageText(const std::string& text) {
    return !text.empty() && text != ".." && text.find_first_of("/\\") == std::string::npos;
}

}  // namespace pictone

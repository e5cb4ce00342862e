/*
 * Turns a language into a catalogue path and copies that catalogue's translations into a ResStrs.
 * LoadTranslations finds the directory once, then sends the fallback language and the full
 * language through ApplyCatalogueFile in that order. Each catalogue that can be read rewrites the
 * whole set of texts, so the order decides the result.
 */
#include "res/translations.h"

#include <filesystem>

namespace pictone {

namespace {

// Only the "%s" of this file-name pattern is a placeholder; the directory is never substituted,
// so a "%" in it stays as it is.
constexpr std::string_view kCatalogueFilePattern = "pictone.%s.po";

}  // namespace

std::string CatalogueFileName(std::string_view language) {
    std::string name(kCatalogueFilePattern);
    // The 2 is the length of "%s": "de" gives "pictone.de.po".
    name.replace(name.find("%s"), 2, language);
    return name;
}

std::string CatalogueDirectory(const std::string& programDirectory) {
    if (programDirectory.empty()) {
        return {};  // never fall back to the current directory
    }
    std::string directory = programDirectory;
    if (directory.back() != '/') {
        directory += '/';
    }
    // With an error code, is_directory answers false instead of throwing when the path cannot be
    // examined.
    std::error_code error;
    if (std::filesystem::is_directory(directory + "po", error)) {
        return directory + "po/";
    }
    // Not checked for existence: "/usr/bin/" gives "/usr/bin/../share/pictone/po/", and an
    // unreadable catalogue there simply changes nothing.
    return directory + "../share/pictone/po/";
}

void ApplyCatalogue(ResStrs& texts, const Catalogue& catalogue) {
    const auto& table = ResourceStringTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Res id = static_cast<Res>(i);
        const std::string* translation = catalogue.FindByIdentifier(ResourceIdentifier(id));
        if (translation == nullptr) {
            translation = catalogue.FindByOriginal(table[i].defaultText);
        }
        // Storing the default as well clears what an earlier catalogue had set for this entry.
        texts.Set(id, translation != nullptr ? *translation : std::string(table[i].defaultText));
    }
}

void ApplyCatalogueFile(ResStrs& texts, const std::string& path) {
    if (const auto catalogue = ReadCatalogueFile(path)) {
        ApplyCatalogue(texts, *catalogue);
    }
}

void LoadTranslations(ResStrs& texts, const std::string& programDirectory,
                      const LanguageTexts& language) {
    const std::string directory = CatalogueDirectory(programDirectory);
    if (directory.empty()) {
        return;
    }
    for (const std::string* text : {&language.fallback, &language.language}) {
        if (IsUsableLanguageText(*text)) {
            ApplyCatalogueFile(texts, directory + CatalogueFileName(*text));
        }
    }
}

void LoadTranslations(ResStrs& texts, const std::string& programDirectory) {
    LoadTranslations(texts, programDirectory, DetectLanguage());
}

}  // namespace pictone

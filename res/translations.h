// Choosing a gettext catalogue from the locale environment and applying it to the resource strings.
#pragma once

#include <string>
#include <string_view>

#include "platform/pofile.h"
#include "res/language.h"
#include "res/resstrs.h"

namespace pictone {

// Replaces the current texts with those of the catalogue for the user's locale, found in "po"
// beside the executable (or ../share/pictone/po). Nothing is reported when none is found.
// programDirectory is absolute and ends in '/'.
void LoadTranslations(ResStrs& texts, const std::string& programDirectory);

// The same for the language given instead of the process's environment: the catalogue of the
// fallback language is applied first, then that of the full language, so that the latter decides
// alone when both exist. A language text that IsUsableLanguageText rejects selects no catalogue.
void LoadTranslations(ResStrs& texts, const std::string& programDirectory,
                      const LanguageTexts& language);

// The directory that holds the catalogues, ending in '/': "po/" in programDirectory, or
// "../share/pictone/po/" relative to it when there is no "po" directory there. Empty when
// programDirectory is empty.
std::string CatalogueDirectory(const std::string& programDirectory);

// "pictone.<language>.po".
std::string CatalogueFileName(std::string_view language);

// When the file exists and can be read, every current text becomes its translation from the
// catalogue (found by identifier, else by English text) or else its English default. Otherwise
// nothing changes.
void ApplyCatalogueFile(ResStrs& texts, const std::string& path);
void ApplyCatalogue(ResStrs& texts, const Catalogue& catalogue);

}  // namespace pictone

// Choosing a gettext catalogue from the locale environment and applying it to the resource strings.
#pragma once

#include <string>

#include "res/resstrs.h"

namespace pictone {

// Replaces the current texts with those of the catalogue for the user's locale, found in "po"
// beside the executable (or ../share/pictone/po). Nothing is reported when none is found.
void LoadTranslations(ResStrs& texts, const std::string& programDirectory);

}  // namespace pictone

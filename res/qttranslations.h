// Qt's own texts (the buttons of message boxes, the file dialogs) in the user's language, from the
// translations that come with Qt, where they are installed.
#pragma once

#include <string>

#include "res/language.h"

namespace pictone {

// Installs Qt's translation for the language of the locale environment into the running
// application object. Call once, right after the application object is created; does nothing
// when there is none or when no translation for the language is installed.
void InstallQtTranslations();

// The same for the language given, with Qt's translations read from `directory`. Tries the full
// language text, then that text without its code set and modifier ("de_DE" for
// "de_DE.UTF-8@euro"), then the fallback; texts that IsUsableLanguageText rejects are skipped.
// Answers whether a translation was installed.
bool InstallQtTranslations(const LanguageTexts& language, const std::string& directory);

}  // namespace pictone

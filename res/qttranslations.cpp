/*
 * Turns the language into an ordered list of candidate names, most specific first, and installs
 * the first translation file that exists, loads and is accepted by Qt. The overload without
 * arguments supplies the detected language and Qt's own translations directory, and drops the
 * result.
 */
#include "res/qttranslations.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>
#include <algorithm>
#include <vector>

namespace pictone {

namespace {

std::vector<std::string> CandidateLanguages(const LanguageTexts& language) {
    std::vector<std::string> candidates;
    const auto add = [&candidates](const std::string& text) {
        if (IsUsableLanguageText(text) &&
            std::find(candidates.begin(), candidates.end(), text) == candidates.end()) {
            candidates.push_back(text);
        }
    };
    add(language.language);
    // Without a '.' or '@' the search gives npos and substr keeps the whole text, which add then
    // drops as a duplicate. "de_DE.UTF-8" yields itself, "de_DE" and "de"; plain "de" yields one
    // candidate.
    add(language.language.substr(0, language.language.find_first_of(".@")));
    add(language.fallback);
    return candidates;
}

}  // namespace

bool InstallQtTranslations(const LanguageTexts& language, const std::string& directory) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || directory.empty()) {
        return false;
    }
    for (const std::string& candidate : CandidateLanguages(language)) {
        const QString path = QString::fromStdString(directory) + QStringLiteral("/qtbase_") +
                             QString::fromStdString(candidate) + QStringLiteral(".qm");
        if (!QFile::exists(path)) {
            continue;
        }
        // Owned by the application object, so it lives exactly as long as Qt uses it.
        auto* translator = new QTranslator(application);
        if (translator->load(path) && QCoreApplication::installTranslator(translator)) {
            return true;
        }
        // Frees the rejected translator now instead of leaving it with the application until exit;
        // the next candidate gets a new one.
        delete translator;
    }
    return false;
}

void InstallQtTranslations() {
    InstallQtTranslations(DetectLanguage(),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString());
}

}  // namespace pictone

/*
 * Checks that InstallQtTranslations puts Qt's own texts into a language and reports whether it
 * did. Each test has its own application object, asks for a language with its fallback, then looks
 * up one Qt string to see what is in force. Tests that need real translations skip themselves
 * where Qt's files are absent.
 */
#include "res/qttranslations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>

namespace pictone {
namespace {

// An application object for one test; Qt's translations can only be installed into one.
class QtTranslationsTest : public testing::Test {
  protected:
    QtTranslationsTest() : app_(argc_, argv_) {}

    static std::string QtDirectory() {
        return QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
    }
    static bool Installed(const char* language) {
        return QFile::exists(QString::fromStdString(QtDirectory()) + "/qtbase_" + language + ".qm");
    }
    // Context and source text together form the key. With no match, translate returns the source
    // text, so Cancel means that no translation is in force.
    static QString Cancel() { return QCoreApplication::translate("QPlatformTheme", "Cancel"); }

    // QCoreApplication refers to argc and argv for its whole life, so they are declared before
    // app_: built earlier and destroyed later.
    int argc_ = 1;
    char name_[8] = "pictone";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication app_;
};

TEST_F(QtTranslationsTest, followsTheLanguageWhereQtTranslationsAreInstalled) {
    if (!Installed("de")) {
        GTEST_SKIP() << "Qt's translations (qt6-translations-l10n) are not installed";
    }
    EXPECT_EQ(Cancel(), QStringLiteral("Cancel"));
    ASSERT_TRUE(InstallQtTranslations({"de_DE.UTF-8", "de"}, QtDirectory()));
    EXPECT_EQ(Cancel(), QStringLiteral("Abbrechen"));
}

TEST_F(QtTranslationsTest, usesTheFallbackLanguage) {
    if (!Installed("ja")) {
        GTEST_SKIP() << "Qt's translations (qt6-translations-l10n) are not installed";
    }
    ASSERT_TRUE(InstallQtTranslations({"ja_JP.eucJP@modifier", "ja"}, QtDirectory()));
    EXPECT_EQ(Cancel(), QString::fromUtf8("キャンセル"));
}

TEST_F(QtTranslationsTest, installsNothingForUnknownOrUnusableLanguages) {
    // The last two pairs contain path parts, which must not lead to a catalogue even where German
    // is installed.
    for (const LanguageTexts& language :
         {LanguageTexts{"", ""}, LanguageTexts{"xx_YY.UTF-8", "xx"}, LanguageTexts{"../de", ".."},
          LanguageTexts{"de/x", "de/"}}) {
        EXPECT_FALSE(InstallQtTranslations(language, QtDirectory())) << language.language;
    }
    EXPECT_EQ(Cancel(), QStringLiteral("Cancel"));
}

}  // namespace
}  // namespace pictone

/*
 * Checks how a language is chosen and how the program's texts are filled from catalogues.
 * DetectLanguage turns environment variables into a full locale and a fallback, and
 * LoadTranslations uses both to find files in a po directory beside the program or in a shared
 * one. The loading tests build a small program tree in a temporary folder, write catalogues into
 * it, load them into a fresh table and compare single strings with the translation or the English
 * default.
 */
#include "res/translations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "temp_dir.h"

namespace pictone {
namespace {

void WriteText(const std::string& path, const std::string& text) {
    // An ofstream does not create folders, so the missing ones are made first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// An environment holding only the variables given.
EnvironmentLookup Environment(std::map<std::string, std::string> variables) {
    // The map moves into the lambda, so the lookup owns its variables and stays valid after this
    // function returns.
    return [variables = std::move(variables)](const char* name) {
        const auto found = variables.find(name);
        // An unset variable gives an empty text, just like one set to nothing.
        return found == variables.end() ? std::string() : found->second;
    };
}

TEST(DetectLanguage, takesFirstNonEmptyOfLcAllLcMessagesLang) {
    struct Case {
        std::map<std::string, std::string> env;
        std::string language;
        std::string fallback;
    };
    // The fallback is the first two characters of the language: sv_SE@euro gives sv, while C is
    // too short to cut and stays C. In that Swedish case the empty LC_ALL is passed over and
    // LC_MESSAGES wins over LANG. LANGUAGE on its own selects nothing.
    const Case cases[] = {
        {{{"LC_ALL", ""}, {"LANG", "de_DE.UTF-8"}}, "de_DE.UTF-8", "de"},
        {{{"LC_ALL", "ja_JP.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "fr_FR"}},
         "ja_JP.UTF-8",
         "ja"},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "sv_SE@euro"}, {"LANG", "fr_FR"}}, "sv_SE@euro", "sv"},
        {{{"LC_MESSAGES", ""}, {"LANG", "C"}}, "C", "C"},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", ""}}, "", ""},
        {{{"LANGUAGE", "de"}}, "", ""},
    };
    for (const Case& c : cases) {
        const LanguageTexts texts = DetectLanguage(Environment(c.env));
        EXPECT_EQ(texts.language, c.language) << testing::PrintToString(c.env);
        EXPECT_EQ(texts.fallback, c.fallback) << testing::PrintToString(c.env);
    }
}

TEST(IsUsableLanguageText, rejectsTextsThatCouldNameAnotherDirectory) {
    // Three dots or a leading dot are ordinary parts of a name; it is two dots alone that mean the
    // parent directory.
    for (const char* text : {"de", "de_DE.UTF-8", "sr_RS@latin", "C", "...", ".x"}) {
        EXPECT_TRUE(IsUsableLanguageText(text)) << text;
    }
    // A slash or a backslash rules a text out wherever it stands, even with a real language beside
    // it.
    for (const char* text : {"", "..", "de/..", "../de", "/", "de\\x", "\\"}) {
        EXPECT_FALSE(IsUsableLanguageText(text)) << text;
    }
}

TEST(CatalogueFileName, putsLanguageIntoThePattern) {
    EXPECT_EQ(CatalogueFileName("de_DE.UTF-8"), "pictone.de_DE.UTF-8.po");
    // The language goes in as plain text and is not itself read as a format.
    EXPECT_EQ(CatalogueFileName("%s"), "pictone.%s.po");
}

// A program directory of its own, with helpers to place catalogues and load them.
class LoadTranslationsTest : public testing::Test {
  protected:
    // An absolute directory ending in '/', created below the temporary directory.
    std::string ProgramDir(const std::string& relative) const {
        std::filesystem::create_directories(dir_.path() / relative);
        // The closing slash is needed because the tests append "po/..." directly.
        return (dir_.path() / relative).string() + "/";
    }

    // Writes a catalogue in which every pair names a string of the table and its translation.
    static void WriteCatalogue(const std::string& path,
                               const std::vector<std::pair<Res, std::string>>& entries) {
        // The entry with the empty msgid is the PO header; it declares the encoding, which matters
        // for translations such as &Zurück.
        std::string text = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n";
        for (const auto& [id, translation] : entries) {
            // The texts go between the quotes unescaped, so use this only for strings without
            // quotes, backslashes or line breaks. Each entry has the current identifier and the
            // current English text, so it can be found by either.
            text += "\n#: " + ResourceIdentifier(id) + "\nmsgid \"" +
                    std::string(ResourceStringTable()[static_cast<std::size_t>(id)].defaultText) +
                    "\"\nmsgstr \"" + translation + "\"\n";
        }
        WriteText(path, text);
    }

    ResStrs Load(const std::string& programDir, LanguageTexts language) const {
        // A fresh table for every load, so that nothing carries over when one test loads several
        // times.
        ResStrs texts;
        LoadTranslations(texts, programDir, language);
        return texts;
    }

    static std::string English(Res id) {
        return std::string(ResourceStringTable()[static_cast<std::size_t>(id)].defaultText);
    }

    const LanguageTexts german_{"de_DE.UTF-8", "de"};
    test::TempDir dir_;
};

TEST_F(LoadTranslationsTest, twoLetterCatalogueAloneTranslates) {
    const std::string program = ProgramDir("app");
    WriteCatalogue(program + "po/pictone.de.po", {{Res::resnextbuttoncaption, "&Weiter"}});
    const ResStrs texts = Load(program, german_);
    EXPECT_EQ(texts[Res::resnextbuttoncaption], "&Weiter");
    EXPECT_EQ(texts[Res::resprevbuttoncaption], English(Res::resprevbuttoncaption));
}

TEST_F(LoadTranslationsTest, fullLocaleCatalogueAloneTranslates) {
    const std::string program = ProgramDir("app");
    WriteCatalogue(program + "po/pictone.de_DE.UTF-8.po", {{Res::resnextbuttoncaption, "Vor"}});
    EXPECT_EQ(Load(program, german_)[Res::resnextbuttoncaption], "Vor");
}

TEST_F(LoadTranslationsTest, fullLocaleCatalogueDecidesAloneWhenBothExist) {
    const std::string program = ProgramDir("app");
    WriteCatalogue(program + "po/pictone.de.po", {{Res::resnextbuttoncaption, "&Weiter"},
                                                  {Res::resprevbuttoncaption, "&Zurück"}});
    WriteCatalogue(program + "po/pictone.de_DE.UTF-8.po", {{Res::resnextbuttoncaption, "Vor"}});
    const ResStrs texts = Load(program, german_);
    EXPECT_EQ(texts[Res::resnextbuttoncaption], "Vor");
    // Translated only by the two-letter catalogue, which was applied first: back to English.
    EXPECT_EQ(texts[Res::resprevbuttoncaption], English(Res::resprevbuttoncaption));
}

TEST_F(LoadTranslationsTest, findsStringByEnglishTextUnderAnotherIdentifier) {
    const std::string program = ProgramDir("app");
    // Written by hand because WriteCatalogue would always pair the right identifier with the right
    // English text. The first entry matches only by its text. The third offers a match by text for
    // the previous button and must lose to the second, which has the identifier but an outdated
    // text.
    WriteText(program + "po/pictone.de.po",
              "#: oldunit.nextcaption\nmsgid \"&Next\"\nmsgstr \"&Weiter\"\n"
              "#: resstrs.resprevbuttoncaption\nmsgid \"Older text\"\nmsgstr \"Z\"\n"
              "#: other.prev\nmsgid \"&Prev\"\nmsgstr \"not this\"\n"
              "#: resstrs.resfinishbuttoncaption\nmsgid \"&Finish\"\nmsgstr \"\"\n");
    const ResStrs texts = Load(program, {"de", "de"});
    EXPECT_EQ(texts[Res::resnextbuttoncaption], "&Weiter");
    // The identifier is searched first.
    EXPECT_EQ(texts[Res::resprevbuttoncaption], "Z");
    // An empty translation leaves the English text.
    EXPECT_EQ(texts[Res::resfinishbuttoncaption], English(Res::resfinishbuttoncaption));
}

TEST_F(LoadTranslationsTest, percentInProgramDirectoryIsTakenLiterally) {
    // The percent signs would be changed or dropped if the finished path went through a text
    // formatter.
    const std::string program = ProgramDir("50%s off%d%");
    WriteCatalogue(program + "po/pictone.de.po", {{Res::resnextbuttoncaption, "&Weiter"}});
    EXPECT_EQ(Load(program, german_)[Res::resnextbuttoncaption], "&Weiter");
}

TEST_F(LoadTranslationsTest, catalogueThatCannotBeReadChangesNothing) {
    const std::string program = ProgramDir("app");
    // A directory with the catalogue's name stands for something that exists but cannot be read as
    // a file. Unlike removed permissions, this also holds when the tests run as root.
    std::filesystem::create_directories(program + "po/pictone.de.po");
    EXPECT_EQ(Load(program, german_)[Res::resnextbuttoncaption],
              English(Res::resnextbuttoncaption));

    // When the full-locale catalogue cannot be read, the two-letter one stays in force.
    std::filesystem::remove(program + "po/pictone.de.po");
    // The directory of this name has just been removed to make room for a real file; the next line
    // blocks the full-locale name in the same way.
    WriteCatalogue(program + "po/pictone.de.po", {{Res::resnextbuttoncaption, "&Weiter"}});
    std::filesystem::create_directories(program + "po/pictone.de_DE.UTF-8.po");
    EXPECT_EQ(Load(program, german_)[Res::resnextbuttoncaption], "&Weiter");
}

TEST_F(LoadTranslationsTest, languageTextNamingAnotherDirectorySelectsNothing) {
    const std::string program = ProgramDir("app");
    // Catalogues at the places the raw texts would name, if they were used.
    std::filesystem::create_directories(program + "po/pictone.x");
    // Put into the file name unchecked, x/../../secret would give po/pictone.x/../../secret.po.
    // That goes into the pictone.x folder, up to po, up to the program directory and ends at this
    // file. The folder has to exist for the path to resolve.
    WriteCatalogue(program + "secret.po", {{Res::resnextbuttoncaption, "from secret"}});
    // On Linux a backslash is an ordinary character, so this is one oddly named file inside po,
    // exactly where the unchecked text would point.
    WriteCatalogue(program + "po/pictone.x\\..\\..\\secret.po",
                   {{Res::resnextbuttoncaption, "from backslash"}});
    // Two dots between "pictone." and ".po" make four in a row.
    WriteCatalogue(program + "po/pictone....po", {{Res::resnextbuttoncaption, "from dots"}});
    for (const LanguageTexts& language :
         {LanguageTexts{"x/../../secret", "x/"}, LanguageTexts{"x\\..\\..\\secret", "x\\"},
          LanguageTexts{"..", ".."}}) {
        EXPECT_EQ(Load(program, language)[Res::resnextbuttoncaption],
                  English(Res::resnextbuttoncaption))
            << language.language;
    }
}

TEST_F(LoadTranslationsTest, installedProgramReadsShareDirectory) {
    const std::string program = ProgramDir("usr/bin");
    // Seen from usr/bin, the shared directory is one level up, under share/pictone/po.
    WriteCatalogue(dir_.File("usr/share/pictone/po/pictone.de.po"),
                   {{Res::resnextbuttoncaption, "&Weiter"}});
    EXPECT_EQ(Load(program, german_)[Res::resnextbuttoncaption], "&Weiter");

    // A "po" directory beside the executable takes precedence, even without the catalogue.
    std::filesystem::create_directories(program + "po");
    // The new po directory is empty, so English here shows that the shared catalogue is no longer
    // consulted.
    EXPECT_EQ(Load(program, german_)[Res::resnextbuttoncaption],
              English(Res::resnextbuttoncaption));
}

TEST_F(LoadTranslationsTest, noLanguageOrNoProgramDirectoryKeepsEnglish) {
    const std::string program = ProgramDir("app");
    // An empty language would produce just this file name, so the test would notice if it were
    // tried.
    WriteCatalogue(program + "po/pictone..po", {{Res::resnextbuttoncaption, "from empty"}});
    EXPECT_EQ(Load(program, {"", ""})[Res::resnextbuttoncaption],
              English(Res::resnextbuttoncaption));

    // Without a program directory, a "po" directory in the current directory is not used.
    const std::filesystem::path previous = std::filesystem::current_path();
    // The temporary directory becomes the current one, so a relative po/pictone.de.po would be
    // found if it were looked for.
    std::filesystem::current_path(program);
    WriteCatalogue(program + "po/pictone.de.po", {{Res::resnextbuttoncaption, "from cwd"}});
    // Copied into a string because the table returned by Load lives only until the end of this
    // statement.
    const std::string next = Load("", german_)[Res::resnextbuttoncaption];
    std::filesystem::current_path(previous);
    EXPECT_EQ(next, English(Res::resnextbuttoncaption));
}

}  // namespace
}  // namespace pictone

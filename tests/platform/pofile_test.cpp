/*
 * Checks the reader of translation catalogues: ParseCatalogue turns text into entries, which the
 * tests look up by reference identifier or by untranslated text through two small helpers. The
 * last test reads from disk with ReadCatalogueFile. Together the texts fix which entries are kept,
 * how lines and escapes are read, and which of two competing entries answers.
 */
#include "platform/pofile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace pictone {
namespace {

// The translation found under an identifier, or "<none>".
std::string ById(const Catalogue& catalogue, std::string_view identifier) {
    const std::string* found = catalogue.FindByIdentifier(identifier);
    return found == nullptr ? "<none>" : *found;
}

// A miss is a null pointer; the marker keeps it apart from a translation that is found but empty.
std::string ByOriginal(const Catalogue& catalogue, std::string_view original) {
    const std::string* found = catalogue.FindByOriginal(original);
    return found == nullptr ? "<none>" : *found;
}

TEST(ParseCatalogue, readsEntriesAndFindsThemByIdentifierOrOriginal) {
    const Catalogue catalogue = ParseCatalogue(
        "# German\n"
        "msgid \"\"\n"
        "msgstr \"\"\n"
        "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
        "\n"
        "#: resstrs.resnextbuttoncaption\n"
        "msgid \"&Next\"\n"
        "msgstr \"&Weiter\"\n"
        "\n"
        "#: ResStrs:ResPrevButtonCaption\n"
        "msgid \"&Prev\"\n"
        "msgstr \"&Zurück\"\n");
    // The header has no reference line, so it is not an entry.
    EXPECT_EQ(catalogue.size(), 2u);
    EXPECT_EQ(ById(catalogue, "resstrs.resnextbuttoncaption"), "&Weiter");
    EXPECT_EQ(ById(catalogue, "RESSTRS.ResNextButtonCaption"), "&Weiter");
    // ":" in a reference reads as ".", and the identifier's case does not matter.
    EXPECT_EQ(ById(catalogue, "resstrs.resprevbuttoncaption"), "&Zurück");
    // Only references in the file have ":" turned into "."; the identifier asked for is not
    // rewritten.
    EXPECT_EQ(ById(catalogue, "ResStrs:ResPrevButtonCaption"), "<none>");
    // Untranslated texts are compared exactly.
    EXPECT_EQ(ByOriginal(catalogue, "&Next"), "&Weiter");
    EXPECT_EQ(ByOriginal(catalogue, "&next"), "<none>");
    EXPECT_EQ(ByOriginal(catalogue, ""), "<none>");
}

TEST(ParseCatalogue, splitsLinesAtCrAndLfAlike) {
    const std::string lf =
        "#: a.one\nmsgid \"One\"\nmsgstr \"\"\n\"Eins\"\n#: a.two\nmsgid \"Two\"\nmsgstr "
        "\"Zwei\"\n";
    // The doubled ends put blank lines between all lines, even between msgstr and its continuation
    // "Eins", so a blank line must not close an entry.
    for (const std::string& ends : {std::string("\n"), std::string("\r\n"), std::string("\r"),
                                    std::string("\n\n\r\n"), std::string("\r\r")}) {
        std::string text;
        for (const char c : lf) {
            text += c == '\n' ? ends : std::string(1, c);
        }
        const Catalogue catalogue = ParseCatalogue(text);
        EXPECT_EQ(ById(catalogue, "a.one"), "Eins") << testing::PrintToString(ends);
        EXPECT_EQ(ById(catalogue, "a.two"), "Zwei") << testing::PrintToString(ends);
        EXPECT_EQ(catalogue.size(), 2u);
    }
}

TEST(ParseCatalogue, resolvesEscapesInEveryPiece) {
    const Catalogue catalogue = ParseCatalogue(
        "#: a.escapes\n"
        "msgid \"Line\\nNext \\\"q\\\"\"\n"
        "msgstr \"Zeile\\nN\\u00e4chste \\\"q\\\"\"\n"
        "\"\\tTab \\\\ back\\\\\"\n"
        "#: a.dangling\n"
        "msgid \"x\"\n"
        "msgstr \"end\\\"\n");
    EXPECT_EQ(ById(catalogue, "a.escapes"), "Zeile\r\nNu00e4chste \"q\"\tTab \\ back\\");
    // Msgids go through the same escapes, so a lookup has to use CR LF too.
    EXPECT_EQ(ByOriginal(catalogue, "Line\r\nNext \"q\""), ById(catalogue, "a.escapes"));
    // The last quote closes the text; a backslash left before it is dropped.
    EXPECT_EQ(ById(catalogue, "a.dangling"), "end");
}

TEST(ParseCatalogue, joinsContinuationLinesToTheirOwnField) {
    const Catalogue catalogue = ParseCatalogue(
        "#: a.help\n"
        "msgctxt \"\"\n"
        "\"context\"\n"
        "msgid \"\"\n"
        "\"first\\n\"\n"
        "\"second\"\n"
        "msgstr \"\"\n"
        "\"erste\\n\"\n"
        "\"zweite\"\n");
    // The line "context" continues msgctxt, so it must show up in neither the msgid nor the
    // translation.
    EXPECT_EQ(ById(catalogue, "a.help"), "erste\r\nzweite");
    EXPECT_EQ(ByOriginal(catalogue, "first\r\nsecond"), "erste\r\nzweite");
}

TEST(ParseCatalogue, keepsOnlyEntriesWithIdentifierAndTranslation) {
    const Catalogue catalogue = ParseCatalogue(
        "#: a.empty\n"
        "msgid \"Empty\"\n"
        "msgstr \"\"\n"
        "msgid \"No reference\"\n"
        "msgstr \"Ohne Verweis\"\n"
        "#: \n"
        "msgid \"Blank reference\"\n"
        "msgstr \"Leerer Verweis\"\n"
        "#: a.cut\n"
        "msgid \"Cut\"\n"
        "something else\n"
        "msgstr \"Geschnitten\"\n"
        "#: a.fuzzy\n"
        "#, fuzzy\n"
        "#. a comment for translators\n"
        "msgid \"Fuzzy\"\n"
        "# another comment\n"
        "msgstr \"Unscharf\"\n");
    EXPECT_EQ(ById(catalogue, "a.empty"), "<none>");
    // This msgid follows a complete entry and has no reference of its own; it must not inherit
    // a.empty.
    EXPECT_EQ(ByOriginal(catalogue, "No reference"), "<none>");
    EXPECT_EQ(ByOriginal(catalogue, "Blank reference"), "<none>");
    // A line of any other kind ends the entry: the msgstr after it belongs to no identifier.
    EXPECT_EQ(ById(catalogue, "a.cut"), "<none>");
    // Flags and other comments change nothing: a fuzzy entry is used like any other.
    EXPECT_EQ(ById(catalogue, "a.fuzzy"), "Unscharf");
    EXPECT_EQ(catalogue.size(), 1u);
}

TEST(ParseCatalogue, emptyTranslationTakesOverAnEarlierEntryWithTheSameMsgid) {
    const Catalogue catalogue = ParseCatalogue(
        "#: a.before\n"
        "msgid \"Later\"\n"
        "msgstr \"\"\n"
        "#: a.first\n"
        "msgid \"Same\"\n"
        "msgstr \"Gleich\"\n"
        "#: a.second\n"
        "msgid \"Same\"\n"
        "msgstr \"\"\n"
        "#: a.later\n"
        "msgid \"Later\"\n"
        "msgstr \"Später\"\n"
        "#: a.other\n"
        "msgid \"same\"\n"
        "msgstr \"\"\n");
    // a.second has no translation but shares its msgid with a.first, which was kept before it, so
    // it answers with that entry's text.
    EXPECT_EQ(ById(catalogue, "a.second"), "Gleich");
    // Only an entry kept earlier in the file counts, and msgids must match exactly.
    EXPECT_EQ(ById(catalogue, "a.before"), "<none>");
    // The msgid "same" differs from "Same" in case, which is enough for no match.
    EXPECT_EQ(ById(catalogue, "a.other"), "<none>");
}

TEST(ParseCatalogue, entryWithoutReferenceDoesNotChangeThePreviousOne) {
    const Catalogue catalogue = ParseCatalogue(
        "#: a.one\n"
        "msgid \"One\"\n"
        "msgstr \"Eins\"\n"
        "\n"
        "msgctxt \"menu\"\n"
        "msgid \"Two\"\n"
        "msgstr \"Zwei\"\n");
    // The msgctxt after a finished msgstr opens a new entry. Without a reference it is dropped,
    // and "Zwei" must not overwrite "Eins".
    EXPECT_EQ(ById(catalogue, "a.one"), "Eins");
    EXPECT_EQ(ByOriginal(catalogue, "Two"), "<none>");
}

TEST(ParseCatalogue, firstOfDuplicateEntriesAnswers) {
    const Catalogue catalogue = ParseCatalogue(
        "#: a.dup\nmsgid \"Dup\"\nmsgstr \"Erste\"\n"
        "#: A.DUP\nmsgid \"Dup\"\nmsgstr \"Zweite\"\n");
    // Identifiers ignore case, so a.dup and A.DUP clash, and the entry that stands first wins in
    // both lookups.
    EXPECT_EQ(ById(catalogue, "a.dup"), "Erste");
    EXPECT_EQ(ByOriginal(catalogue, "Dup"), "Erste");
}

TEST(ParseCatalogue, ignoresByteOrderMark) {
    // Were the three mark bytes left in place, the first line would not start with "#:" and the
    // entry would have no identifier.
    const Catalogue catalogue =
        ParseCatalogue("\xEF\xBB\xBF#: a.one\nmsgid \"One\"\nmsgstr \"\xE4\xB8\x80\"\n");
    EXPECT_EQ(ById(catalogue, "a.one"), "\xE4\xB8\x80");
}

TEST(ReadCatalogueFile, readsRegularFilesOnly) {
    const test::TempDir dir;
    // Lone CRs end the lines and the last line has no end at all, yet its translation must be
    // kept.
    const std::string file = dir.Write("pictone.de.po", "#: a.one\rmsgid \"One\"\rmsgstr \"Eins\"");
    const auto catalogue = ReadCatalogueFile(file);
    // ASSERT, because the next check dereferences the optional.
    ASSERT_TRUE(catalogue.has_value());
    EXPECT_EQ(ById(*catalogue, "a.one"), "Eins");

    EXPECT_FALSE(ReadCatalogueFile(dir.File("missing.po")).has_value());
    // The path exists, so the reader has to look at the kind of file, not just its presence.
    std::filesystem::create_directory(dir.File("directory.po"));
    EXPECT_FALSE(ReadCatalogueFile(dir.File("directory.po")).has_value());
    // A FIFO nobody writes to must not hold up the reader.
    ASSERT_EQ(::mkfifo(dir.File("fifo.po").c_str(), 0644), 0);
    EXPECT_FALSE(ReadCatalogueFile(dir.File("fifo.po")).has_value());
}

}  // namespace
}  // namespace pictone

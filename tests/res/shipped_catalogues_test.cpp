// The catalogues shipped with the program and the template they are made from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pofile.h"
#include "res/resstrs.h"
#include "temp_dir.h"

namespace pictone {
namespace {

// The build has to define this macro. A slash and the file name are appended to it.
const std::string kSourceDir = PICTONE_CATALOGUE_SOURCE_DIR;

struct RawEntry {
    std::string reference;
    std::string msgid;
    std::string msgstr;
};

// The entries of a PO file as written, for checking its structure: reference, msgid and msgstr
// with continuation lines joined and \n, \" and \\ resolved. Separate from the program's reader
// on purpose, so that the two check each other.
std::vector<RawEntry> RawEntries(const std::string& text) {
    std::vector<RawEntry> entries;
    // Points at the msgid or msgstr being collected, so that a continuation line knows where to
    // go. It points into the last entry, and push_back may move the entries, so it is cleared
    // whenever one is added.
    std::string* field = nullptr;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) {
            // A last line without a newline runs to the end of the text; pos then passes the size
            // and the loop stops.
            end = text.size();
        }
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        std::size_t quote = std::string::npos;
        if (line.rfind("#: ", 0) == 0) {
            // An entry begins at its reference line. The msgid and msgstr of the file header come
            // before the first reference, while entries is still empty, and so are passed over.
            entries.push_back({line.substr(3), "", ""});
            field = nullptr;
        } else if (!entries.empty() && line.rfind("msgid \"", 0) == 0) {
            field = &entries.back().msgid;
            // Index of the opening quote: 6 after msgid and a space, 7 after msgstr and a space, 0
            // on a continuation line.
            quote = 6;
        } else if (!entries.empty() && line.rfind("msgstr \"", 0) == 0) {
            field = &entries.back().msgstr;
            quote = 7;
        } else if (field != nullptr && line.rfind('"', 0) == 0) {
            quote = 0;
        }
        if (quote == std::string::npos) {
            continue;
        }
        // Drops both quotes. For msgid "ab" the line has 10 characters and quote is 6, so 10 - 6 -
        // 2 = 2 characters are taken from index 7. Nothing may follow the closing quote on the
        // line.
        const std::string quoted = line.substr(quote + 1, line.size() - quote - 2);
        for (std::size_t i = 0; i < quoted.size(); ++i) {
            if (quoted[i] == '\\' && i + 1 < quoted.size()) {
                // Steps over the backslash to the character it escapes. \n becomes CR LF, the line
                // break that Lines splits at, so that the texts compare equal to the table's. A
                // backslash at the very end is kept as it is.
                ++i;
                *field += quoted[i] == 'n' ? std::string("\r\n") : std::string(1, quoted[i]);
            } else {
                *field += quoted[i];
            }
        }
    }
    return entries;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t end = text.find("\r\n", pos);
        // At the last line end is npos, and npos - pos still exceeds what is left, so substr takes
        // the rest. Text ending in CR LF therefore gives a final empty line, and empty text gives
        // one empty line.
        lines.push_back(text.substr(pos, end - pos));
        if (end == std::string::npos) {
            return lines;
        }
        pos = end + 2;
    }
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // The search moves on by one character, so overlapping matches would count separately. The
    // parts looked for here cannot overlap themselves.
    for (std::size_t pos = text.find(part); pos != std::string::npos;
         pos = text.find(part, pos + 1)) {
        ++count;
    }
    return count;
}

TEST(ShippedCatalogues, templateFollowsTheTable) {
    const std::string text = test::ReadFile(kSourceDir + "/pictone.pot");
    ASSERT_FALSE(text.empty());
    const std::vector<RawEntry> entries = RawEntries(text);
    const auto& table = ResourceStringTable();
    // Must stop the test on a mismatch, because the loop uses the table's index on entries. The
    // order has to agree as well: entry i belongs to the Res value i.
    ASSERT_EQ(entries.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(entries[i].reference, ResourceIdentifier(static_cast<Res>(i)));
        EXPECT_EQ(entries[i].msgid, table[i].defaultText) << table[i].name;
        EXPECT_EQ(entries[i].msgstr, "") << table[i].name;
    }
}

// The parameter is the language part of the file name, so de reads pictone.de.po.
class ShippedCatalogue : public testing::TestWithParam<const char*> {
  protected:
    std::string Path() const { return kSourceDir + "/pictone." + GetParam() + ".po"; }
};

TEST_P(ShippedCatalogue, translatesEveryStringOfTheTable) {
    const auto catalogue = ReadCatalogueFile(Path());
    ASSERT_TRUE(catalogue.has_value());
    const std::vector<RawEntry> entries = RawEntries(test::ReadFile(Path()));
    const auto& table = ResourceStringTable();
    ASSERT_EQ(entries.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::string identifier = ResourceIdentifier(static_cast<Res>(i));
        EXPECT_EQ(entries[i].reference, identifier);
        EXPECT_EQ(entries[i].msgid, table[i].defaultText) << identifier;
        // The program's reader keeps only entries with a translation.
        const std::string* translation = catalogue->FindByIdentifier(identifier);
        // Stops before the pointer is used below. An entry left untranslated fails here, since the
        // lookup then finds nothing.
        ASSERT_NE(translation, nullptr) << identifier;
        EXPECT_EQ(*translation, entries[i].msgstr) << identifier;
    }
}

TEST_P(ShippedCatalogue, keepsPlaceholdersAcceleratorsAndLines) {
    const auto catalogue = ReadCatalogueFile(Path());
    ASSERT_TRUE(catalogue.has_value());
    for (const ResourceStringInfo& info : ResourceStringTable()) {
        const std::string english(info.defaultText);
        // Looks up by the English text, where the test above goes by identifier, so both ways into
        // the catalogue are covered.
        const std::string* translation = catalogue->FindByOriginal(english);
        ASSERT_NE(translation, nullptr) << info.name;
        // Numbers of occurrences are compared, not positions, because a translation may need
        // another word order. Swapping %0:s and %1:s passes; dropping or doubling one fails.
        for (const char* part : {"%0:s", "%1:s", "&", "|", "\r\n"}) {
            EXPECT_EQ(Count(*translation, part), Count(english, part))
                << info.name << " " << part << ": " << *translation;
        }
    }

    const std::string* help = catalogue->FindByIdentifier("resstrs.resihelp");
    ASSERT_NE(help, nullptr);
    const std::vector<std::string> lines = Lines(*help);
    const std::vector<std::string> english = Lines(
        std::string(ResourceStringTable()[static_cast<std::size_t>(Res::resihelp)].defaultText));
    // Both sizes are settled first because fixed indexes up to 17 are used below.
    ASSERT_EQ(lines.size(), 18u);
    ASSERT_EQ(english.size(), 18u);
    // The usage line and the option lines stay as they are.
    EXPECT_EQ(lines[2], english[2]);
    for (std::size_t i = 4; i < 18; ++i) {
        EXPECT_EQ(lines[i], english[i]);
    }
    // These are the remaining lines of the help text, and they must differ from the English, so a
    // help text copied over untranslated does not pass.
    for (const std::size_t i : {0u, 1u, 3u}) {
        EXPECT_NE(lines[i], english[i]) << "help line " << i + 1 << " is not translated";
    }
}

// Both tests run once for each language named here; a further catalogue is checked only after its
// language is added.
INSTANTIATE_TEST_SUITE_P(Languages, ShippedCatalogue, testing::Values("de", "ja"));

}  // namespace
}  // namespace pictone

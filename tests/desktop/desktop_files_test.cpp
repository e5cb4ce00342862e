// The desktop files against the program: the manual page and the shell completion list exactly
// the options of the option table, the completion answers as a user expects, the launcher starts
// the wizard on the opened file, and every icon size is the program's icon scaled without blur.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/commandline.h"
#include "picture/bitmap.h"
#include "run_program.h"
#include "temp_dir.h"

namespace pictone::test {
namespace {

const std::string kDesktopDir = PICTONE_DESKTOP_DIR;

// One option as a document lists it: "-x" and "--note-type", and whether it takes an argument.
struct ListedOption {
    std::string shortName;
    std::string longName;
    bool hasArgument = false;
    auto operator<=>(const ListedOption&) const = default;
};

std::set<ListedOption> TableOptions() {
    std::set<ListedOption> options;
    for (const LongOption& entry : kLongOptions) {
        options.insert(
            {std::string("-") + entry.letter, "--" + std::string(entry.name), entry.hasArgument});
    }
    return options;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(OptionTable, shortOptionStringMatchesLongTable) {
    // Every letter once, with ':' exactly when its long entry takes an argument.
    std::string expected;
    for (const LongOption& entry : kLongOptions) {
        expected += entry.letter;
        if (entry.hasArgument) {
            expected += ':';
        }
    }
    EXPECT_EQ(kShortOptions, expected);
}

TEST(ManualPage, listsExactlyTheOptionsOfTheTable) {
    // An option entry: ".TP", then "\fB\-x\fR, \fB\-\-note\-type\fR" and maybe "=ARGUMENT".
    const std::vector<std::string> lines = Lines(ReadFile(kDesktopDir + "/pictone.1"));
    ASSERT_FALSE(lines.empty());
    const std::regex entry(R"(^\\fB\\-(.)\\fR, \\fB\\-\\-([a-z0-9\\-]+)\\fR(=\S+)?$)");
    std::set<ListedOption> listed;
    int entries = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::smatch match;
        if (lines[i - 1] == ".TP" && std::regex_match(lines[i], match, entry)) {
            ++entries;
            const std::string name = std::regex_replace(match[2].str(), std::regex(R"(\\-)"), "-");
            listed.insert({"-" + match[1].str(), "--" + name, match[3].matched});
        }
    }
    EXPECT_EQ(entries, static_cast<int>(kLongOptions.size()));
    EXPECT_EQ(listed, TableOptions());
}

// Runs the completion in a bash process for the words of a command line (the last one is being
// completed), in directory dir; answers the replies sorted.
std::vector<std::string> Complete(const std::vector<std::string>& words, const std::string& dir) {
    std::string script = "source '" + kDesktopDir + "/pictone.bash-completion' || exit 2\n";
    script += "COMP_WORDS=(";
    for (const std::string& word : words) {
        script += "'" + word + "' ";
    }
    script += ")\nCOMP_CWORD=" + std::to_string(words.size() - 1) + "\n";
    script += "_pictone\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
    ProgramOptions options;
    options.program = "/bin/bash";
    options.workdir = dir;
    const ProgramResult result = RunProgram({"--norc", "-c", script}, options);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    std::vector<std::string> replies;
    for (const std::string& line : Lines(result.out)) {
        if (!line.empty()) {
            replies.push_back(line);
        }
    }
    std::sort(replies.begin(), replies.end());
    return replies;
}

TEST(BashCompletion, isRegisteredForPictone) {
    ProgramOptions options;
    options.program = "/bin/bash";
    const ProgramResult result = RunProgram(
        {"--norc", "-c", "source '" + kDesktopDir + "/pictone.bash-completion' && complete -p"},
        options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "complete -F _pictone pictone\n");
}

TEST(BashCompletion, offersExactlyTheOptionsOfTheTable) {
    TempDir dir;
    std::vector<std::string> expected;
    for (const ListedOption& option : TableOptions()) {
        expected.push_back(option.shortName);
        expected.push_back(option.longName);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Complete({"pictone", "-"}, dir.path().string()), expected);
}

TEST(BashCompletion, completesNoteTypesFilesAndOptions) {
    TempDir dir;
    dir.Write("heart.bmp", "BM");
    dir.Write("ICON.PNG", "png");
    dir.Write("walk.gif", "GIF89a");
    dir.Write("notes.txt", "text");
    dir.Write("-dash.bmp", "BM");
    std::filesystem::create_directory(dir.path() / "pictures");
    const std::vector<std::string> noteTypes = {"0", "1", "2"};
    const std::vector<std::string> pictures = {"-dash.bmp", "ICON.PNG", "heart.bmp", "pictures",
                                               "walk.gif"};
    const std::vector<std::string> allFiles = {"-dash.bmp", "ICON.PNG", "heart.bmp",
                                               "notes.txt", "pictures", "walk.gif"};
    const struct {
        std::vector<std::string> words;
        std::vector<std::string> replies;
    } cases[] = {
        {{"pictone", "-x", ""}, noteTypes},
        {{"pictone", "-x", "1"}, {"1"}},
        {{"pictone", "-tVx", ""}, noteTypes},                            // last letter of a group
        {{"pictone", "--note-type", ""}, noteTypes},                     // long name, next word
        {{"pictone", "--note-type", "=", ""}, noteTypes},                // "=" split off by bash
        {{"pictone", "--type", ""}, noteTypes},                          // a piece of the long name
        {{"pictone", "--type="}, {"--type=0", "--type=1", "--type=2"}},  // "=" not split off
        {{"pictone", "-o", ""}, allFiles},
        {{"pictone", "--output-file", "=", ""}, allFiles},
        {{"pictone", ""}, pictures},
        {{"pictone", "-T", "h"}, {"heart.bmp"}},
        {{"pictone", "-xo", ""}, pictures},       // "o" is the argument of -x
        {{"pictone", "--wizard", ""}, pictures},  // ambiguous: takes no argument
        {{"pictone", "-p", ""}, {}},              // a number to type
        {{"pictone", "--", "-"}, {"-dash.bmp"}},  // after --, a file
        {{"pictone", "--tem"}, {"--tempo"}},
        {{"pictone", "--wiz"}, {}},  // long options begin with the piece typed
        {{"pictone", "--no-w"}, {"--no-wizard"}},
        {{"pictone", "-k", "D-d"}, {"D-dorian"}},  // scales, with a key
        {{"pictone", "--scale", "=", "blu"}, {"blues"}},
        {{"pictone", "-i", ""}, {}},  // per-colour settings to type
        {{"pictone", "--ho"}, {"--hold"}},
        {{"pictone", "--ne"}, {"--near-c4"}},
        {{"pictone", "--c4", ""}, pictures},  // takes no argument
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& word : c.words) {
            line += "[" + word + "]";
        }
        EXPECT_EQ(Complete(c.words, dir.path().string()), c.replies) << line;
    }
}

// The [Desktop Entry] group of a desktop file as key → value.
std::map<std::string, std::string> DesktopEntry(const std::string& text) {
    std::map<std::string, std::string> keys;
    bool inGroup = false;
    for (const std::string& line : Lines(text)) {
        if (line.starts_with("[")) {
            inGroup = line == "[Desktop Entry]";
        } else if (inGroup && line.find('=') != std::string::npos) {
            keys[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        }
    }
    return keys;
}

TEST(Launcher, opensTheWizardOnBitmapPngAndGifFiles) {
    const std::map<std::string, std::string> keys =
        DesktopEntry(ReadFile(kDesktopDir + "/pictone.desktop"));
    ASSERT_EQ(keys.count("Exec"), 1u);
    EXPECT_EQ(keys.at("Exec"), "pictone -W %f");
    // -W is the option that opens the wizard even when a file is named.
    const auto with = std::find_if(kLongOptions.begin(), kLongOptions.end(),
                                   [](const LongOption& o) { return o.letter == 'W'; });
    ASSERT_NE(with, kLongOptions.end());
    EXPECT_EQ(with->name, "with-wizard");
    EXPECT_FALSE(with->hasArgument);

    EXPECT_EQ(keys.at("MimeType"), "image/bmp;image/x-bmp;image/png;image/gif;");
    EXPECT_EQ(keys.at("Icon"), "pictone");
    EXPECT_EQ(keys.at("Type"), "Application");
    for (const char* key : {"Name", "GenericName", "Comment"}) {
        for (const char* language : {"", "[de]", "[ja]"}) {
            const std::string name = std::string(key) + language;
            EXPECT_FALSE(keys.count(name) == 0 || keys.at(name).empty()) << name;
        }
    }
    // The metainfo names this launcher.
    EXPECT_NE(ReadFile(kDesktopDir + "/pictone.metainfo.xml")
                  .find("<launchable type=\"desktop-id\">pictone.desktop</launchable>"),
              std::string::npos);
}

std::uint32_t Le32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

void PutLe32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 255);
    }
}

// The image of an icon file with a single palette image, as a BMP file: the icon's bitmap with
// its height halved (an icon bitmap counts its mask's rows too) behind a file header.
std::string IconAsBmp(const std::string& icon) {
    const std::uint32_t size = Le32(icon, 6 + 8);
    const std::uint32_t offset = Le32(icon, 6 + 12);
    std::string dib = icon.substr(offset, size);
    const std::uint32_t height = Le32(dib, 8) / 2;
    PutLe32(dib, 8, height);
    const std::uint32_t bits = static_cast<unsigned char>(dib[14]);
    const std::uint32_t colours = Le32(dib, 32) != 0 ? Le32(dib, 32) : 1u << bits;
    std::string header = "BM" + std::string(12, '\0');
    PutLe32(header, 2, static_cast<std::uint32_t>(14 + dib.size()));
    PutLe32(header, 10, 14 + Le32(dib, 0) + 4 * colours);
    return header + dib;
}

TEST(Icons, everySizeIsTheIconScaledByNearestNeighbour) {
    TempDir dir;
    const std::string icon = ReadFile(PICTONE_ICON_SOURCE);
    ASSERT_GT(icon.size(), 6u + 16u);
    Bitmap source;
    ASSERT_TRUE(source.LoadFromFile(dir.Write("icon.bmp", IconAsBmp(icon))));
    ASSERT_EQ(source.Width(), 32);
    ASSERT_EQ(source.Height(), 32);

    std::istringstream sizes(PICTONE_ICON_SIZES);
    int checked = 0;
    for (std::string text; std::getline(sizes, text, ',');) {
        const int size = std::stoi(text);
        const std::string path =
            std::string(PICTONE_ICON_DIR) + "/" + text + "x" + text + "/apps/pictone.png";
        Bitmap scaled;
        ASSERT_TRUE(scaled.LoadFromFile(path)) << path;
        ASSERT_EQ(scaled.Width(), size) << path;
        ASSERT_EQ(scaled.Height(), size) << path;
        int differing = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                differing += scaled.Pixel(x, y) != source.Pixel(x * 32 / size, y * 32 / size);
            }
        }
        EXPECT_EQ(differing, 0) << path;
        ++checked;
    }
    EXPECT_EQ(checked, 5);
}

}  // namespace
}  // namespace pictone::test

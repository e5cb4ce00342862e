// The option parser on the command line of pictone, with the program's own option table.
#include "platform/getopt.h"

#include "app/commandline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

namespace pictone {
namespace {

// Renders every result as "letter" or "letter=argument", '?' for errors, and then "| " followed by
// the non-option arguments the parser leaves behind the options.
std::string Parse(std::vector<std::string> words) {
    words.insert(words.begin(), "pictone");
    OptionParser parser(words);
    std::string out;
    for (;;) {
        const int c = parser.Next(kShortOptions, kLongOptions);
        if (c == kEndOfOptions) {
            break;
        }
        out += static_cast<char>(c);
        if (!parser.Argument().empty()) {
            out += "=" + parser.Argument();
        }
        out += ' ';
    }
    out += "|";
    for (std::size_t i = parser.NextIndex(); i < words.size(); ++i) {
        out += " [" + words[i] + "]";
    }
    return out;
}

struct Case {
    std::vector<std::string> words;
    std::string expected;
};

TEST(OptionParser, followsTheCommandLineRules) {
    const std::vector<Case> cases = {
        {{}, "|"},
        {{"pic.bmp", "-p", "120"}, "p=120 | [pic.bmp]"},
        {{"-p", "120", "pic.bmp"}, "p=120 | [pic.bmp]"},
        {{"-p120"}, "p=120 |"},
        {{"-tV"}, "t V |"},
        {{"a.bmp", "b.bmp"}, "| [a.bmp] [b.bmp]"},
        {{"a.bmp", "-V", "b.bmp"}, "V | [a.bmp] [b.bmp]"},
        {{"--", "-x.bmp"}, "| [-x.bmp]"},
        {{"-V", "--", "-x.bmp", "--", "-h"}, "V | [-x.bmp] [--] [-h]"},
        {{"-"}, "| [-]"},
        {{""}, "| []"},
        {{"-p"}, "? |"},
        {{"-pp"}, "p=p |"},
        {{"-o", "-x.mus"}, "o=-x.mus |"},
        {{"-o", "--"}, "o=-- |"},
        {{"-x", "1", "-x", "2"}, "x=1 x=2 |"},
        // A single dash never starts a long option: the letters are h, e (unknown) and l, which
        // takes the rest of the group, "p", as its argument.
        {{"-help"}, "h ? l=p |"},
        {{"-q"}, "? |"},
        {{"-:"}, "? |"},
        {{"-h", "-q"}, "h ? |"},
        {{"--help"}, "h |"},
        {{"--help=1"}, "? |"},
        {{"--wizard"}, "? |"},
        {{"--ver"}, "? |"},
        {{"--color"}, "? |"},
        {{"--nothing"}, "? |"},
        {{"--no-wizard"}, "w |"},
        {{"--with"}, "W |"},
        {{"--use-transparent-color"}, "T |"},
        {{"--no-use"}, "t |"},
        {{"--offset", "3"}, "O=3 |"},
        {{"--length=16"}, "l=16 |"},
        {{"--tempo="}, "p |"},
        {{"--tempo"}, "? |"},
        {{"--tempo", "-5"}, "p=-5 |"},
        {{"--output-file=a=b.mus"}, "o=a=b.mus |"},
        {{"--stdout", "x.bmp", "--wizard", "y.bmp"}, "s ? | [x.bmp] [y.bmp]"},
        {{"--=x"}, "? |"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& w : c.words) {
            joined += "'" + w + "' ";
        }
        EXPECT_EQ(Parse(c.words), c.expected) << "arguments: " << joined;
    }
}

TEST(OptionParser, keepsLongArgumentsWhole) {
    const std::string longPath(600, 'a');
    EXPECT_EQ(Parse({"-o", longPath}), "o=" + longPath + " |");
    EXPECT_EQ(Parse({"--output-file=" + longPath}), "o=" + longPath + " |");
}

TEST(OptionParser, endMarkerRepeatsOnceFinished) {
    std::vector<std::string> words = {"pictone", "-h"};
    OptionParser parser(words);
    EXPECT_EQ(parser.Next(kShortOptions, kLongOptions), 'h');
    EXPECT_EQ(parser.Next(kShortOptions, kLongOptions), kEndOfOptions);
    EXPECT_EQ(parser.Next(kShortOptions, kLongOptions), kEndOfOptions);
    EXPECT_EQ(parser.NextIndex(), 2u);
}

// The fourteen long options as they were before the music options came: every abbreviation that
// worked with them must select the same option now.
constexpr std::array<LongOption, 14> kScoreOnlyOptions = {{
    {"transparent-color", true, 'c'},
    {"help", false, 'h'},
    {"note-length", true, 'l'},
    {"output-file", true, 'o'},
    {"top-offset", true, 'O'},
    {"tempo", true, 'p'},
    {"stdout", false, 's'},
    {"no-use-transparent-color", false, 't'},
    {"use-transparent-color", false, 'T'},
    {"version", false, 'v'},
    {"verbose", false, 'V'},
    {"no-wizard", false, 'w'},
    {"with-wizard", false, 'W'},
    {"note-type", true, 'x'},
}};

// What "--piece=x" selects with a table: the option's letter, or '?'.
int Selects(const std::string& piece, std::span<const LongOption> table) {
    std::vector<std::string> words = {"pictone", "--" + piece + "=x"};
    OptionParser parser(words);
    const int c = parser.Next("c:hl:o:O:p:stTvVwWx:Hi:k:b:", table);
    // An option without argument rejects "=x": ask again without it.
    if (c != kOptionError) {
        return c;
    }
    std::vector<std::string> bare = {"pictone", "--" + piece, "x"};
    OptionParser again(bare);
    return again.Next("c:hl:o:O:p:stTvVwWx:Hi:k:b:", table);
}

// The long options before the sound bank option came.
constexpr std::array<LongOption, 17> kBeforeSoundBankOptions = {{
    {"transparent-color", true, 'c'},
    {"help", false, 'h'},
    {"note-length", true, 'l'},
    {"output-file", true, 'o'},
    {"top-offset", true, 'O'},
    {"tempo", true, 'p'},
    {"stdout", false, 's'},
    {"no-use-transparent-color", false, 't'},
    {"use-transparent-color", false, 'T'},
    {"version", false, 'v'},
    {"verbose", false, 'V'},
    {"no-wizard", false, 'w'},
    {"with-wizard", false, 'W'},
    {"note-type", true, 'x'},
    {"hold", false, 'H'},
    {"voices", true, 'i'},
    {"scale", true, 'k'},
}};

// Every piece of every name in `before` selects with today's options what it selected with
// `before`.
void ExpectEveryPieceSelectsAsBefore(std::span<const LongOption> before) {
    int pieces = 0;
    for (const LongOption& option : before) {
        const std::string name(option.name);
        for (std::size_t from = 0; from < name.size(); ++from) {
            for (std::size_t length = 1; from + length <= name.size(); ++length) {
                const std::string piece = name.substr(from, length);
                EXPECT_EQ(Selects(piece, kLongOptions), Selects(piece, before)) << "--" << piece;
                ++pieces;
            }
        }
    }
    EXPECT_GT(pieces, 1000);
}

TEST(GetOpt, everyPieceOfEveryLongNameBeforeTheSoundBank_selectsWhatItSelectedBefore) {
    ASSERT_EQ(std::string_view(kShortOptions).substr(0, 25), "c:hl:o:O:p:stTvVwWx:Hi:k:");
    ExpectEveryPieceSelectsAsBefore(kBeforeSoundBankOptions);
    EXPECT_EQ(Selects("sf2-sounds", kLongOptions), 'b');
    EXPECT_EQ(Selects("sf2", kLongOptions), 'b');
    EXPECT_EQ(Selects("sounds", kLongOptions), 'b');
    // Names the option could not have taken: "b" selects --verbose, "on" --version.
    for (const std::string_view taken : {"sound-bank", "soundfont"}) {
        std::array<LongOption, 18> with{};
        std::copy(kBeforeSoundBankOptions.begin(), kBeforeSoundBankOptions.end(), with.begin());
        with[17] = {taken, true, 'b'};
        const std::string piece = taken == "soundfont" ? "on" : "b";
        EXPECT_NE(Selects(piece, with), Selects(piece, kBeforeSoundBankOptions)) << taken;
        EXPECT_EQ(Selects(piece, kLongOptions), Selects(piece, kBeforeSoundBankOptions));
    }
}

// The long options before the option that places the rows around middle C came.
constexpr std::array<LongOption, 18> kBeforeNearC4Options = {{
    {"transparent-color", true, 'c'},
    {"help", false, 'h'},
    {"note-length", true, 'l'},
    {"output-file", true, 'o'},
    {"top-offset", true, 'O'},
    {"tempo", true, 'p'},
    {"stdout", false, 's'},
    {"no-use-transparent-color", false, 't'},
    {"use-transparent-color", false, 'T'},
    {"version", false, 'v'},
    {"verbose", false, 'V'},
    {"no-wizard", false, 'w'},
    {"with-wizard", false, 'W'},
    {"note-type", true, 'x'},
    {"hold", false, 'H'},
    {"voices", true, 'i'},
    {"scale", true, 'k'},
    {"sf2-sounds", true, 'b'},
}};

TEST(GetOpt, everyPieceOfEveryLongNameBeforeNearC4_selectsWhatItSelectedBefore) {
    ASSERT_EQ(std::string_view(kShortOptions).substr(0, 27), "c:hl:o:O:p:stTvVwWx:Hi:k:b:");
    ExpectEveryPieceSelectsAsBefore(kBeforeNearC4Options);
    for (const std::string piece : {"near-c4", "near", "c4", "ar-c"}) {
        EXPECT_EQ(Selects(piece, kLongOptions), 'M') << piece;
    }
    // Names the option could not have taken: "m" selects --tempo, "ce" --voices.
    for (const std::string_view taken : {"middle-c", "centre"}) {
        std::array<LongOption, 19> with{};
        std::copy(kBeforeNearC4Options.begin(), kBeforeNearC4Options.end(), with.begin());
        with[18] = {taken, false, 'M'};
        const std::string piece = taken == "centre" ? "ce" : "m";
        EXPECT_NE(Selects(piece, with), Selects(piece, kBeforeNearC4Options)) << taken;
        EXPECT_EQ(Selects(piece, kLongOptions), Selects(piece, kBeforeNearC4Options));
    }
}

// The long options before the option that plays instead of writing a file came.
constexpr std::array<LongOption, 19> kBeforeLiveOptions = {{
    {"transparent-color", true, 'c'},
    {"help", false, 'h'},
    {"note-length", true, 'l'},
    {"output-file", true, 'o'},
    {"top-offset", true, 'O'},
    {"tempo", true, 'p'},
    {"stdout", false, 's'},
    {"no-use-transparent-color", false, 't'},
    {"use-transparent-color", false, 'T'},
    {"version", false, 'v'},
    {"verbose", false, 'V'},
    {"no-wizard", false, 'w'},
    {"with-wizard", false, 'W'},
    {"note-type", true, 'x'},
    {"hold", false, 'H'},
    {"voices", true, 'i'},
    {"scale", true, 'k'},
    {"sf2-sounds", true, 'b'},
    {"near-c4", false, 'M'},
}};

TEST(GetOpt, everyPieceOfEveryLongNameBeforeLive_selectsWhatItSelectedBefore) {
    ASSERT_EQ(std::string_view(kShortOptions).substr(0, 28), "c:hl:o:O:p:stTvVwWx:Hi:k:b:M");
    ExpectEveryPieceSelectsAsBefore(kBeforeLiveOptions);
    for (const std::string piece : {"live", "liv", "ive", "iv"}) {
        EXPECT_EQ(Selects(piece, kLongOptions), 'P') << piece;
    }
    // Names the option could not have taken: "y" selects --note-type, "po" --top-offset.
    for (const std::string_view taken : {"play", "midi-port"}) {
        std::array<LongOption, 20> with{};
        std::copy(kBeforeLiveOptions.begin(), kBeforeLiveOptions.end(), with.begin());
        with[19] = {taken, true, 'P'};
        const std::string piece = taken == "play" ? "y" : "po";
        EXPECT_NE(Selects(piece, with), Selects(piece, kBeforeLiveOptions)) << taken;
        EXPECT_EQ(Selects(piece, kLongOptions), Selects(piece, kBeforeLiveOptions));
    }
}

TEST(GetOpt, everyPieceOfEveryOldLongName_selectsWhatItSelectedBefore) {
    ASSERT_EQ(std::string_view(kShortOptions).substr(0, 20), "c:hl:o:O:p:stTvVwWx:");
    ExpectEveryPieceSelectsAsBefore(kScoreOnlyOptions);
    // The new names, and pieces of them that no old name contains, select the new options.
    EXPECT_EQ(Selects("hold", kLongOptions), 'H');
    EXPECT_EQ(Selects("voices", kLongOptions), 'i');
    EXPECT_EQ(Selects("voi", kLongOptions), 'i');
    EXPECT_EQ(Selects("scale", kLongOptions), 'k');
    EXPECT_EQ(Selects("sca", kLongOptions), 'k');
    // A name the music options could not have taken: "instruments" holds "m", which selects
    // tempo today, so "--m" would become ambiguous.
    std::array<LongOption, 15> withInstruments{};
    std::copy(kScoreOnlyOptions.begin(), kScoreOnlyOptions.end(), withInstruments.begin());
    withInstruments[14] = {"instruments", true, 'i'};
    EXPECT_EQ(Selects("m", kScoreOnlyOptions), 'p');
    EXPECT_EQ(Selects("m", withInstruments), kOptionError);
    EXPECT_EQ(Selects("m", kLongOptions), 'p');
}

// The long options before the options of a range of columns came.
constexpr std::array<LongOption, 18> kBeforeRangeOptions = {{
    {"transparent-color", true, 'c'},
    {"help", false, 'h'},
    {"note-length", true, 'l'},
    {"output-file", true, 'o'},
    {"top-offset", true, 'O'},
    {"tempo", true, 'p'},
    {"stdout", false, 's'},
    {"no-use-transparent-color", false, 't'},
    {"use-transparent-color", false, 'T'},
    {"version", false, 'v'},
    {"verbose", false, 'V'},
    {"no-wizard", false, 'w'},
    {"with-wizard", false, 'W'},
    {"note-type", true, 'x'},
    {"hold", false, 'H'},
    {"voices", true, 'i'},
    {"scale", true, 'k'},
    {"sf2-sounds", true, 'b'},
}};

TEST(GetOpt, everyPieceOfEveryLongNameBeforeTheRange_selectsWhatItSelectedBefore) {
    ASSERT_EQ(std::string_view(kShortOptions).substr(0, 27), "c:hl:o:O:p:stTvVwWx:Hi:k:b:");
    ExpectEveryPieceSelectsAsBefore(kBeforeRangeOptions);
    for (const auto& [piece, letter] :
         {std::pair{"cols", 'C'}, {"ols", 'C'}, {"reprise", 'r'}, {"rep", 'r'}, {"pri", 'r'}}) {
        EXPECT_EQ(Selects(piece, kLongOptions), letter) << piece;
    }
    // Names the options could not have taken: "columns" holds "m" (tempo), "repeat" holds "pe"
    // (note-type), "times" holds "es" (voices).
    for (const auto& [taken, piece] :
         {std::pair{"columns", "m"}, {"repeat", "pe"}, {"times", "es"}}) {
        std::array<LongOption, 19> with{};
        std::copy(kBeforeRangeOptions.begin(), kBeforeRangeOptions.end(), with.begin());
        with[18] = {taken, true, 'C'};
        EXPECT_NE(Selects(piece, with), Selects(piece, kBeforeRangeOptions)) << taken;
        EXPECT_EQ(Selects(piece, kLongOptions), Selects(piece, kBeforeRangeOptions)) << taken;
    }
}

}  // namespace
}  // namespace pictone

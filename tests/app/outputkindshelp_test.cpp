/*
 * Checks the help text on output kinds against the table of formats, then its column layout. The
 * text is split at its CR LF line ends and a kind's line is found by its label. The first test
 * uses the default texts; the second replaces three of them to force wide, overlong and wrapped
 * entries.
 */
#include "app/outputkindshelp.h"

#include <gtest/gtest.h>

#include "formats/outputformats.h"

namespace pictone {
namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = text.find("\r\n", at);
        // For the last piece end is npos, and substr cuts the huge count down to what is left. A
        // text ending in CR LF would give an empty last line.
        lines.push_back(text.substr(at, end - at));
        if (end == std::string::npos) {
            return lines;
        }
        at = end + 2;
    }
}

// The line that starts with "  " + label.
std::string LineOf(const std::vector<std::string>& lines, const std::string& label) {
    for (const std::string& line : lines) {
        if (line.rfind("  " + label + " ", 0) == 0) {
            return line;
        }
    }
    return {};
}

TEST(OutputKindsHelp, namesEveryEndingOfTheTable_onItsKindsLine) {
    const ResStrs texts;
    const std::string help = OutputKindsHelp(texts);
    const std::vector<std::string> lines = Lines(help);
    EXPECT_EQ(lines.front(), texts[Res::resihelpoutputkinds]);
    for (const OutputFormat& format : OutputFormats()) {
        for (const std::string_view extension : format.extensions) {
            const std::string word = " " + std::string(extension);
            if (format.kind == OutputKind::Unwritable) {
                EXPECT_EQ(help.find(std::string(extension) + " "), std::string::npos) << extension;
                continue;
            }
            const Res label = format.kind == OutputKind::Midi    ? Res::resmidikindname
                              : format.kind == OutputKind::Audio ? Res::resihelpkindaudio
                                                                 : Res::resihelpkindsheetmusic;
            const std::string line = LineOf(lines, texts[label]);
            ASSERT_FALSE(line.empty()) << extension;
            // A blank or the line's end must follow, so .midi does not pass for .mid, nor .aiff
            // for .aif.
            EXPECT_TRUE(line.find(word + " ") != std::string::npos || line.ends_with(word))
                << extension << " in " << line;
        }
    }
    EXPECT_EQ(lines.back(), "  Muse data file (score)    any other name, such as .mus");
    EXPECT_EQ(lines.size(), 5u);
}

// Texts start in one column, wide characters counting two; a long text wraps within 80 columns;
// a label too long for its column keeps two blanks before the text.
TEST(OutputKindsHelp, alignsWideLabelsAndWrapsLongTexts) {
    ResStrs texts;
    texts.Set(Res::resmidikindname, "ＭＩＤＩファイル");  // 8 wide characters, 16 columns
    texts.Set(Res::resihelpkindaudio, "a label of more than twenty-six columns");
    std::string many;
    // The words take 10 * 5 + 20 * 6 = 170 columns and the blanks 29; at 52 columns a line, these
    // 199 need at least four lines.
    for (int i = 0; i < 30; ++i) {
        many += (i > 0 ? " " : "") + std::string("word") + std::to_string(i);
    }
    texts.Set(Res::resihelpothernames, many);
    const std::vector<std::string> lines = Lines(OutputKindsHelp(texts));

    const std::string midi = LineOf(lines, "ＭＩＤＩファイル");
    // "  " + 16 columns + 10 blanks reach column 28.
    EXPECT_EQ(midi, "  ＭＩＤＩファイル          .mid .midi");
    // The text starts after 2 + 39 + 2 = 43 columns and is 37 long, so the line is exactly 80 wide
    // and need not wrap.
    EXPECT_EQ(LineOf(lines, "a label of more than twenty-six columns"),
              "  a label of more than twenty-six columns  .wav .flac .ogg .opus .mp3 .aiff .aif");

    const auto score =
        std::find(lines.begin(), lines.end(), LineOf(lines, "Muse data file (score)"));
    ASSERT_NE(score, lines.end());
    EXPECT_EQ(score->substr(0, 34), "  Muse data file (score)    word0 ");
    std::string words;
    for (auto line = score; line != lines.end(); ++line) {
        // Bytes equal columns here, as these lines hold ASCII only.
        EXPECT_LE(line->size(), 80u) << *line;
        if (line != score) {
            EXPECT_EQ(line->substr(0, 28), std::string(28, ' '));
            EXPECT_NE((*line)[28], ' ');
        }
        // Rejoined with single blanks, the pieces must give the whole text again: wrapping loses
        // and repeats no word.
        words += (line == score ? "" : " ") + line->substr(28);
    }
    EXPECT_GT(lines.end() - score, 2);
    EXPECT_EQ(words, many);
}

}  // namespace
}  // namespace pictone

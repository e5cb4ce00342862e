/*
 * Checks how score text is cut into lines and how it reaches a file. The wrapping tests pass
 * strings of known length to AddWrappedLine and WrapColourLine and compare the lengths of the
 * pieces. The saving tests take two routes: SaveScore writes the lines already held in
 * state.ScoreLines, while WriteScore makes the score from the loaded picture and leaves that list
 * empty. Both are also given targets that fail, where the result must be false, with one error
 * message recorded and no stray file in the test's directory.
 */
#include "engine/scoreoutput.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <filesystem>

#include "engine/bitmaploader.h"
#include "engine/scorebuilder.h"
#include "engine_fixture.h"

namespace pictone {
namespace {

std::vector<std::size_t> PieceLengths(const TextList& list) {
    std::vector<std::size_t> lengths;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        lengths.push_back(list[i].size());
    }
    return lengths;
}

TEST(AddWrappedLine, splitsIntoPiecesOfEightyWithFourSpaceContinuations) {
    // The first piece holds 80 characters, each later one 76 after its indent. So 156 = 80 + 76
    // just fills two pieces, 157 leaves one character that makes a piece of 5 with its indent, and
    // 240 leaves 240 - 80 - 76 - 76 = 8, a piece of 12. An empty line still gives one empty piece.
    const std::vector<std::pair<std::size_t, std::vector<std::size_t>>> cases = {
        {0, {0}},        {79, {79}},         {80, {80}},          {81, {80, 5}},
        {156, {80, 80}}, {157, {80, 80, 5}}, {170, {80, 80, 18}}, {240, {80, 80, 80, 12}},
    };
    for (const auto& [length, pieces] : cases) {
        std::string line;
        for (std::size_t i = 0; i < length; ++i) {
            // The characters run from '!' to 'z', so none is a space that could pass for an
            // indent. They repeat after 90, not after 76 or 80, so a lost or swapped piece shows
            // in the joined text.
            line += static_cast<char>('!' + i % 90);
        }
        TextList list;
        AddWrappedLine(line, list);
        EXPECT_EQ(PieceLengths(list), pieces) << "length " << length;
        // The pieces put together again, without their indents, give the line back.
        std::string joined;
        for (std::size_t i = 0; i < list.Count(); ++i) {
            if (i > 0) {
                ASSERT_EQ(list[i].substr(0, 4), "    ");
                joined += list[i].substr(4);
            } else {
                joined += list[i];
            }
        }
        EXPECT_EQ(joined, line);
    }
}

TEST(AddWrappedLine, splitsInsideATokenAtTheFixedPosition) {
    // The prefix is 4 + 72 = 76 characters long, so the chord starts at position 76 and the cut at
    // 80 falls after its fourth character.
    const std::string line = "#A0 " + std::string(72, 'c') + "[o8bo9c]";
    TextList list;
    AddWrappedLine(line, list);
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list[0].substr(76), "[o8b");
    EXPECT_EQ(list[1], "    o9c]");
}

// The colour line of n note colours as score generation builds it.
std::string ColourLine(int n) {
    // The opening takes 6 characters, each item 9, each space between items 1 and the closing
    // quote 1: 10 * n + 6 in total for n of 1 or more, and 7 for none.
    std::string line = "*COLR\"";
    for (int i = 0; i < n; ++i) {
        line += (i > 0 ? " " : "") + std::string(1, "ABCDEFGHIJKLMNOZ"[i]) + "(123456)";
    }
    return line + "\"";
}

TEST(WrapColourLine, breaksBeforeAnItemAndJoinsALoneClosingQuote) {
    for (int n = 0; n <= 16; ++n) {
        std::vector<std::size_t> expected;
        if (n == 0) {
            expected = {7};
        } else if (n <= 6) {
            expected = {static_cast<std::size_t>(10 * n + 6)};
        } else if (n == 7) {
            // Seven items end at 6 + 7 * 9 + 6 = 75. The closing quote alone is not moved to a new
            // line but stays as character 76.
            expected = {76};
        } else if (n <= 13) {
            // The break drops the space before the eighth item and the next line starts with six
            // spaces. For n = 8 that line is 6 + 9 + 1 = 16 long, which is 10 * 8 - 64.
            expected = {75, static_cast<std::size_t>(10 * n - 64)};
        } else if (n == 14) {
            // The second line is now full with seven items as well, and again takes the quote as
            // its 76th character.
            expected = {75, 76};
        } else {
            // Two full lines hold 14 items and the third the rest: for n = 16 it is 6 + 9 + 1 + 9
            // + 1 = 26 long.
            expected = {75, 75, static_cast<std::size_t>(10 * n - 134)};
        }
        TextList list;
        WrapColourLine(ColourLine(n), list);
        EXPECT_EQ(PieceLengths(list), expected) << n << " colours";
        EXPECT_EQ(list[list.Count() - 1].back(), '"') << n << " colours";
    }

    TextList eight;
    WrapColourLine(ColourLine(8), eight);
    // The indent is as wide as the opening of the line, so the items stand under each other.
    EXPECT_EQ(eight[1], "      H(123456)\"");
    TextList sixteen;
    WrapColourLine(ColourLine(16), sixteen);
    EXPECT_EQ(sixteen[2], "      O(123456) Z(123456)\"");
}

class SaveScoreTest : public test::EngineTest {
  protected:
    SaveScoreTest() {
        // The base fixture has already run InitConverterState, so ScoreLines exists here. The
        // second, empty line shows that a blank line also gets its CR LF.
        state.ScoreLines->Append("*MARK\"\"");
        state.ScoreLines->Append("");
    }
};

TEST_F(SaveScoreTest, replacesAnExistingFileWarningOnlyWhenVerbose) {
    state.OutputPath = dir.Write("out.mus", "old content that is longer");
    ASSERT_TRUE(SaveScore(engine));
    EXPECT_EQ(test::ReadFile(state.OutputPath), "*MARK\"\"\r\n\r\n");
    EXPECT_TRUE(output.shown.empty());

    // The file exists from the save above, so only the setting differs between the two calls.
    settings.Verbose = true;
    ASSERT_TRUE(SaveScore(engine));
    EXPECT_EQ(output.Texts(), std::vector<std::string>{"Warning: File \"" + state.OutputPath +
                                                       "\" is exists. Overwrite it."});
}

TEST_F(SaveScoreTest, newFileGivesNoWarningAndAnEmptyScoreAnEmptyFile) {
    settings.Verbose = true;
    state.OutputPath = dir.File("new.mus");
    state.ScoreLines->Clear();
    ASSERT_TRUE(SaveScore(engine));
    EXPECT_TRUE(std::filesystem::exists(state.OutputPath));
    EXPECT_EQ(test::ReadFile(state.OutputPath), "");
    EXPECT_TRUE(output.shown.empty());
}

TEST_F(SaveScoreTest, failedSavesAreReportedAndLeaveNothingBehind) {
    // A parent directory that does not exist, a path that is itself a directory, and a device that
    // opens but refuses every write for lack of space.
    const std::vector<std::string> targets = {dir.File("missing/out.mus"), dir.path().string(),
                                              "/dev/full"};
    for (const std::string& target : targets) {
        output.shown.clear();
        state.OutputPath = target;
        EXPECT_FALSE(SaveScore(engine)) << target;
        ASSERT_EQ(output.shown.size(), 1u) << target;
        EXPECT_EQ(output.shown[0].first, MessageKind::Error);
        EXPECT_EQ(output.shown[0].second.rfind("Error: ", 0), 0u);
        EXPECT_NE(output.shown[0].second.find(target), std::string::npos);
    }
    EXPECT_EQ(output.shown.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
    // Only the directory's own entries remain: no temporary file was left in it.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    // The device must still be a character device: it was neither removed nor replaced by a
    // regular file.
    struct stat info {};
    ASSERT_EQ(::stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

class WriteScoreTest : public test::EngineTest {
  protected:
    // A loaded 16-colour picture whose score is a few megabytes.
    void LargePicture() {
        const int width = 30000;
        const int height = 75;
        std::vector<Colour> pixels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The colour changes every 5 columns and shifts by 7 every 3 rows: pixel (5, 3)
                // gets (1 + 7) % 16 = 8. The largest factor, 15, keeps each channel below 256, so
                // the 16 colours stay distinct.
                pixels.push_back(static_cast<Colour>(((x / 5 + y / 3 * 7) % 16) * 0x0F0E0D));
            }
        }
        state.Picture->Assign(width, height, pixels);
        state.MaxTopOffset = 0;
        ASSERT_TRUE(CountColours(engine));
    }
    // The score BuildScore makes, as the bytes SaveScore writes.
    std::string BuiltScore() {
        BuildScore(state);
        std::string bytes = state.ScoreLines->Contents();
        // With the list emptied here, the later check that it is empty tells whether WriteScore
        // put lines into it.
        state.ScoreLines->Clear();
        return bytes;
    }
};

TEST_F(WriteScoreTest, writesTheBuiltScoreAndWarnsBeforeReplacing) {
    LargePicture();
    const std::string expected = BuiltScore();
    settings.Verbose = true;
    state.OutputPath = dir.Write("out.mus", "old");
    ASSERT_TRUE(WriteScore(engine));
    EXPECT_EQ(test::ReadFile(state.OutputPath), expected);
    EXPECT_EQ(output.Texts(), std::vector<std::string>{"Warning: File \"" + state.OutputPath +
                                                       "\" is exists. Overwrite it."});
    EXPECT_TRUE(state.ScoreLines->Empty());
}

TEST_F(WriteScoreTest, failedWritesAreReportedAndDamageNothing) {
    LargePicture();
    for (const std::string& target : {dir.File("missing/out.mus"), dir.path().string()}) {
        output.shown.clear();
        state.OutputPath = target;
        EXPECT_FALSE(WriteScore(engine)) << target;
        ASSERT_EQ(output.shown.size(), 1u) << target;
        EXPECT_EQ(output.shown[0].second.rfind("Error: Unable to create file \"" + target, 0), 0u)
            << output.shown[0].second;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    // A write that fails part-way, here at the file size limit: the old file stays as it was and
    // the temporary file beside it is removed.
    output.shown.clear();
    state.OutputPath = dir.Write("out.mus", "the old score");
    struct sigaction ignore {};
    struct sigaction previousAction {};
    // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, it lets the
    // write fail with an error that WriteScore can report.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previousAction), 0);
    rlimit previousLimit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
    rlimit small = previousLimit;
    // 256 KiB is far less than the score, so the write starts well and fails later. Only the soft
    // limit is lowered, which lets the process raise it again afterwards.
    small.rlim_cur = 256 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after the limit and the signal action are restored. An
    // ASSERT that failed before that would return early and leave both changed for the tests that
    // follow.
    const bool written = WriteScore(engine);
    ::setrlimit(RLIMIT_FSIZE, &previousLimit);
    ::sigaction(SIGXFSZ, &previousAction, nullptr);
    EXPECT_FALSE(written);
    ASSERT_EQ(output.shown.size(), 1u);
    EXPECT_EQ(output.shown[0].second.rfind("Error: Unable to write file \"" + state.OutputPath, 0),
              0u)
        << output.shown[0].second;
    EXPECT_EQ(test::ReadFile(state.OutputPath), "the old score");
    // One entry means that only out.mus is left and the temporary file is gone.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

TEST_F(WriteScoreTest, devicesAreWrittenDirectly) {
    LargePicture();
    state.OutputPath = "/dev/full";
    EXPECT_FALSE(WriteScore(engine));
    ASSERT_EQ(output.shown.size(), 1u);
    EXPECT_NE(output.shown[0].second.find("/dev/full"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));

    output.shown.clear();
    // This device accepts every write, so the save succeeds. Verbose is off, so no message about
    // the existing file is expected either.
    state.OutputPath = "/dev/null";
    EXPECT_TRUE(WriteScore(engine));
    EXPECT_TRUE(output.shown.empty());
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

}  // namespace
}  // namespace pictone

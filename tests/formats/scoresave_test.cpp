// The Muse data file through the one place that opens, commits and reports every output: the
// wizard's built lines (SaveOutput) and the batch conversion's streamed score (WriteOutput) with
// their warning, their errors and the safe replacement.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "engine/bitmaploader.h"
#include "engine/scorebuilder.h"
#include "engine_fixture.h"
#include "formats/outputfile.h"

namespace pictone {
namespace {

// Runs the two ways a score reaches its file and looks at the result from outside. SaveOutput
// writes the lines waiting in state.ScoreLines, while WriteOutput takes the loaded picture and
// must give the same bytes as BuildScore. The tests set state.OutputPath, make the call, then
// check the returned flag, what is on disk and the messages gathered in output.shown. That list
// keeps growing from call to call, so a test clears it before it counts again.
class SaveOutputScoreTest : public test::EngineTest {
  protected:
    SaveOutputScoreTest() {
        state.ScoreLines->Append("*MARK\"\"");
        state.ScoreLines->Append("");
    }
};

TEST_F(SaveOutputScoreTest, replacesAnExistingFileWarningOnlyWhenVerbose) {
    // The old 26 bytes outlast the new 11, so a save that wrote over the file without shortening
    // it would leave a tail.
    state.OutputPath = dir.Write("out.mus", "old content that is longer");
    ASSERT_TRUE(SaveOutput(engine));
    // Each line, the empty one too, ends in CR LF.
    EXPECT_EQ(test::ReadFile(state.OutputPath), "*MARK\"\"\r\n\r\n");
    EXPECT_TRUE(output.shown.empty());

    settings.Verbose = true;
    ASSERT_TRUE(SaveOutput(engine));
    EXPECT_EQ(output.Texts(), std::vector<std::string>{"Warning: File \"" + state.OutputPath +
                                                       "\" is exists. Overwrite it."});
}

TEST_F(SaveOutputScoreTest, newFileGivesNoWarningAndAnEmptyScoreAnEmptyFile) {
    settings.Verbose = true;
    state.OutputPath = dir.File("new.mus");
    state.ScoreLines->Clear();
    ASSERT_TRUE(SaveOutput(engine));
    EXPECT_TRUE(std::filesystem::exists(state.OutputPath));
    EXPECT_EQ(test::ReadFile(state.OutputPath), "");
    EXPECT_TRUE(output.shown.empty());
}

TEST_F(SaveOutputScoreTest, failedSavesAreReportedAndLeaveNothingBehind) {
    // A folder that is not there, a directory in place of a file, and a device that opens but
    // refuses every write as if the disk were full.
    const std::vector<std::string> targets = {dir.File("missing/out.mus"), dir.path().string(),
                                              "/dev/full"};
    for (const std::string& target : targets) {
        output.shown.clear();
        state.OutputPath = target;
        EXPECT_FALSE(SaveOutput(engine)) << target;
        ASSERT_EQ(output.shown.size(), 1u) << target;
        EXPECT_EQ(output.shown[0].first, MessageKind::Error);
        // rfind with position 0 can match only at the start, so this is a test for the prefix.
        EXPECT_EQ(output.shown[0].second.rfind("Error: ", 0), 0u);
        EXPECT_NE(output.shown[0].second.find(target), std::string::npos);
    }
    EXPECT_EQ(output.shown.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
    // Only the directory's own entries remain: no temporary file was left in it.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    // A save that renamed a finished file over the target would turn the device into a regular
    // file.
    struct stat info {};
    ASSERT_EQ(::stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

class WriteOutputScoreTest : public test::EngineTest {
  protected:
    // A loaded 16-colour picture whose score is a few megabytes.
    void LargePicture() {
        const int width = 30000;
        const int height = 75;
        std::vector<Colour> pixels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Blocks 5 columns wide and 3 rows high take one of 16 colours: x 12, y 4 gives 2
                // + 1 * 7 = 9, colour 0x877E75. The largest factor, 15, still keeps each byte
                // below 256.
                pixels.push_back(static_cast<Colour>(((x / 5 + y / 3 * 7) % 16) * 0x0F0E0D));
            }
        }
        state.Picture->Assign(width, height, pixels);
        state.MaxTopOffset = 0;
        // A failed ASSERT here leaves only this helper; the calling test runs on.
        ASSERT_TRUE(CountColours(engine));
    }
    // The score BuildScore makes, as the bytes the wizard's Finish saves.
    std::string BuiltScore() {
        BuildScore(state);
        std::string bytes = state.ScoreLines->Contents();
        // Emptied so that WriteOutput starts without lines and the test can see that it leaves
        // none.
        state.ScoreLines->Clear();
        return bytes;
    }
};

TEST_F(WriteOutputScoreTest, writesTheBuiltScoreAndWarnsBeforeReplacing) {
    LargePicture();
    const std::string expected = BuiltScore();
    settings.Verbose = true;
    state.OutputPath = dir.Write("out.mus", "old");
    ASSERT_TRUE(WriteOutput(engine));
    EXPECT_EQ(test::ReadFile(state.OutputPath), expected);
    EXPECT_EQ(output.Texts(), std::vector<std::string>{"Warning: File \"" + state.OutputPath +
                                                       "\" is exists. Overwrite it."});
    EXPECT_TRUE(state.ScoreLines->Empty());
}

TEST_F(WriteOutputScoreTest, failedWritesAreReportedAndDamageNothing) {
    LargePicture();
    for (const std::string& target : {dir.File("missing/out.mus"), dir.path().string()}) {
        output.shown.clear();
        state.OutputPath = target;
        EXPECT_FALSE(WriteOutput(engine)) << target;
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
    // The signal's default action ends the process; ignored, the write past the limit fails with
    // an error instead.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previousAction), 0);
    rlimit previousLimit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
    rlimit small = previousLimit;
    // Only the soft limit drops, to 262,144 bytes, so it can be raised again without privileges.
    // The score is larger, so writing starts and then fails.
    small.rlim_cur = 256 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Kept in a variable because the limit holds for the whole process: it and the signal action
    // are put back before a check can end the test.
    const bool written = WriteOutput(engine);
    ::setrlimit(RLIMIT_FSIZE, &previousLimit);
    ::sigaction(SIGXFSZ, &previousAction, nullptr);
    EXPECT_FALSE(written);
    ASSERT_EQ(output.shown.size(), 1u);
    EXPECT_EQ(output.shown[0].second.rfind("Error: Unable to write file \"" + state.OutputPath, 0),
              0u)
        << output.shown[0].second;
    EXPECT_EQ(test::ReadFile(state.OutputPath), "the old score");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

TEST_F(WriteOutputScoreTest, devicesAreWrittenDirectly) {
    LargePicture();
    state.OutputPath = "/dev/full";
    EXPECT_FALSE(WriteOutput(engine));
    ASSERT_EQ(output.shown.size(), 1u);
    EXPECT_NE(output.shown[0].second.find("/dev/full"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));

    output.shown.clear();
    // Takes and discards every byte, so the same score now succeeds, with no message.
    state.OutputPath = "/dev/null";
    EXPECT_TRUE(WriteOutput(engine));
    EXPECT_TRUE(output.shown.empty());
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

}  // namespace
}  // namespace pictone

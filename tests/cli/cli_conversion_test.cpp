// Batch conversions from picture to score file, and what happens when the score cannot be saved.
#include <sys/stat.h>

#include <filesystem>

#include "cli_fixture.h"

namespace pictone {
namespace {

// GoogleTest builds a new fixture object for each test, so pictures and scores written by one test
// are not reused by the next.
class Conversion : public test::CliTest {};

// Run makes the temporary directory the working directory, so the relative input name and the
// score name derived from it both resolve there.
TEST_F(Conversion, writesTheScoreBesideTheBitmap) {
    WriteExample();
    const auto result = Run({"-O", "4", "pic.bmp"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(test::ReadFile(dir.File("pic.mus")), test::kExampleScore);
}

TEST_F(Conversion, outputOptionWritesElsewhere) {
    WriteExample();
    std::filesystem::create_directory(dir.File("out"));
    const auto result = Run({"--top-offset=4", "-o", "out/score.txt", dir.File("pic.bmp")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(test::ReadFile(dir.File("out/score.txt")), test::kExampleScore);
    // The option must replace the default target, not add a second copy beside the picture.
    EXPECT_FALSE(std::filesystem::exists(dir.File("pic.mus")));
}

TEST_F(Conversion, keepsNonAsciiFileNamesAsTheyAre) {
    const std::string name = "\xE7\x94\xBB \xC3\xA9";  // UTF-8, with a blank
    WriteExample(name + ".bmp");
    // The empty entry adds no LC_ALL to the options, while the second sets a UTF-8 locale; both
    // must give the same file name.
    for (const std::string locale : {"", "C.UTF-8"}) {
        // Without this, the second pass could succeed on the score left by the first.
        std::filesystem::remove(dir.File(name + ".mus"));
        test::ProgramOptions options;
        options.workdir = dir.path().string();
        if (!locale.empty()) {
            options.env = {{"LC_ALL", locale}};
        }
        const auto result = test::RunProgram({"-O", "4", name + ".bmp"}, options);
        EXPECT_EQ(result.status, 0) << locale;
        EXPECT_EQ(result.err, "") << locale;
        EXPECT_EQ(test::ReadFile(dir.File(name + ".mus")), test::kExampleScore) << locale;
    }
}

TEST_F(Conversion, standardOutputIsWrittenDirectly) {
    WriteExample();
    const auto result = Run({"-O", "4", "-o", "/dev/stdout", "pic.bmp"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, test::kExampleScore);
    EXPECT_EQ(result.err, "");
}

TEST_F(Conversion, aLargeScoreStreamsTheSameBytesToStandardOutputAsToAFile) {
    // Wide enough for the score to be made in many blocks on two threads.
    const int width = 40000;
    const int height = 75;
    std::vector<Colour> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Blocks of 6 by 3 pixels take one of sixteen greys. At x = 13, y = 4 the index is 10
            // + 3 = 13, giving 0xC3C3C3; the largest, 15, gives 0xE1E1E1, so no byte carries into
            // the next.
            pixels.push_back(static_cast<Colour>(((x / 6 * 5 + y / 3 * 3) % 16) * 0x0F0F0F));
        }
    }
    dir.Write("wide.bmp", test::MakeBmp24(width, height, pixels));
    const auto toFile = Run({"-o", "wide.mus", "wide.bmp"});
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    const auto toStdout = Run({"-o", "/dev/stdout", "wide.bmp"});
    EXPECT_EQ(toStdout.status, 0);
    EXPECT_EQ(toStdout.err, "");
    const std::string score = test::ReadFile(dir.File("wide.mus"));
    // Keeps the test meaningful: the comparison has to cover more than 1 MiB.
    EXPECT_GT(score.size(), std::size_t{1} << 20);
    EXPECT_TRUE(toStdout.out == score);  // not EXPECT_EQ: a difference would print megabytes
}

TEST_F(Conversion, replacesAnExistingScore) {
    WriteExample();
    dir.Write("pic.mus", "an older score");
    const auto quiet = Run({"-O", "4", "pic.bmp"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(test::ReadFile(dir.File("pic.mus")), test::kExampleScore);

    // The score from the run above is still there, so this run has something to overwrite. The
    // warning goes to standard error, yet the status stays 0.
    const auto verbose = Run({"-V", "pic.bmp"});
    EXPECT_EQ(verbose.status, 0);
    EXPECT_EQ(verbose.err, "Warning: File \"pic.mus\" is exists. Overwrite it.\n");
}

TEST_F(Conversion, aFailedSaveIsAnErrorAndDamagesNothing) {
    WriteExample();
    std::filesystem::create_directory(dir.File("existing.mus"));
    // Three ways to fail: a parent directory that does not exist, a target that is itself a
    // directory, and a device whose writes report a full disk.
    const std::vector<std::string> targets = {"missing/x.mus", "existing.mus", "/dev/full"};
    for (const std::string& target : targets) {
        const auto result = Run({"-o", target, "pic.bmp"});
        EXPECT_EQ(result.status, 1) << target;
        // Finding the text at position 0 makes this a prefix test.
        EXPECT_EQ(result.err.rfind("Error: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find("\"" + target + "\""), std::string::npos) << result.err;
    }
    EXPECT_EQ(Run({"-o", "missing/x.mus", "pic.bmp"}).err,
              "Error: Unable to create file \"missing/x.mus\" (No such file or directory)\n");
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("existing.mus")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
    struct stat info {};
    ASSERT_EQ(::stat("/dev/full", &info), 0);
    // A save that put a new file in the target's place would have turned the device into a regular
    // file.
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    // Nothing but the picture and the directory is left behind.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++entries;
    }
    // These are pic.bmp and existing.mus; a leftover temporary file, even a hidden one, would
    // raise the count.
    EXPECT_EQ(entries, 2u);
}

}  // namespace
}  // namespace pictone

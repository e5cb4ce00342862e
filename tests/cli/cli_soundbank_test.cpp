// Audio through a SoundFont bank, as a user runs it: -b names a bank or "default", bad banks stop
// the run with nothing written, and notes the bank cannot sound are heard and warned about. The
// tests that play need timgm6mb-soundfont (.ci/setup installs it); without it they are skipped.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "../sound/test_bank.h"
#include "cli_fixture.h"

namespace pictone::test {
namespace {

const std::string kBank = "/usr/share/sounds/sf2/TimGM6mb.sf2";

#define REQUIRE_BANK()                                                                    \
    if (!std::filesystem::exists(kBank)) {                                                \
        GTEST_SKIP() << kBank << " is not installed (Debian package timgm6mb-soundfont)"; \
    }

class SoundBank : public CliTest {
  protected:
    // A one-pixel picture.
    std::string WritePixel(const std::string& name = "pixel.bmp") {
        return dir.Write(name, MakeBmp24(1, 1, {kRed}));
    }
    std::vector<std::int16_t> ReadSamples(const std::string& name) {
        SF_INFO info{};
        SNDFILE* file = sf_open(dir.File(name).c_str(), SFM_READ, &info);
        std::vector<std::int16_t> samples;
        if (file != nullptr) {
            samples.resize(static_cast<std::size_t>(info.frames));
            sf_readf_short(file, samples.data(), info.frames);
            sf_close(file);
        }
        return samples;
    }
};

TEST_F(SoundBank, badBanks_stopWithAnErrorNamingTheFile_andWriteNothing) {
    WritePixel();
    dir.Write("text.sf2", "not a sound bank");
    std::filesystem::create_directories(dir.File("folder.sf2"));
    const struct {
        std::string bank;
        std::string error;
    } cases[] = {
        {"missing.sf2", "Error: Sound bank \"missing.sf2\" not found.\n"},
        {"text.sf2", "Error: \"text.sf2\" is not a SoundFont 2 sound bank that can be played.\n"},
        {"folder.sf2", "Error: Unable to read the sound bank \"folder.sf2\": Is a directory.\n"},
    };
    for (const auto& c : cases) {
        for (const std::string output : {"out.wav", "out.mus"}) {
            SCOPED_TRACE(c.bank + " " + output);
            const auto result = Run({"-b", c.bank, "-o", output, "pixel.bmp"});
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.err, c.error);
            EXPECT_EQ(result.out, "");
            EXPECT_FALSE(std::filesystem::exists(dir.File(output)));
        }
    }
    // No bank in any of the usual folders.
    ProgramOptions options;
    options.workdir = dir.path().string();
    options.env = {{"XDG_DATA_DIRS", dir.File("none")}, {"XDG_DATA_HOME", dir.File("none")}};
    const auto result = RunProgram({"--sf2-sounds=default", "-o", "out.wav", "pixel.bmp"}, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("Error: No General MIDI sound bank was found in " + dir.File("none") +
                              "/soundfonts, "),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.wav")));
}

// A FIFO would keep the run waiting for a writer; a bank whose sample headers point past its
// sample data once gave a silent file and no word. Each gets its one error, even with -V: no
// warning before it and no line from a library.
TEST_F(SoundBank, fifoAndBankWithSamplesPastItsData_stopAtOnceWithTheirOneError) {
    const std::string heart = std::string(PICTONE_EXAMPLES) + "/heart.bmp";
    ASSERT_EQ(mkfifo(dir.File("fifo.sf2").c_str(), 0600), 0);
    TestBank pastTheData;
    pastTheData.sampleEnd = static_cast<std::uint32_t>(pastTheData.sampleData.size());
    dir.Write("past.sf2", MakeBank(pastTheData));
    dir.Write("sound.sf2", MakeBank({}));
    const struct {
        std::string bank;
        std::string error;
    } cases[] = {
        {"fifo.sf2",
         "Error: \"fifo.sf2\" is not a regular file: a sound bank must be a .sf2 file, "
         "not a pipe or a device.\n"},
        {"past.sf2", "Error: \"past.sf2\" is not a SoundFont 2 sound bank that can be played.\n"},
        {"/dev/zero",
         "Error: \"/dev/zero\" is not a regular file: a sound bank must be a .sf2 "
         "file, not a pipe or a device.\n"},
    };
    for (const auto& c : cases) {
        for (const std::string output : {"out.wav", "out.mid"}) {
            SCOPED_TRACE(c.bank + " " + output);
            const auto result = Run({"-V", "-T", "-O", "30", "-b", c.bank, "-o", output, heart});
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.err, c.error);
            EXPECT_EQ(result.out, "");
            EXPECT_FALSE(std::filesystem::exists(dir.File(output)));
        }
    }
    // The same bank with its samples inside their data plays: what was refused was the damage.
    const auto result = Run({"-V", "-T", "-O", "30", "-b", "sound.sf2", "-o", "out.wav", heart});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(std::filesystem::exists(dir.File("out.wav")));
}

TEST_F(SoundBank, defaultBank_playsA4_quietlyWithoutFluidSynthMessages) {
    REQUIRE_BANK();
    WritePixel();
    ProgramOptions options;
    options.workdir = dir.path().string();
    options.env = {{"XDG_DATA_DIRS", "/usr/share"}, {"XDG_DATA_HOME", dir.File("none")}};
    const auto result = RunProgram(
        {"-V", "-b", "default", "-O", "34", "-i", "*:flute", "-o", "a4.wav", "pixel.bmp"}, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "");
    const std::vector<std::int16_t> samples = ReadSamples("a4.wav");
    EXPECT_GT(samples.size(), 44100u);
    EXPECT_GT(*std::max_element(samples.begin(), samples.end()), 3000);
}

TEST_F(SoundBank, notesAboveTheBank_areHeard_andWarnedAboutWithVerboseOrAtATerminal) {
    REQUIRE_BANK();
    WritePixel();
    // At offset 0 the pixel is key 127, above every key of the bank's piano.
    const std::string warning =
        "Warning: The sound bank \"TimGM6mb.sf2\" has no sound for the notes of rows 1 (counted "
        "from 1 at the top): the built-in sound plays them. A top offset of ";
    auto result = Run({"-V", "-b", kBank, "-o", "top.wav", "pixel.bmp"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err.rfind(warning, 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
    const std::vector<std::int16_t> samples = ReadSamples("top.wav");
    ASSERT_GT(samples.size(), 4000u);
    EXPECT_GT(*std::max_element(samples.begin(), samples.begin() + 4000), 3000);

    // The offset it names fits: no warning there.
    const std::string rest = result.err.substr(warning.size());
    const std::string offset = rest.substr(0, rest.find(' '));
    result = Run({"-V", "-b", kBank, "-O", offset, "-o", "fits.wav", "pixel.bmp"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");

    // Without -V, quiet when standard error is not a terminal; said when it is one.
    result = Run({"-b", kBank, "-o", "quiet.wav", "pixel.bmp"});
    EXPECT_EQ(result.err, "");
    const std::string command = PictoneBinary() + " -b " + kBank + " -o tty.wav pixel.bmp";
    ProgramOptions options;
    options.workdir = dir.path().string();
    options.program = "/usr/bin/script";
    result = RunProgram({"-qec", command, "/dev/null"}, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find(warning), std::string::npos) << result.out;
}

}  // namespace
}  // namespace pictone::test

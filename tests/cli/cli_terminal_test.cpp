// What a run tells a user at a terminal without -V: whatever will not be heard or converted as
// asked (a colour the 17-colour rule silences, pictures named after the first), while a run whose
// standard error is no terminal (a script's log) stays quiet unless -V asks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "cli_fixture.h"

namespace pictone::test {
namespace {

using Terminal = CliTest;

TEST_F(Terminal, aColourSilencedBySeventeenColours_isNamedWithItsPixelsAndTheWayOut) {
    // Two rows of the 17 colours, black first: each colour has 2 of the 34 pixels.
    std::vector<Colour> pixels;
    for (int i = 0; i < 34; ++i) {
        pixels.push_back(static_cast<Colour>(i % 17 * 0x0F0F0F));
    }
    dir.Write("17.bmp", MakeBmp24(17, 2, pixels));
    const std::string warning =
        "Warning: The picture has 17 colors, one more than the 16 tracks: the color 000000 stays "
        "silent (2 of 34 pixels). To silence another color instead, name it with -c X,Y (the "
        "color of the pixel in column X, row Y) or -c RRGGBB.\n";

    const auto quiet = Run({"-o", "quiet.mid", "17.bmp"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    const auto verbose = Run({"-V", "-o", "verbose.mus", "17.bmp"});
    EXPECT_EQ(verbose.status, 0);
    EXPECT_EQ(verbose.err, warning);
    const auto terminal = RunAtTerminal({"-o", "tty.mid", "17.bmp"});
    EXPECT_EQ(terminal.status, 0);
    EXPECT_EQ(terminal.out, warning);

    // Named by the user, the same colour is silent without a word; another one can be chosen.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-T", "-o", "t.mus", "17.bmp"},
          {"-c", "0,0", "17.bmp"},
          {"-c", "0F0F0F", "-o", "other.mus", "17.bmp"}}) {
        const auto named = RunAtTerminal(args);
        EXPECT_EQ(named.status, 0);
        EXPECT_EQ(named.out, "") << args[1];
    }
    EXPECT_NE(ReadFile(dir.File("verbose.mus")).find("@ABCDEFGHIJKLMNOZ T0"), std::string::npos);
    EXPECT_EQ(ReadFile(dir.File("verbose.mus")).find("(000000)"), std::string::npos);
    EXPECT_NE(ReadFile(dir.File("other.mus")).find("(000000)"), std::string::npos);
    EXPECT_EQ(ReadFile(dir.File("other.mus")).find("(0F0F0F)"), std::string::npos);
}

TEST_F(Terminal, picturesAfterTheFirst_areNotConverted_andTheWarningSaysSo) {
    WriteExample("a.bmp");
    WriteExample("b.bmp");
    const auto quiet = Run({"a.bmp", "b.bmp"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    const auto terminal = RunAtTerminal({"-o", "a.mid", "a.bmp", "b.bmp"});
    EXPECT_EQ(terminal.status, 0);
    EXPECT_EQ(terminal.out, "Warning: Too much source files.\n");
    EXPECT_TRUE(std::filesystem::exists(dir.File("a.mid")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("b.mus")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("b.mid")));
}

// The README's loop converts each picture of a folder, each to a file of its own name.
TEST_F(Terminal, theShellLoop_convertsEveryPicture) {
    WriteExample("a.bmp");
    WriteExample("b c.bmp");
    WriteColours("d.bmp", 3);
    ProgramOptions options;
    options.workdir = dir.path().string();
    options.program = "/bin/bash";
    const char* path = std::getenv("PATH");
    options.env = {{"PATH", std::filesystem::path(PictoneBinary()).parent_path().string() + ":" +
                                (path != nullptr ? path : "/usr/bin:/bin")}};
    const auto result =
        RunProgram({"-c", "for f in *.bmp; do pictone -o \"${f%.bmp}.mid\" \"$f\"; done"}, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    for (const std::string name : {"a.mid", "b c.mid", "d.mid"}) {
        EXPECT_EQ(ReadFile(dir.File(name)).substr(0, 4), "MThd") << name;
    }
}

}  // namespace
}  // namespace pictone::test

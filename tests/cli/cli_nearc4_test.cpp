// The option that places the rows around middle C: it chooses the top offset and nothing else, so
// every output written with it is the one written with that offset given by hand.
#include <filesystem>

#include "cli_fixture.h"

namespace pictone {
namespace {

class NearC4 : public test::CliTest {
  protected:
    // The bytes that a run with `args` writes to `output` in the test's folder.
    std::string Output(std::vector<std::string> args, const std::string& output) {
        const std::string path = (dir.path() / output).string();
        std::filesystem::remove(path);
        args.insert(args.end(), {"-o", path, std::string(PICTONE_EXAMPLES) + "/heart.bmp"});
        const auto result = Run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        return test::ReadFile(path);
    }
};

TEST_F(NearC4, everyOutputIsTheOneWrittenWithTheOffsetItChooses) {
    // The heart's nine rows run from F3 to G4 at offset 35 in C major; in A minor, whose tonic A3
    // takes step 35, at 33. With the red track muted only the pink rows 2 and 3 are heard: in C
    // major pentatonic they are D4 and C4 at 37.
    const struct {
        std::vector<std::string> options;
        std::string offset;
    } cases[] = {
        {{"-T"}, "35"},
        {{"-T", "-k", "A-minor"}, "33"},
        {{"-T", "-k", "C-major-pentatonic", "-i", "B:mute"}, "37"},
    };
    for (const auto& c : cases) {
        for (const std::string output : {"heart.mus", "heart.mid", "heart.musicxml", "heart.wav"}) {
            std::vector<std::string> near = c.options;
            near.push_back("-M");
            std::vector<std::string> byHand = c.options;
            byHand.insert(byHand.end(), {"-O", c.offset});
            const std::string written = Output(near, output);
            EXPECT_FALSE(written.empty()) << output;
            EXPECT_EQ(written, Output(byHand, output)) << output << " at " << c.offset;
        }
    }
    // The score's notes are then in octave 4, about middle C.
    EXPECT_NE(Output({"-T", "--near-c4"}, "heart.mus").find("#A0 _32_[o4ef],"), std::string::npos);
}

TEST_F(NearC4, aTallPictureGetsAnOffsetThatEveryOutputTakes) {
    // 60 rows of red: about middle C the bottom row would be A-1, below sheet music's octave 0;
    // the offset that keeps it at C0 serves MIDI, sound and sheet music alike.
    const std::string pic =
        dir.Write("tall.bmp", test::MakeBmp24(1, 60, std::vector<Colour>(60, test::kRed)));
    for (const std::string output : {"tall.musicxml", "tall.mid", "tall.wav", "tall.mus"}) {
        const std::string path = (dir.path() / output).string();
        const auto nearC4 = Run({"-M", "-o", path, pic});
        EXPECT_EQ(nearC4.status, 0) << output << ": " << nearC4.err;
        const std::string written = test::ReadFile(path);
        EXPECT_EQ(Run({"-O", "8", "-o", path, pic}).status, 0);
        EXPECT_EQ(written, test::ReadFile(path)) << output;
    }
}

TEST_F(NearC4, theLaterOfItAndTopOffsetChoosesAndTheOtherIsNotRead) {
    const std::string nearC4 = Output({"-T", "-M"}, "heart.mus");
    const std::string three = Output({"-T", "-O", "3"}, "heart.mus");
    ASSERT_NE(nearC4, three);
    EXPECT_EQ(Output({"-T", "-O", "3", "-M"}, "heart.mus"), nearC4);
    EXPECT_EQ(Output({"-T", "-O", "abc", "--near"}, "heart.mus"), nearC4);
    EXPECT_EQ(Output({"-T", "--c4", "-O", "3"}, "heart.mus"), three);
    EXPECT_EQ(Output({"-T", "-M", "-O", "99", "-M"}, "heart.mus"), nearC4);

    const auto refused = Run({"-T", "-M", "-O", "abc", std::string(PICTONE_EXAMPLES) + "/heart.bmp",
                              "-o", (dir.path() / "x.mus").string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Error: Invalid offset argument: \"abc\".\n");
}

}  // namespace
}  // namespace pictone

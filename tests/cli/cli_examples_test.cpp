// The bundled examples convert to their expected scores, byte for byte.
#include <gtest/gtest.h>

#include "run_program.h"
#include "temp_dir.h"

namespace pictone {
namespace {

struct Example {
    std::string picture;
    std::vector<std::string> options;
};

TEST(Examples, convertToTheirExpectedScores) {
    const std::string examples = PICTONE_EXAMPLES;
    const std::vector<Example> cases = {
        {"heart", {"-T"}},                                      // white is silent
        {"scale", {"-T", "-O", "20", "-x", "0", "-p", "140"}},  // lowered, solfège names
        {"chords", {"-T", "-c", "FFFFFF", "-l", "16"}},         // chords, repeats and rests
        {"rainbow17", {"-V"}},  // 17 colours: the top-left one is silent, 16 tracks
    };
    test::TempDir dir;
    for (const Example& example : cases) {
        std::vector<std::string> args = example.options;
        const std::string output = dir.File(example.picture + ".mus");
        args.insert(args.end(), {"-o", output, examples + "/" + example.picture + ".bmp"});
        const auto result = test::RunProgram(args);
        EXPECT_EQ(result.status, 0) << example.picture;
        EXPECT_EQ(result.err, "") << example.picture;
        EXPECT_EQ(test::ReadFile(output),
                  test::ReadFile(examples + "/expected/" + example.picture + ".mus"))
            << example.picture;
    }
}

}  // namespace
}  // namespace pictone

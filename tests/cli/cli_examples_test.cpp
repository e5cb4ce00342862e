// The bundled examples convert to their expected scores, byte for byte.
#include <gtest/gtest.h>

#include "run_program.h"
#include "temp_dir.h"

namespace pictone {
namespace {

struct Example {
    std::string picture;
    std::vector<std::string> options;
    std::string err = "";  // what the run says
};

TEST(Examples, convertToTheirExpectedScores) {
    const std::string examples = PICTONE_EXAMPLES;
    const std::vector<Example> cases = {
        {"heart", {"-T"}},                                      // white is silent
        {"scale", {"-T", "-O", "20", "-x", "0", "-p", "140"}},  // lowered, solfège names
        {"chords", {"-T", "-c", "FFFFFF", "-l", "16"}},         // chords, repeats and rests
        // 17 colours: the top-left one is silent, 16 tracks, and -V says which
        {"rainbow17",
         {"-V"},
         "Warning: The picture has 17 colors, one more than the 16 tracks: the color FFFFFF stays "
         "silent (144 of 216 pixels). To silence another color instead, name it with -c X,Y (the "
         "color of the pixel in column X, row Y) or -c RRGGBB.\n"},
    };
    test::TempDir dir;
    for (const Example& example : cases) {
        std::vector<std::string> args = example.options;
        const std::string output = dir.File(example.picture + ".mus");
        args.insert(args.end(), {"-o", output, examples + "/" + example.picture + ".bmp"});
        const auto result = test::RunProgram(args);
        EXPECT_EQ(result.status, 0) << example.picture;
        EXPECT_EQ(result.err, example.err) << example.picture;
        EXPECT_EQ(test::ReadFile(output),
                  test::ReadFile(examples + "/expected/" + example.picture + ".mus"))
            << example.picture;
    }
}

}  // namespace
}  // namespace pictone

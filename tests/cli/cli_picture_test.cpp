// Pictures with see-through pixels on the command line: what -T and -c mean for them.
#include "cli_fixture.h"
#include "gif_writer.h"

namespace pictone {
namespace {

class SeeThroughPicture : public test::CliTest {
  protected:
    // A 4 × 2 sprite: see-through, black and red in the top row, red below; the see-through
    // pixels store black.
    void WriteSprite(bool seeThroughCorner) {
        const Colour corner = seeThroughCorner ? kSeeThrough : test::kWhite;
        dir.Write("sprite.gif",
                  test::MakeGifPicture(4, 2,
                                       {corner, test::kBlack, kSeeThrough, test::kRed, test::kRed,
                                        test::kRed, test::kBlack, test::kRed}));
    }
    // The track list of the score the options give, or the error.
    std::string Tracks(std::vector<std::string> args) {
        args.insert(args.end(), {"-o", "/dev/stdout", "sprite.gif"});
        const auto result = Run(args);
        if (result.status != 0) {
            return result.err;
        }
        return result.out.substr(0, result.out.find("\r\n"));
    }
};

TEST_F(SeeThroughPicture, minusTWithASeeThroughCornerSilencesNoColourUnlessMinusCNamesOne) {
    WriteSprite(true);
    EXPECT_EQ(Tracks({}), "*COLR\"A(FF0000) B(000000)\"");
    EXPECT_EQ(Tracks({"-T"}), "*COLR\"A(FF0000) B(000000)\"");
    EXPECT_EQ(Tracks({"-T", "-c", "000000"}), "*COLR\"A(FF0000)\"");
    EXPECT_EQ(Tracks({"-T", "-c", "0,1"}), "*COLR\"A(000000)\"");
    // A see-through pixel has no colour to name.
    EXPECT_EQ(Tracks({"-T", "-c", "0,0"}), "Error: Invalid color specification: \"0,0\".\n");
}

TEST_F(SeeThroughPicture, minusTWithAnOpaqueCornerSilencesItsColourAsBefore) {
    WriteSprite(false);
    EXPECT_EQ(Tracks({}), "*COLR\"A(FFFFFF) B(FF0000) C(000000)\"");
    EXPECT_EQ(Tracks({"-T"}), "*COLR\"A(FF0000) B(000000)\"");
}

}  // namespace
}  // namespace pictone

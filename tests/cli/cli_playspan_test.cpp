// A range of columns played a number of times sounds as the range's columns laid side by side
// that often, as a picture of their own: MIDI, audio and MusicXML files of both are the same
// bytes (without held notes, which the passes strike afresh).
#include <random>

#include "cli_fixture.h"

namespace pictone {
namespace {

class PlaySpan : public test::CliTest {};

TEST_F(PlaySpan, aRangeRepeatedMakesTheFilesOfItsColumnsLaidSideBySide) {
    // Five colours of distinct brightness in random runs on five rows, each of them in column 7,
    // so that the range has every track of the picture.
    const int width = 40;
    const int height = 5;
    std::mt19937 random(3);
    std::vector<Colour> pixels(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width;) {
            const auto colour = static_cast<Colour>(random() % 5 * 0x303030 + 0x101010);
            for (int run = 1 + static_cast<int>(random() % 4); run > 0 && x < width; --run, ++x) {
                pixels[static_cast<std::size_t>(y * width + x)] =
                    x == 7 ? static_cast<Colour>(y * 0x303030 + 0x101010) : colour;
            }
        }
    }
    const struct {
        int first;
        int count;
        int repeats;
        std::vector<std::string> options;
    } cases[] = {
        {7, 13, 3, {"-C", "7-19"}},
        {7, 33, 2, {"--cols=7+33", "-i", "A:flute:v90,C:mute", "-k", "D-dorian"}},
        {7, 1, 4, {"-C", "7-7", "-l", "8."}},
    };
    std::filesystem::create_directories(dir.File("laid"));
    dir.Write("pic.bmp", test::MakeBmp24(width, height, pixels));
    for (const auto& c : cases) {
        std::vector<Colour> laid;
        for (int y = 0; y < height; ++y) {
            for (int pass = 0; pass < c.repeats; ++pass) {
                for (int x = c.first; x < c.first + c.count; ++x) {
                    laid.push_back(pixels[static_cast<std::size_t>(y * width + x)]);
                }
            }
        }
        dir.Write("laid/pic.bmp", test::MakeBmp24(c.count * c.repeats, height, laid));
        for (const std::string name : {"out.mid", "out.wav", "out.musicxml"}) {
            std::vector<std::string> args = c.options;
            args.insert(args.end(),
                        {"-r", std::to_string(c.repeats), "-O", "30", "-o", name, "pic.bmp"});
            ASSERT_EQ(Run(args).status, 0) << name;
            std::vector<std::string> whole(c.options.begin() + 1 + (c.options[0] == "-C"),
                                           c.options.end());
            whole.insert(whole.end(), {"-O", "30", "-o", "laid/" + name, "laid/pic.bmp"});
            ASSERT_EQ(Run(whole).status, 0) << name;
            const std::string ours = test::ReadFile(dir.File(name));
            EXPECT_GT(ours.size(), 100U);
            EXPECT_TRUE(ours == test::ReadFile(dir.File("laid/" + name)))
                << name << " " << c.options[0];
        }
    }
}

// A range of whole measures is written once, between repeat barlines that count its passes; any
// other range pass after pass, without them.
TEST_F(PlaySpan, sheetMusicRepeatsWholeMeasuresAndWritesOutTheRest) {
    dir.Write("pic.bmp", test::MakeBmp24(12, 1, std::vector<Colour>(12, 0x202020)));
    const auto count = [](const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos;
             at = text.find(what, at + 1)) {
            ++n;
        }
        return n;
    };
    const struct {
        std::vector<std::string> options;
        std::size_t measures;
        std::string times;  // the passes a backward repeat counts; empty: none
    } cases[] = {
        {{"-l", "4", "-C", "0-7", "-r", "3"}, 2, "3"},  // two measures, three times
        {{"-l", "8", "-C", "4+8", "-r", "2"}, 1, "2"},  // one measure of eighths
        {{"-l", "4", "-C", "0-5", "-r", "2"}, 3, ""},   // a measure and a half, twice
        {{"-l", "4", "-C", "0-7"}, 2, ""},              // once
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-o", "out.musicxml", "pic.bmp"});
        ASSERT_EQ(Run(args).status, 0);
        const std::string xml = test::ReadFile(dir.File("out.musicxml"));
        EXPECT_EQ(count(xml, "<measure "), c.measures) << c.options[3];
        EXPECT_EQ(count(xml, "<repeat direction=\"forward\"/>"), c.times.empty() ? 0U : 1U)
            << c.options[3];
        EXPECT_EQ(count(xml, "<repeat direction=\"backward\" times=\"" + c.times + "\"/>"),
                  c.times.empty() ? 0U : 1U)
            << c.options[3];
        EXPECT_EQ(count(xml, "<repeat "), c.times.empty() ? 0U : 2U) << c.options[3];
    }
}

}  // namespace
}  // namespace pictone

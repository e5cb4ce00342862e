// Pictures written by real programs (ImageMagick, GraphicsMagick, netpbm, Pillow; see
// tests/data/writers/make-writers.py): each converts to exactly the score of its twin, the same
// picture written in a plain form (a 24-bit BMP, a PNG without transparency), with the colour
// that is see-through in the file made silent in the twin.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/bitmaploader.h"
#include "engine/scorebuilder.h"
#include "engine_fixture.h"

namespace pictone {
namespace {

const std::string kFolder = std::string(PICTONE_TEST_DATA) + "/writers/";

struct Pair {
    std::string file;
    std::string twin;
    std::string seeThrough;  // a -c argument for the twin, "*" for every pixel, or empty
};

std::vector<Pair> Pairs() {
    std::vector<Pair> pairs;
    std::ifstream list(kFolder + "pairs.txt");
    std::string line;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream words(line);
        Pair pair;
        words >> pair.file >> pair.twin >> pair.seeThrough;
        pairs.push_back(pair);
    }
    return pairs;
}

class WriterFiles : public test::EngineTest {
  protected:
    // The score of the picture file, or the messages its load gave; silent, when given, names
    // the transparent colour as -c does (when the picture has it).
    std::vector<std::string> Score(const std::string& name, const std::string& silent = "") {
        if (!LoadBitmap(engine, kFolder + name)) {
            return output.Texts();
        }
        state.UseTransparentColour = !silent.empty() && ParseColourSpec(engine, silent);
        BuildScore(state);
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < state.ScoreLines->Count(); ++i) {
            lines.emplace_back((*state.ScoreLines)[i]);
        }
        return lines;
    }
};

TEST_F(WriterFiles, convertToTheScoreOfTheirTwin) {
    const auto pairs = Pairs();
    ASSERT_GE(pairs.size(), 60u);
    for (const auto& [file, twin, seeThrough] : pairs) {
        if (seeThrough == "*") {
            ASSERT_TRUE(LoadBitmap(engine, kFolder + file)) << file;
            EXPECT_EQ(state.PaletteCount, 0) << file;
            EXPECT_EQ(state.Picture->Pixel(0, 0), kSeeThrough) << file;
            continue;
        }
        const auto expected = Score(twin, seeThrough);
        ASSERT_GT(expected.size(), 5u) << twin << ": " << expected.front();
        EXPECT_EQ(Score(file), expected) << file << " against " << twin;
    }
}

}  // namespace
}  // namespace pictone

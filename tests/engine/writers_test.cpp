// Pictures written by real programs (ImageMagick, GraphicsMagick, netpbm, Pillow; see
// tests/data/writers/make-writers.py): each converts to exactly the score of its twin, the same
// picture written in a plain form (a 24-bit BMP, a PNG without transparency).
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

std::vector<std::pair<std::string, std::string>> Pairs() {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::ifstream list(kFolder + "pairs.txt");
    std::string line;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream words(line);
        std::string file;
        std::string twin;
        words >> file >> twin;
        pairs.emplace_back(file, twin);
    }
    return pairs;
}

class WriterFiles : public test::EngineTest {
  protected:
    // The score of the picture file, or the messages its load gave.
    std::vector<std::string> Score(const std::string& name) {
        if (!LoadBitmap(engine, kFolder + name)) {
            return output.Texts();
        }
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
    for (const auto& [file, twin] : pairs) {
        const auto expected = Score(twin);
        ASSERT_GT(expected.size(), 5u) << twin << ": " << expected.front();
        EXPECT_EQ(Score(file), expected) << file << " against " << twin;
    }
}

}  // namespace
}  // namespace pictone

// The colour indexer with each vector comparison this processor runs: the same indexes and the
// same first-seen table as indexing one pixel at a time, whatever the row lengths, the number of
// colours and where a new colour first appears; and no read past the pixels it is given.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "picture/colourindexer.h"
#include "picture/colourmatch.h"

namespace pictone {
namespace {

// Indexes pixels the obvious way: the position in the list of colours in first-seen order.
struct Reference {
    std::vector<Colour> table;
    // Answers false at the 257th colour.
    bool Map(Colour c, std::uint8_t& index) {
        auto found = std::find(table.begin(), table.end(), c);
        if (found == table.end()) {
            if (table.size() == 256) {
                return false;
            }
            found = table.insert(table.end(), c);
        }
        index = static_cast<std::uint8_t>(found - table.begin());
        return true;
    }
};

std::vector<std::uint8_t> ToBgr(const std::vector<Colour>& colours) {
    std::vector<std::uint8_t> bytes;
    for (const Colour c : colours) {
        bytes.push_back(static_cast<std::uint8_t>(c >> 16));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    return bytes;
}

// Rows of random length, each in runs of 1 to 8 pixels of `colourCount` colours; colour number
// `lateColour`, when given, appears only as the very last pixel. Colours differ in one byte only
// from one another, so that a comparison of part of a pixel would be caught.
std::vector<std::vector<Colour>> RandomRows(std::mt19937& random, int colourCount,
                                            int lateColour = -1) {
    std::vector<Colour> palette;
    for (int k = 0; k < colourCount; ++k) {
        const int byte = k % 3;
        palette.push_back(0x102030u ^ (static_cast<Colour>(k / 3 + 1) << (8 * byte)));
    }
    std::uniform_int_distribution<int> lengths(1, 300);
    std::uniform_int_distribution<int> runs(1, 8);
    const int early = lateColour >= 0 ? colourCount - 1 : colourCount;
    std::uniform_int_distribution<int> pick(0, early - 1);
    std::vector<std::vector<Colour>> rows(12);
    for (auto& row : rows) {
        const int length = lengths(random);
        while (static_cast<int>(row.size()) < length) {
            const int k = pick(random);
            const int n = lateColour < 0 || k < lateColour ? k : k + 1;
            const Colour c = palette[static_cast<std::size_t>(n)];
            row.insert(row.end(), static_cast<std::size_t>(runs(random)), c);
        }
        row.resize(static_cast<std::size_t>(length));
    }
    if (lateColour >= 0) {
        rows.back().back() = palette[static_cast<std::size_t>(lateColour)];
    }
    return rows;
}

class ColourIndexerKernels : public testing::TestWithParam<std::size_t> {
  protected:
    const MatchKernels& Kernels() const { return RunnableMatchKernels()[GetParam()]; }

    // Indexes rows with a fresh indexer, as colour values and as stored B G R bytes, and checks
    // both against the reference.
    void ExpectSameAsReference(const std::vector<std::vector<Colour>>& rows,
                               const std::string& where) {
        Reference reference;
        ColourIndexer colours(Kernels());
        ColourIndexer bgr(Kernels());
        bool fits = true;
        for (std::size_t r = 0; r < rows.size() && fits; ++r) {
            const auto& row = rows[r];
            std::vector<std::uint8_t> expected(row.size());
            for (std::size_t i = 0; i < row.size() && fits; ++i) {
                fits = reference.Map(row[i], expected[i]);
            }
            std::vector<std::uint8_t> fromColours(row.size());
            std::vector<std::uint8_t> fromBgr(row.size());
            const std::vector<std::uint8_t> bytes = ToBgr(row);
            ASSERT_EQ(colours.Map(row.data(), fromColours.data(), row.size()), fits) << where;
            ASSERT_EQ(bgr.MapBgr(bytes.data(), fromBgr.data(), row.size()), fits) << where;
            if (fits) {
                EXPECT_EQ(fromColours, expected) << where << ", row " << r;
                EXPECT_EQ(fromBgr, expected) << where << ", row " << r;
            }
        }
        EXPECT_EQ(colours.Table(), reference.table) << where;
        EXPECT_EQ(bgr.Table(), reference.table) << where;
    }
};

TEST_P(ColourIndexerKernels, givesTheIndexesAndFirstSeenTableOfOnePixelAtATime) {
    std::mt19937 random(17);
    // Up to the most colours the comparison takes, a few past it, and past 256.
    for (const int colourCount : {1, 2, 3, 8, 15, 16, 17, 18, 19, 40, 256, 257, 300}) {
        for (int round = 0; round < 4; ++round) {
            ExpectSameAsReference(RandomRows(random, colourCount),
                                  std::to_string(colourCount) + " colours");
        }
    }
}

TEST_P(ColourIndexerKernels, aColourFirstMetInTheLastPixelGetsTheNextIndex) {
    std::mt19937 random(5);
    for (const int colourCount : {2, 16, 17, 18}) {
        for (const int late : {0, colourCount / 2, colourCount - 1}) {
            ExpectSameAsReference(
                RandomRows(random, colourCount, late),
                std::to_string(colourCount) + " colours, late colour " + std::to_string(late));
        }
    }
}

// A see-through pixel is no colour value: it must never be taken for black, whose 24 bits it
// shares, nor black for it, whatever else the list holds.
TEST_P(ColourIndexerKernels, tellsSeeThroughFromBlack) {
    std::mt19937 random(9);
    for (const int colourCount : {2, 3, 17, 18, 40}) {
        for (int round = 0; round < 4; ++round) {
            std::vector<std::vector<Colour>> rows = RandomRows(random, colourCount);
            // The palette's first two colours become see-through and black.
            for (auto& row : rows) {
                for (Colour& c : row) {
                    c = c == 0x102031u ? kSeeThrough : c == 0x102130u ? 0 : c;
                }
            }
            Reference reference;
            ColourIndexer colours(Kernels());
            for (const auto& row : rows) {
                std::vector<std::uint8_t> expected(row.size());
                for (std::size_t i = 0; i < row.size(); ++i) {
                    ASSERT_TRUE(reference.Map(row[i], expected[i]));
                }
                std::vector<std::uint8_t> got(row.size());
                ASSERT_TRUE(colours.Map(row.data(), got.data(), row.size()));
                EXPECT_EQ(got, expected) << colourCount << " colours";
            }
            EXPECT_EQ(colours.Table(), reference.table);
        }
    }
}

TEST_P(ColourIndexerKernels, readsNoByteAfterThePixels) {
    // The pixels end where an unreadable page starts: a read past them is a crash.
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* area =
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(area, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<char*>(area) + page, page, PROT_NONE), 0);
    auto* end = static_cast<std::uint8_t*>(area) + page;
    const std::vector<Colour> colours = {0x0000FF, 0x00FF00, 0xFF0000};
    for (std::size_t count = 1; count <= 3 * kMatchBlock; ++count) {
        for (const bool alreadySeen : {false, true}) {
            std::vector<Colour> pixels(count);
            for (std::size_t i = 0; i < count; ++i) {
                pixels[i] = colours[i / 5 % colours.size()];
            }
            ColourIndexer indexer(Kernels());
            std::vector<std::uint8_t> out(count);
            if (alreadySeen) {
                std::vector<std::uint8_t> seen(colours.size());
                ASSERT_TRUE(indexer.Map(colours.data(), seen.data(), colours.size()));
            }
            const std::vector<std::uint8_t> bytes = ToBgr(pixels);
            std::memcpy(end - bytes.size(), bytes.data(), bytes.size());
            ASSERT_TRUE(indexer.MapBgr(end - bytes.size(), out.data(), count));
            EXPECT_EQ(out.back(), (count - 1) / 5 % colours.size()) << count;

            auto* tail = reinterpret_cast<Colour*>(end) - count;
            std::copy(pixels.begin(), pixels.end(), tail);
            ASSERT_TRUE(indexer.Map(tail, out.data(), count));
            EXPECT_EQ(out.back(), (count - 1) / 5 % colours.size()) << count;
        }
    }
    munmap(area, 2 * page);
}

TEST_P(ColourIndexerKernels, kernelsStopBeforeTheFirstBlockWithAnUnlistedColour) {
    // Lists of 3 and of 17 colours; pixels of colours off a listed one in one byte, and white and
    // black, which no list here holds, in every block.
    std::vector<Colour> seventeen;
    for (Colour k = 1; k <= 17; ++k) {
        seventeen.push_back((k * 2654435761u) & 0xFFFFFFu);
    }
    for (const auto& colours : {std::vector<Colour>{0x112233u, 0x332211u, 0x000100u}, seventeen}) {
        MatchList list;
        for (const Colour c : colours) {
            list.Add(c);
        }
        const Colour off = colours[1] ^ 0x010000u;
        for (const Colour unlisted : {off, Colour{0xFFFFFF}, Colour{0}}) {
            constexpr std::size_t kBlocks = 4;
            for (std::size_t at = 0; at < kBlocks * kMatchBlock; at += 7) {
                std::vector<Colour> pixels(kBlocks * kMatchBlock + kMatchBgrSlack);
                for (std::size_t i = 0; i < pixels.size(); ++i) {
                    pixels[i] = colours[i % colours.size()];
                }
                pixels[at] = unlisted;
                std::vector<std::uint8_t> out(pixels.size(), 0xEE);
                const std::size_t expected = at / kMatchBlock * kMatchBlock;
                EXPECT_EQ(Kernels().colours(pixels.data(), pixels.size(), list, out.data()),
                          expected);
                const std::vector<std::uint8_t> bytes = ToBgr(pixels);
                EXPECT_EQ(Kernels().bgr(bytes.data(), pixels.size(), list, out.data()), expected);
                for (std::size_t i = 0; i < expected; ++i) {
                    ASSERT_EQ(out[i], i % colours.size()) << at;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachKernel, ColourIndexerKernels,
                         testing::Range(std::size_t{0}, RunnableMatchKernels().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return std::string(RunnableMatchKernels()[info.param].name);
                         });

}  // namespace
}  // namespace pictone

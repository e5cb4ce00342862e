/*
 * Checks how long score lines are split, by comparing piece lengths and exact text for two
 * wrapping rules. AddWrappedLine cuts at a fixed width wherever that falls, while WrapColourLine
 * breaks only between colour items. Both append their pieces to a TextList, which PieceLengths
 * reduces to sizes.
 */
#include "engine/scoreoutput.h"

#include <gtest/gtest.h>

#include "engine/bitmaploader.h"
#include "engine/scorebuilder.h"
#include "engine_fixture.h"

namespace pictone {
namespace {

std::vector<std::size_t> PieceLengths(const TextList& list) {
    std::vector<std::size_t> lengths;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        lengths.push_back(list[i].size());
    }
    return lengths;
}

TEST(AddWrappedLine, splitsIntoPiecesOfEightyWithFourSpaceContinuations) {
    // The first piece holds 80 characters, each later one 76 after its indent: 170 leaves 170 - 80
    // - 76 = 14, so the last piece is 18 long.
    const std::vector<std::pair<std::size_t, std::vector<std::size_t>>> cases = {
        {0, {0}},        {79, {79}},         {80, {80}},          {81, {80, 5}},
        {156, {80, 80}}, {157, {80, 80, 5}}, {170, {80, 80, 18}}, {240, {80, 80, 80, 12}},
    };
    for (const auto& [length, pieces] : cases) {
        std::string line;
        for (std::size_t i = 0; i < length; ++i) {
            // The characters run from '!' to 'z' and include no space, so indents can't be
            // mistaken for content.
            line += static_cast<char>('!' + i % 90);
        }
        TextList list;
        AddWrappedLine(line, list);
        EXPECT_EQ(PieceLengths(list), pieces) << "length " << length;
        // The pieces put together again, without their indents, give the line back.
        std::string joined;
        for (std::size_t i = 0; i < list.Count(); ++i) {
            if (i > 0) {
                ASSERT_EQ(list[i].substr(0, 4), "    ");
                joined += list[i].substr(4);
            } else {
                joined += list[i];
            }
        }
        EXPECT_EQ(joined, line);
    }
}

TEST(AddWrappedLine, splitsInsideATokenAtTheFixedPosition) {
    // The prefix and notes fill 76 characters, leaving room for just four of the chord's.
    const std::string line = "#A0 " + std::string(72, 'c') + "[o8bo9c]";
    TextList list;
    AddWrappedLine(line, list);
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list[0].substr(76), "[o8b");
    EXPECT_EQ(list[1], "    o9c]");
}

// The colour line of n note colours as score generation builds it.
std::string ColourLine(int n) {
    // Length is 10n + 6 for n > 0: six to open, nine per item, n - 1 spaces and the closing quote.
    std::string line = "*COLR\"";
    for (int i = 0; i < n; ++i) {
        line += (i > 0 ? " " : "") + std::string(1, "ABCDEFGHIJKLMNOZ"[i]) + "(123456)";
    }
    return line + "\"";
}

TEST(WrapColourLine, breaksBeforeAnItemAndJoinsALoneClosingQuote) {
    for (int n = 0; n <= 16; ++n) {
        std::vector<std::size_t> expected;
        if (n == 0) {
            expected = {7};
        } else if (n <= 6) {
            expected = {static_cast<std::size_t>(10 * n + 6)};
        } else if (n == 7) {
            // Seven items make 75 characters; the quote stays with them instead of taking a line
            // alone.
            expected = {76};
        } else if (n <= 13) {
            // The space at the break is dropped and six indent the next piece: n = 8 gives 6 + 9 +
            // 1 = 16.
            expected = {75, static_cast<std::size_t>(10 * n - 64)};
        } else if (n == 14) {
            expected = {75, 76};
        } else {
            expected = {75, 75, static_cast<std::size_t>(10 * n - 134)};
        }
        TextList list;
        WrapColourLine(ColourLine(n), list);
        EXPECT_EQ(PieceLengths(list), expected) << n << " colours";
        EXPECT_EQ(list[list.Count() - 1].back(), '"') << n << " colours";
    }

    TextList eight;
    WrapColourLine(ColourLine(8), eight);
    EXPECT_EQ(eight[1], "      H(123456)\"");
    TextList sixteen;
    WrapColourLine(ColourLine(16), sixteen);
    EXPECT_EQ(sixteen[2], "      O(123456) Z(123456)\"");
}

}  // namespace
}  // namespace pictone

/*
 * Checks ReadInteger on a table of texts, each paired with the value it must give or with nullopt
 * for a refusal, and on the limit of text length.
 */
#include "platform/intreader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pictone {
namespace {

struct Case {
    std::string text;
    std::optional<std::int32_t> expected;
};

TEST(ReadInteger, acceptsTheDocumentedFormsAndNothingElse) {
    // Decimal texts must fit a signed 32-bit number, but prefixed ones may fill all 32 bits and
    // are read as two's complement: 2147483648 fails, $80000000 is INT32_MIN and $100000000 fails
    // again. A sign goes before the prefix, so -$10 is -16 and $-1 is refused.
    const std::vector<Case> cases = {
        {"0", 0},
        {"125", 125},
        {"+7", 7},
        {"-3", -3},
        {"007", 7},
        {" 12", 12},
        {"\t \t12", 12},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$FF", 255},
        {"$ff", 255},
        {"xA", 10},
        {"X1f", 31},
        {"0x10", 16},
        {"0X10", 16},
        {"-$10", -16},
        {"$7FFFFFFF", 0x7FFFFFFF},
        {"$80000000", INT32_MIN},
        {"$FFFFFFFF", -1},
        {"%101", 5},
        {"&17", 15},
        {"-%1", -1},
        // failures
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"12 ", std::nullopt},
        {"1 2", std::nullopt},
        {"abc", std::nullopt},
        {"1.5", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$100000000", std::nullopt},
        {"%2", std::nullopt},
        {"&8", std::nullopt},
        {"$G", std::nullopt},
        {"--1", std::nullopt},
        {"$-1", std::nullopt},
        {"#FF0000", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadInteger(c.text), c.expected) << "text: '" << c.text << "'";
    }
}

TEST(ReadInteger, refusesTextsLongerThan255Characters) {
    // Both texts are nothing but zeros, so length alone decides.
    EXPECT_EQ(ReadInteger(std::string(255, '0')), 0);
    EXPECT_EQ(ReadInteger(std::string(256, '0')), std::nullopt);
}

}  // namespace
}  // namespace pictone

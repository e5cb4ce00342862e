#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace pictone {
namespace {

TEST(CodePage, leavesUtf8AndAsciiUnchanged) {
    EXPECT_EQ(ConvertText("pic.bmp", "ISO-8859-1", "UTF-8"), "pic.bmp");
    EXPECT_EQ(ConvertText("\xE7\x94\xBB.bmp", "UTF-8", "UTF-8"), "\xE7\x94\xBB.bmp");
}

TEST(CodePage, convertsFromAnotherCodeSet) {
    // Latin-1 "é" is one byte; in UTF-8 it is two.
    EXPECT_EQ(ConvertText("caf\xE9.bmp", "ISO-8859-1", "UTF-8"), "caf\xC3\xA9.bmp");
    EXPECT_EQ(ConvertText("caf\xC3\xA9.bmp", "UTF-8", "ISO-8859-1"), "caf\xE9.bmp");
    // A byte that is not valid in the source set is kept rather than dropped.
    EXPECT_EQ(ConvertText("a\xFF"
                          "b",
                          "UTF-8", "ISO-8859-1"),
              "a\xFF"
              "b");
}

TEST(CodePage, systemConversionFollowsTheLocale) {
    // The C locale's code set is ASCII; a UTF-8 text passes through unchanged when the system
    // side is UTF-8 and is kept byte for byte otherwise.
    const std::string name = "\xE7\x94\xBB.bmp";
    if (SystemCodeset() == "UTF-8") {
        EXPECT_EQ(SystemToUtf8(name), name);
        EXPECT_EQ(Utf8ToSystem(name), name);
    } else {
        EXPECT_FALSE(SystemToUtf8(name).empty());
    }
}

}  // namespace
}  // namespace pictone

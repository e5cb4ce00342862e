/*
 * Checks that FormatText puts argument N in place of %N:s and copies other text through as it
 * stands.
 */
#include "platform/textformat.h"

#include <gtest/gtest.h>

namespace pictone {
namespace {

TEST(FormatText, replacesIndexedPlaceholders) {
    EXPECT_EQ(FormatText("Invalid tempo value: \"%0:s\"", {"abc"}), "Invalid tempo value: \"abc\"");
    EXPECT_EQ(FormatText("between \"%0:s\" and \"%1:s\".", {"-w", "-W"}),
              "between \"-w\" and \"-W\".");
    // Arguments go by index, not by position, and one may be used twice.
    EXPECT_EQ(FormatText("%1:s %0:s %1:s", {"a", "b"}), "b a b");
    EXPECT_EQ(FormatText("[%0:s]", {""}), "[]");
}

TEST(FormatText, keepsEverythingElseUnchanged) {
    EXPECT_EQ(FormatText("100% sure %", {"x"}), "100% sure %");
    // With one argument, index 2 is out of range and stays as text.
    EXPECT_EQ(FormatText("%2:s %0:d %s %%", {"x"}), "%2:s %0:d %s %%");
    // An argument's own placeholders are not expanded again.
    EXPECT_EQ(FormatText("%0:s", {"%1:s"}), "%1:s");
}

}  // namespace
}  // namespace pictone

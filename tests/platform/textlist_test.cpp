/*
 * Checks a list of byte strings against its file form, in which each line ends with CR LF. Lines
 * are read back by index and compared with the joined contents, first for three lines and then for
 * 300000. Saves go through SaveToFile and are read back byte for byte, or must fail with an error
 * that names the target.
 */
#include "platform/textlist.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "temp_dir.h"

namespace pictone {
namespace {

TEST(TextList, holdsLinesAndTheirFileImage) {
    TextList list;
    EXPECT_EQ(list.Count(), 0u);
    list.Append("first");
    list.Append("");
    list.Append("third", " line");
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_EQ(list[0], "first");
    EXPECT_EQ(list[1], "");
    EXPECT_EQ(list[2], "third line");
    EXPECT_EQ(list.Contents(), "first\r\n\r\nthird line\r\n");

    list.Replace(0, "1st");
    list.Replace(2, "3rd and longer");
    EXPECT_EQ(list.Contents(), "1st\r\n\r\n3rd and longer\r\n");
    EXPECT_EQ(list[2], "3rd and longer");

    TextList copy;
    copy.Assign(list);
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.Contents(), "");
    EXPECT_EQ(copy.Count(), 3u);
}

TEST(TextList, keepsLinesWholeAcrossItsStorageChunks) {
    // Enough lines of varied length to fill several chunks of storage.
    TextList list;
    std::string expected;
    auto lineOf = [](std::size_t i) {
        return std::string(i % 97, static_cast<char>('a' + i % 26));
    };
    for (std::size_t i = 0; i < 300000; ++i) {
        list.Append(lineOf(i));
        expected += lineOf(i) + "\r\n";
    }
    // Without at least three pieces the checks below would not cross storage boundaries.
    ASSERT_GT(list.Pieces().size(), 2u);
    EXPECT_EQ(list.Contents(), expected);
    for (std::size_t i = 0; i < list.Count(); i += 997) {
        ASSERT_EQ(list[i], lineOf(i)) << i;
        ASSERT_EQ(list.Length(i), lineOf(i).size()) << i;
    }
    // Replacing a line early on shifts every later one.
    list.Replace(5, "changed");
    // Five bytes became seven, so the lines after it must still be found two bytes further on.
    EXPECT_EQ(list[5], "changed");
    EXPECT_EQ(list.Length(5), 7u);
    EXPECT_EQ(list.Length(6), lineOf(6).size());
    EXPECT_EQ(list[299999], lineOf(299999));
    EXPECT_EQ(list[150000], lineOf(150000));

    test::TempDir dir;
    std::string error;
    ASSERT_TRUE(list.SaveToFile(dir.File("big.txt"), error)) << error;
    EXPECT_EQ(test::ReadFile(dir.File("big.txt")), list.Contents());
}

TEST(TextList, savesWithCrLfAfterEveryLineAndNoByteOrderMark) {
    test::TempDir dir;
    TextList list;
    list.Append("\xE9t\xE9");  // bytes are written unchanged
    list.Append("end");
    std::string error;
    ASSERT_TRUE(list.SaveToFile(dir.File("out.mus"), error)) << error;
    EXPECT_EQ(test::ReadFile(dir.File("out.mus")), "\xE9t\xE9\r\nend\r\n");

    // Saving no lines over the existing file must leave it with zero bytes.
    TextList empty;
    ASSERT_TRUE(empty.SaveToFile(dir.File("out.mus"), error)) << error;
    EXPECT_EQ(test::ReadFile(dir.File("out.mus")), "");
}

TEST(TextList, failedSaveNamesTheFileAndKeepsTheOldOne) {
    test::TempDir dir;
    TextList list;
    list.Append("new");
    std::string error;
    EXPECT_FALSE(list.SaveToFile(dir.File("missing/out.mus"), error));
    // rfind from position 0 matches only at the start, so the system's reason may follow freely.
    EXPECT_EQ(error.rfind("Unable to create file \"" + dir.File("missing/out.mus") + "\"", 0), 0u)
        << error;

    EXPECT_FALSE(list.SaveToFile(dir.path().string(), error));
    EXPECT_NE(error.find(dir.path().string()), std::string::npos) << error;

    // /dev/full is written directly (never replaced) and reports the failed write.
    EXPECT_FALSE(list.SaveToFile("/dev/full", error));
    EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
    // A save that renamed a temporary file over the target would leave a regular file here, not a
    // character device.
    struct stat info {};
    ASSERT_EQ(::stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

}  // namespace
}  // namespace pictone

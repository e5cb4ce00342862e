// Which paths name the process's own descriptors, and which name the same file.
#include "platform/savefile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace pictone::test {
namespace {

namespace fs = std::filesystem;

// Each path is paired with the descriptor number expected back, -1 meaning none. err.mid is a link
// to a device path and chain.wav a link to that link, so one hop and two hops must both end at 2.
TEST(OwnDescriptor, namesOfOurDescriptors_throughLinksAndFolders) {
    TempDir dir;
    fs::create_symlink("/dev/stderr", dir.File("err.mid"));
    fs::create_symlink(dir.File("err.mid"), dir.File("chain.wav"));
    fs::create_symlink("/proc/self/fd", dir.File("fds"));
    // The process's own number must count the same as /proc/self. The -1 expected for /proc/1
    // relies on the test not being process 1 itself.
    const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
    struct Case {
        std::string path;
        int fd;
    };
    for (const Case& c : {Case{"/dev/stdout", 1}, Case{"/dev/stderr", 2}, Case{"/dev/stdin", 0},
                          Case{"/dev/fd/1", 1}, Case{"/proc/self/fd/2", 2}, Case{own + "1", 1},
                          Case{"/proc/thread-self/fd/1", 1}, Case{"//dev/./stdout", 1},
                          Case{dir.File("err.mid"), 2}, Case{dir.File("chain.wav"), 2},
                          Case{dir.File("fds") + "/1", 1},
                          // not ours, not open, or not a descriptor at all
                          Case{"/proc/1/fd/1", -1}, Case{"/proc/self/fd/987", -1},
                          Case{"/proc/self/fd/1x", -1}, Case{"/proc/self/fd", -1},
                          Case{"/dev/null", -1}, Case{dir.File("none.mus"), -1}, Case{"", -1}}) {
        EXPECT_EQ(OwnDescriptorOf(c.path), c.fd) << c.path;
    }
    // A relative path is taken from the current folder.
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process. The two checks use EXPECT, which carries on
    // after a failure, so the old folder is still put back below.
    fs::current_path("/dev");
    EXPECT_EQ(OwnDescriptorOf("stdout"), 1);
    EXPECT_EQ(OwnDescriptorOf("../proc/self/fd/2"), 2);
    fs::current_path(before);
}

TEST(SameFile, hardAndSymbolicLinksAreTheSameFile_copiesAndMissingFilesAreNot) {
    TempDir dir;
    const std::string picture = dir.Write("p.bmp", "BM");
    dir.Write("copy.bmp", "BM");
    fs::create_hard_link(picture, dir.File("hard"));
    // The target is relative and so resolves from the folder holding the link. copy.bmp has the
    // same two bytes but is a file of its own, so equal content must not be enough.
    fs::create_symlink("p.bmp", dir.File("soft"));
    EXPECT_TRUE(IsSameFile(picture, picture));
    EXPECT_TRUE(IsSameFile(dir.File("hard"), picture));
    EXPECT_TRUE(IsSameFile(dir.File("soft"), picture));
    EXPECT_FALSE(IsSameFile(dir.File("copy.bmp"), picture));
    EXPECT_FALSE(IsSameFile(dir.File("missing"), picture));
    EXPECT_FALSE(IsSameFile("", picture));
}

}  // namespace
}  // namespace pictone::test

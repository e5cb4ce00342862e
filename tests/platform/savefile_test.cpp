// The safe save: what the temporary file beside the target is and when it goes, what a commit
// leaves, the system's reason for every refusal; which paths name the process's own descriptors,
// and which name the same file.
#include "platform/savefile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/pendingfiles.h"

#include "temp_dir.h"

namespace pictone::test {
namespace {

namespace fs = std::filesystem;

// The names in the folder, sorted.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order, so the names are sorted to be comparable with
    // a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Runs each test once with the unnamed temporary file and once as on a file system without it.
class SafeSave : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (GetParam()) {
            ::setenv(kNamedTemporaryFilesVariable, "1", 1);
        } else {
            ::unsetenv(kNamedTemporaryFilesVariable);
        }
    }
    // The environment belongs to the whole process, so the variable is cleared again for tests
    // outside this suite.
    void TearDown() override { ::unsetenv(kNamedTemporaryFilesVariable); }
    bool Named() const { return GetParam(); }

    TempDir dir;
};

TEST_P(SafeSave, theTargetChangesOnlyAtCommit_andNothingElseRemains) {
    dir.Write("out.mid", "old");
    std::string error;
    {
        // The inner block ends the writer's life before the folder is looked at again, so whatever
        // its destructor does is covered too.
        SaveFileWriter file;
        ASSERT_TRUE(file.Open(dir.File("out.mid"), error)) << error;
        ASSERT_TRUE(file.Write("0123456789", error)) << error;
        // Patch overwrites in place: 0123456789 becomes 01ab456789. Writing XYZ from offset 8 then
        // replaces 89 and adds one byte, which gives 01ab4567XYZ with a size of 11.
        ASSERT_TRUE(file.Patch(2, "ab", error)) << error;
        ASSERT_TRUE(file.Seek(8, error)) << error;
        ASSERT_TRUE(file.Write("XYZ", error)) << error;
        EXPECT_EQ(file.Size(), 11);
        EXPECT_EQ(ReadFile(dir.File("out.mid")), "old");
        const std::vector<std::string> during = Names(dir.path());
        if (Named()) {
            // The temporary file has the target's name, a dot and six more characters: 8 + 6 = 14.
            // Starting with the target's name, it also sorts behind it.
            ASSERT_EQ(during.size(), 2u);
            EXPECT_EQ(during[0], "out.mid");
            EXPECT_EQ(during[1].substr(0, 8), "out.mid.");
            EXPECT_EQ(during[1].size(), 14u);
        } else {
            // An unnamed temporary file has no entry in the folder, so the target stands there
            // alone.
            EXPECT_EQ(during, std::vector<std::string>{"out.mid"});
        }
        ASSERT_TRUE(file.Commit(error)) << error;
    }
    EXPECT_EQ(ReadFile(dir.File("out.mid")), "01ab4567XYZ");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.mid"});

    // Dropped without a commit: the old file stays and the temporary file goes.
    {
        SaveFileWriter file;
        ASSERT_TRUE(file.Open(dir.File("out.mid"), error)) << error;
        ASSERT_TRUE(file.Write("new", error)) << error;
    }
    EXPECT_EQ(ReadFile(dir.File("out.mid")), "01ab4567XYZ");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.mid"});
}

// A large file is sent on its way to disk while it is written; bytes patched or rewritten after
// that are still the ones the file ends with, and a file dropped without a commit still leaves the
// old one alone.
TEST_P(SafeSave, aLargeFileSentToDiskWhileWritten_keepsLaterPatchesAndRewrites) {
    dir.Write("big.wav", "old");
    // Twenty pieces of 1 MiB make the file large enough for data to be sent to disk before the
    // patches below.
    const std::string piece(std::size_t{1} << 20, 'a');
    std::string expected;
    std::string error;
    // The round without a commit comes first. The second round checks again that the target still
    // reads "old", which holds only if the dropped writer left it alone.
    for (const bool commit : {false, true}) {
        SaveFileWriter file;
        ASSERT_TRUE(file.Open(dir.File("big.wav"), error)) << error;
        ASSERT_TRUE(file.Write("HEAD", error)) << error;
        expected = "HEAD";
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(file.Write(piece, error)) << error;
            expected += piece;
        }
        // Offset 100 lies in the first piece, which was written long before the patch.
        ASSERT_TRUE(file.Patch(100, "patched", error)) << error;
        expected.replace(100, 7, "patched");
        ASSERT_TRUE(file.Seek(0, error)) << error;
        ASSERT_TRUE(file.Write("head", error)) << error;
        expected.replace(0, 4, "head");
        // Rewriting the head left the position at 4, so the writer has to go back to the end or
        // "tail" would overwrite early bytes.
        ASSERT_TRUE(file.Seek(file.Size(), error)) << error;
        ASSERT_TRUE(file.Write("tail", error)) << error;
        expected += "tail";
        EXPECT_EQ(ReadFile(dir.File("big.wav")), "old");
        if (commit) {
            ASSERT_TRUE(file.Commit(error)) << error;
        }
    }
    // EXPECT_TRUE on the comparison, as EXPECT_EQ would print both texts of some 20 MiB on a
    // failure.
    EXPECT_TRUE(ReadFile(dir.File("big.wav")) == expected);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"big.wav"});
}

TEST_P(SafeSave, aSignalsCleanupRemovesTheTemporaryFile_andKeepsTheOldFile) {
    dir.Write("out.wav", "old");
    std::string error;
    SaveFileWriter file;
    ASSERT_TRUE(file.Open(dir.File("out.wav"), error)) << error;
    ASSERT_TRUE(file.Write("partial", error)) << error;
    // Called directly while the writer is still open, which stands for the moment a signal arrives
    // in the middle of a save. The writer is destroyed afterwards and has to cope with its
    // temporary file being gone.
    RemovePendingFiles();
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.wav"});
    EXPECT_EQ(ReadFile(dir.File("out.wav")), "old");
}

TEST_P(SafeSave, linksAreFollowed_andTheModeOfTheOldFileIsKept) {
    dir.Write("real.mus", "old");
    ::chmod(dir.File("real.mus").c_str(), 0640);
    // Both links have relative targets, which count from the folder of the link and not from the
    // current folder.
    fs::create_symlink("real.mus", dir.File("link.mus"));
    fs::create_symlink("missing.mus", dir.File("dangling.mus"));
    const std::string_view parts[] = {"new"};
    std::string error;
    ASSERT_TRUE(SaveBytes(dir.File("link.mus"), parts, error)) << error;
    // The target of this link does not exist yet; the save must create missing.mus and keep the
    // link as it is.
    ASSERT_TRUE(SaveBytes(dir.File("dangling.mus"), parts, error)) << error;
    ASSERT_TRUE(SaveBytes(dir.File("fresh.mus"), parts, error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir.File("link.mus")));
    EXPECT_TRUE(fs::is_symlink(dir.File("dangling.mus")));
    EXPECT_EQ(ReadFile(dir.File("real.mus")), "new");
    EXPECT_EQ(ReadFile(dir.File("missing.mus")), "new");
    // umask can be read only by setting it, so it is set to 0 for a moment and then put back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(::stat(dir.File("real.mus").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    ASSERT_EQ(::stat(dir.File("fresh.mus").c_str(), &info), 0);
    // A new file gets the usual mode for created files: with a mask of 022 that is 0666 less 022,
    // or 0644. The replaced file keeps its 0640 whatever the mask is.
    EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask);
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"dangling.mus", "fresh.mus", "link.mus",
                                                           "missing.mus", "real.mus"}));
}

// The error of opening path for a save, in a child process that first runs `prepare` (which may
// drop privileges or mount); "skip" when prepare fails.
std::string OpenErrorInChild(const std::string& path, const std::function<bool()>& prepare) {
    // The child sends its result through a pipe, because what `prepare` does to a process (giving
    // up its user, changing its mounts) cannot simply be undone and must not reach the other
    // tests.
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return "pipe failed";
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe[0]);
        std::string error = "skip";
        if (prepare()) {
            SaveFileWriter file;
            // Open fills `error` with the system's reason when it fails; on success the text
            // "opened" makes sure that no expected message can match.
            error = file.Open(path, error) ? "opened" : error;
        }
        const ssize_t written = ::write(pipe[1], error.data(), error.size());
        ::_exit(written == static_cast<ssize_t>(error.size()) ? 0 : 1);
    }
    ::close(pipe[1]);
    std::string text;
    char buffer[512];
    // read answers 0 only once no write end is open any more, so the parent must have closed its
    // own copy first or this loop would never end.
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe[0]);
    ::waitpid(pid, nullptr, 0);
    return text;
}

TEST_P(SafeSave, aReadOnlyFileSystem_givesTheSystemsReasonForNewAndExistingFiles) {
    fs::create_directory(dir.File("d"));
    dir.Write("d/out.mid", "old");
    const std::string folder = dir.File("d");
    // The order matters. A mount namespace of its own and private propagation keep the changes
    // from the rest of the system; binding the folder onto itself makes it a mount point, which
    // the last call can then turn read-only by itself. Where the rights for this are missing, a
    // step fails and the test is skipped.
    const auto readOnly = [&folder] {
        return ::unshare(CLONE_NEWNS) == 0 &&
               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
               ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                       nullptr) == 0;
    };
    for (const std::string name : {"d/out.mid", "d/new.mid"}) {
        SCOPED_TRACE(name);
        const std::string error = OpenErrorInChild(dir.File(name), readOnly);
        if (error == "skip") {
            GTEST_SKIP() << "no mount namespace here";
        }
        EXPECT_EQ(error,
                  "Unable to create file \"" + dir.File(name) + "\" (Read-only file system)");
    }
    // The mount was read-only just in the child's namespace; the test process still sees the
    // ordinary folder and the old content.
    EXPECT_EQ(ReadFile(dir.File("d/out.mid")), "old");
}

TEST_P(SafeSave, anUnprivilegedUser_getsPermissionDeniedAndTheOldFileStays) {
    // Root reads and writes whatever the modes say; the user "nobody" does not.
    ::chmod(dir.path().c_str(), 0755);
    // Two folders with a read-only file in each: "locked" refuses new entries, while "open" lets
    // anybody create and rename.
    for (const std::string folder : {"locked", "open"}) {
        fs::create_directory(dir.File(folder));
        dir.Write(folder + "/ro.mid", "old");
        ::chmod(dir.File(folder + "/ro.mid").c_str(), 0444);
    }
    ::chmod(dir.File("locked").c_str(), 0555);
    ::chmod(dir.File("open").c_str(), 0777);
    // The group goes first, because after setuid the process no longer has the right to change it.
    const auto nobody = [] { return ::setgid(65534) == 0 && ::setuid(65534) == 0; };
    // In open/ro.mid the folder would allow the old file to be replaced by a rename, so the
    // refusal must come from the mode of the file itself.
    for (const std::string name : {"locked/ro.mid", "locked/new.mid", "open/ro.mid"}) {
        SCOPED_TRACE(name);
        const std::string error = OpenErrorInChild(dir.File(name), nobody);
        if (error == "skip") {
            GTEST_SKIP() << "cannot become another user here";
        }
        EXPECT_EQ(error, "Unable to create file \"" + dir.File(name) + "\" (Permission denied)");
    }
    EXPECT_EQ(ReadFile(dir.File("locked/ro.mid")), "old");
    EXPECT_EQ(ReadFile(dir.File("open/ro.mid")), "old");
    // The refused save must not leave a temporary file, which this user could well have created
    // here.
    EXPECT_EQ(Names(dir.File("open")), std::vector<std::string>{"ro.mid"});
}

TEST_P(SafeSave, missingFoldersAndFolderTargets_nameTheSystemsReason) {
    fs::create_directory(dir.File("sub"));
    struct Case {
        std::string path;
        const char* reason;
    };
    // The message must repeat the path as it was given, with its trailing slash or as an empty
    // name. The fourth case uses an ordinary file as a folder, which has a reason of its own
    // beside the folder that is missing.
    for (const Case& c :
         {Case{dir.File("sub"), "Is a directory"}, Case{dir.File("sub") + "/", "Is a directory"},
          Case{dir.File("none/x.mid"), "No such file or directory"},
          Case{dir.Write("file", "") + "/x.mid", "Not a directory"},
          Case{"", "No such file or directory"}}) {
        SCOPED_TRACE(c.path);
        SaveFileWriter file;
        std::string error;
        EXPECT_FALSE(file.Open(c.path, error));
        EXPECT_EQ(error, "Unable to create file \"" + c.path + "\" (" + c.reason + ")");
    }
}

INSTANTIATE_TEST_SUITE_P(Temporary, SafeSave, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Gives the two runs of a test readable endings in place of 0 and 1.
                             return info.param ? "named" : "unnamed";
                         });

TEST(OwnDescriptor, namesOfOurDescriptors_throughLinksAndFolders) {
    TempDir dir;
    // chain.wav leads to err.mid and that to /dev/stderr, so the answer takes more than one step;
    // the link "fds" stands for a folder in the middle of a path.
    fs::create_symlink("/dev/stderr", dir.File("err.mid"));
    fs::create_symlink(dir.File("err.mid"), dir.File("chain.wav"));
    fs::create_symlink("/proc/self/fd", dir.File("fds"));
    const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
    struct Case {
        std::string path;
        int fd;
    };
    // Besides the usual names, the list has an extra slash and a dot, and a number with a letter
    // behind it, which must not be read as descriptor 1. Paths that lead to no descriptor of this
    // process answer -1.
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
    // The current folder belongs to the whole process, so it is put back at the end for the tests
    // that follow.
    fs::current_path("/dev");
    EXPECT_EQ(OwnDescriptorOf("stdout"), 1);
    EXPECT_EQ(OwnDescriptorOf("../proc/self/fd/2"), 2);
    fs::current_path(before);
}

TEST(SameFile, hardAndSymbolicLinksAreTheSameFile_copiesAndMissingFilesAreNot) {
    TempDir dir;
    const std::string picture = dir.Write("p.bmp", "BM");
    // The same bytes as the picture in a file of its own, so comparing contents instead of
    // identity would give the wrong answer.
    dir.Write("copy.bmp", "BM");
    fs::create_hard_link(picture, dir.File("hard"));
    fs::create_symlink("p.bmp", dir.File("soft"));
    EXPECT_TRUE(IsSameFile(picture, picture));
    EXPECT_TRUE(IsSameFile(dir.File("hard"), picture));
    EXPECT_TRUE(IsSameFile(dir.File("soft"), picture));
    EXPECT_FALSE(IsSameFile(dir.File("copy.bmp"), picture));
    // A path that leads to no file is the same as nothing, even when the other side exists.
    EXPECT_FALSE(IsSameFile(dir.File("missing"), picture));
    EXPECT_FALSE(IsSameFile("", picture));
}

}  // namespace
}  // namespace pictone::test

// The files a signal must not leave behind: registered ones are removed, released ones stay, and
// the process still ends by the signal that ended it.
#include "platform/pendingfiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace pictone::test {
namespace {

namespace fs = std::filesystem;

// The tests claim names in a process-wide table and then check which files are gone after a
// cleanup. A claim takes a folder descriptor and a name and answers a slot number, by which the
// entry is later renamed or released. Because the tests in one process share the table, each gives
// back the slots it claims. The signal tests claim in a forked child instead, so neither the
// handlers nor the claims reach the test process.
class PendingFiles : public ::testing::Test {
  protected:
    void SetUp() override { folder = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY); }
    void TearDown() override { ::close(folder); }

    TempDir dir;
    int folder = -1;
};

TEST_F(PendingFiles, registeredFilesAreRemoved_releasedAndRenamedAwayOnesStay) {
    dir.Write("a.wav.abcdef", "a");
    dir.Write("b.mid.ghijkl", "b");
    dir.Write("c.mus.first1", "c");
    dir.Write("c.mus.second", "c");
    const int a = ClaimPendingFile(folder, "a.wav.abcdef");
    const int b = ClaimPendingFile(folder, "b.mid.ghijkl");
    const int c = ClaimPendingFile(folder, "c.mus.first1");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_GE(c, 0);
    // Both names exist on disk and the call changes just the registered one, so the cleanup must
    // take the second file and leave the first.
    RenamePendingFile(c, "c.mus.second");
    ReleasePendingFile(b);
    RemovePendingFiles();
    EXPECT_FALSE(fs::exists(dir.File("a.wav.abcdef")));
    EXPECT_TRUE(fs::exists(dir.File("b.mid.ghijkl")));
    EXPECT_TRUE(fs::exists(dir.File("c.mus.first1")));
    EXPECT_FALSE(fs::exists(dir.File("c.mus.second")));
    // Slot b was released above; giving back these two leaves the table as this test found it.
    ReleasePendingFile(a);
    ReleasePendingFile(c);
}

TEST_F(PendingFiles, aFullTableAnswersMinusOne_andAReleasedSlotIsUsedAgain) {
    std::vector<int> slots;
    for (int slot = ClaimPendingFile(folder, "x"); slot >= 0;
         slot = ClaimPendingFile(folder, "x")) {
        slots.push_back(slot);
        // Ends the loop with a failure if the table never reports that it is full.
        ASSERT_LT(slots.size(), 1000u);
    }
    EXPECT_GE(slots.size(), 16u);
    ReleasePendingFile(slots.back());
    // The table is full but for the slot just released, so the new claim must get that same
    // number. The loop below then frees it along with the rest.
    EXPECT_EQ(ClaimPendingFile(folder, "y"), slots.back());
    for (const int slot : slots) {
        ReleasePendingFile(slot);
    }
    ReleasePendingFile(-1);  // ignored
}

// What a child that installs the cleanup, registers `name` and receives `signal` ends with.
int StatusAfterSignal(int folder, const char* name, int signal, bool ignoredBefore) {
    // The signal is meant to end the process, so it is raised in a child.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(signal, ignoredBefore ? SIG_IGN : SIG_DFL);
        // The disposition is set before this call, since the cleanup has to find out that a signal
        // was already ignored. Exit code 7 is reached when raise returns, that is, when the signal
        // did not end the child.
        InstallPendingFileCleanup();
        ClaimPendingFile(folder, name);
        ::raise(signal);
        ::_exit(7);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

TEST_F(PendingFiles, eachSignalRemovesTheFilesAndStillEndsTheProcess) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        // Written anew for each signal, because the child before has removed it.
        dir.Write("out.flac.Ab12Cd", "partial");
        const int status = StatusAfterSignal(folder, "out.flac.Ab12Cd", signal, false);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_FALSE(fs::exists(dir.File("out.flac.Ab12Cd")));
    }
}

TEST_F(PendingFiles, aSignalIgnoredAtStart_staysIgnored) {
    dir.Write("out.wav.nohup1", "partial");
    const int status = StatusAfterSignal(folder, "out.wav.nohup1", SIGHUP, true);
    ASSERT_TRUE(WIFEXITED(status));
    // The child's own code 7 shows that it ran on past the signal, as a program started under
    // nohup should.
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

}  // namespace
}  // namespace pictone::test

// Messages of FluidSynth and of the libraries it loads (GLib, libinstpatch) never reach standard
// error once FluidSynth has been silenced. Each case runs in a child process of its own, since
// silencing lasts for the rest of a process.
#include <fluidsynth.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "sound/bankrenderer.h"
#include "temp_dir.h"
#include "test_bank.h"

namespace pictone::test {
namespace {

// What `body` writes to standard error in a child process.
template <class Body>
std::string StandardErrorOf(Body body) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        body();
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string written;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        written.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << written;
    return written;
}

// FluidSynth given a bank cut short: it fails, and libinstpatch, tried next, complains through
// GLib; then GLib's own messages at every level, plain and structured.
void LoadBrokenBankAndLog(const std::string& path) {
    fluid_settings_t* settings = new_fluid_settings();
    fluid_synth_t* synth = new_fluid_synth(settings);
    fluid_synth_sfload(synth, path.c_str(), 1);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    g_message("a message");
    g_warning("a warning");
    g_critical("a critical");
    g_log("libInstPatch", G_LOG_LEVEL_WARNING, "a warning of a domain");
    g_log_structured("GLib", G_LOG_LEVEL_WARNING, "MESSAGE", "a structured warning");
}

TEST(LibraryLogTest, silencedFluidSynth_letsNoLineOfItsLibrariesReachStandardError) {
    TempDir dir;
    const std::string bank = MakeBank({});
    const std::string path = dir.Write("cut.sf2", bank.substr(0, bank.size() / 2));
    // Not silenced, the same calls do write: the case shows what is kept off.
    const std::string loud = StandardErrorOf([&] { LoadBrokenBankAndLog(path); });
    EXPECT_NE(loud.find("a critical"), std::string::npos) << loud;
    EXPECT_NE(loud.find("a structured warning"), std::string::npos) << loud;
    EXPECT_NE(loud.find("cut.sf2"), std::string::npos) << loud;
    EXPECT_EQ(StandardErrorOf([&] {
                  SilenceFluidSynth();
                  SilenceFluidSynth();  // a second call changes nothing
                  LoadBrokenBankAndLog(path);
              }),
              "");
}

}  // namespace
}  // namespace pictone::test

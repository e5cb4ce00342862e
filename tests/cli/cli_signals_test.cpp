// A conversion ended by Ctrl+C, a kill or a closed terminal while it writes: the temporary file
// beside the output goes, the old output stays as it was, and the process still ends by the signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli_fixture.h"
#include "platform/savefile.h"

namespace pictone::test {
namespace {

namespace fs = std::filesystem;

// Starts pictone with args in folder, without a display and with named temporary files, as on a
// file system without O_TMPFILE; its output is thrown away.
pid_t Start(const std::string& folder, const std::vector<std::string>& args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv(kNamedTemporaryFilesVariable, "1", 1);
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0 || ::chdir(folder.c_str()) != 0) {
            ::_exit(127);
        }
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        const std::string program = PictoneBinary();
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

// Whether a temporary file for `output` (output.XXXXXX) holding some bytes is in folder.
bool HasTemporaryFile(const fs::path& folder, const std::string& output) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        std::error_code ignored;
        if (name.size() == output.size() + 7 && name.rfind(output + ".", 0) == 0 &&
            fs::file_size(entry.path(), ignored) > 0) {
            return true;
        }
    }
    return false;
}

class Signals : public CliTest {};

TEST_F(Signals, aSignalMidWrite_removesTheTemporaryFileAndKeepsTheOldOutput) {
    // Long enough that every kind is still writing when the signal comes.
    const int width = 200000;
    std::vector<Colour> pixels;
    for (int i = 0; i < width; ++i) {
        pixels.push_back(std::vector<Colour>{kRed, kBlack, 0x00FF00, 0xFF0000}[i * 7 % 4]);
    }
    dir.Write("big.bmp", MakeBmp24(width, 1, pixels));
    struct Case {
        std::string output;
        int signal;
    };
    for (const Case& c :
         {Case{"out.wav", SIGTERM}, Case{"out.flac", SIGINT}, Case{"out.ogg", SIGHUP},
          Case{"out.aiff", SIGTERM}, Case{"out.mp3", SIGINT}}) {
        SCOPED_TRACE(c.output);
        dir.Write(c.output, "old");
        const pid_t pid = Start(dir.path().string(), {"-o", c.output, "big.bmp"});
        ASSERT_GT(pid, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool seen = false;
        while (!(seen = HasTemporaryFile(dir.path(), c.output)) &&
               std::chrono::steady_clock::now() < deadline &&
               ::waitpid(pid, nullptr, WNOHANG) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(seen) << "no temporary file appeared while the output was written";
        ::kill(pid, c.signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        EXPECT_EQ(ReadFile(dir.File(c.output)), "old");
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"big.bmp", c.output}));
        fs::remove(dir.File(c.output));
    }
}

}  // namespace
}  // namespace pictone::test

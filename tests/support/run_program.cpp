/*
 * Starts a program in a forked child, collects its two output streams through pipes and returns
 * them with its exit status. The child sets up environment, directory and streams before execv;
 * the parent reads from both pipes first and waits for the child afterwards.
 */
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace pictone::test {

std::string PictoneBinary() {
    return PICTONE_BINARY;
}

ProgramResult RunProgram(const std::vector<std::string>& args, const ProgramOptions& options) {
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps the original pipe ends out of the new program; the copies made by dup2
    // stay open.
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const std::string program = options.program.empty() ? PictoneBinary() : options.program;
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "LANG", "LC_ALL", "LC_MESSAGES", "QT_QPA_PLATFORM"}) {
            ::unsetenv(name);
        }
        for (const auto& name : options.unset) {
            ::unsetenv(name.c_str());
        }
        // Set after the removals, so a name listed in env wins over both.
        for (const auto& [name, value] : options.env) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        // A relative stdoutFile or program path is resolved from the new directory. Status 127
        // also stands for a failed execv.
        if (!options.workdir.empty() && ::chdir(options.workdir.c_str()) != 0) {
            ::_exit(127);
        }
        if (!options.stdoutFile.empty()) {
            const int fd = ::open(options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 1);
        } else {
            ::dup2(outPipe[1], 1);
        }
        ::dup2(errPipe[1], 2);
        const int devnull = ::open("/dev/null", O_RDONLY);
        ::dup2(devnull, 0);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);

    ProgramResult result;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    char buffer[65536];
    // Both pipes are read in one loop: draining one first could leave the program blocked on the
    // other once that is full.
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A closed pipe with nothing left may report POLLHUP alone; read then returns 0.
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP)) != 0) {
                const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                if (n <= 0) {
                    ::close(fds[i].fd);
                    // poll skips entries with a negative descriptor.
                    fds[i].fd = -1;
                    --open;
                } else {
                    sinks[i]->append(buffer, static_cast<std::size_t>(n));
                }
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace pictone::test

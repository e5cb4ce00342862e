// Runs the built pictone binary as a user would, without a display, and captures what it prints.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace pictone::test {

struct ProgramResult {
    int status = -1;  // exit status; -1 when the program did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

struct ProgramOptions {
    // Extra environment settings; a pair with an empty value sets the variable to "".
    std::vector<std::pair<std::string, std::string>> env;
    // Variables removed from the environment (DISPLAY and WAYLAND_DISPLAY always are, and so are
    // LANG, LC_ALL and LC_MESSAGES unless env sets them).
    std::vector<std::string> unset;
    std::string workdir;     // empty: the current directory
    std::string program;     // empty: the pictone binary of this build
    std::string stdoutFile;  // when set, standard output goes to this file instead
};

ProgramResult RunProgram(const std::vector<std::string>& args, const ProgramOptions& options = {});

// The pictone binary of this build.
std::string PictoneBinary();

}  // namespace pictone::test

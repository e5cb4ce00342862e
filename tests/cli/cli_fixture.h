// A temporary directory with small pictures to run the program on.
#pragma once

#include <gtest/gtest.h>

#include "bmp_writer.h"
#include "run_program.h"
#include "temp_dir.h"

namespace pictone::test {

class CliTest : public ::testing::Test {
  protected:
    // The worked example: a 4 × 2 picture, top row red, bottom row black, black, red, red.
    std::string WriteExample(const std::string& name = "pic.bmp") {
        return dir.Write(name,
                         MakeBmp24(4, 2, PixelsFromRows({"RRRR", "KKRR"}, "RK", {kRed, kBlack})));
    }
    // A picture of `count` distinct colours, one per column, `height` rows.
    std::string WriteColours(const std::string& name, int count, int height = 1) {
        std::vector<Colour> pixels;
        for (int y = 0; y < height; ++y) {
            for (int i = 0; i < count; ++i) {
                pixels.push_back(static_cast<Colour>(i * 0x0F0F0F));
            }
        }
        return dir.Write(name, MakeBmp24(count, height, pixels));
    }
    ProgramResult Run(const std::vector<std::string>& args) {
        ProgramOptions options;
        options.workdir = dir.path().string();
        return RunProgram(args, options);
    }
    // A run whose standard error (and output) is a terminal: script(1) gives it a
    // pseudo-terminal and copies what it writes there to `out`, line ends as LF.
    ProgramResult RunAtTerminal(const std::vector<std::string>& args) {
        const auto quote = [](const std::string& word) {
            std::string quoted = "'";
            for (const char c : word) {
                quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
            }
            return quoted + "'";
        };
        std::string command = quote(PictoneBinary());
        for (const std::string& arg : args) {
            command += " " + quote(arg);
        }
        ProgramOptions options;
        options.workdir = dir.path().string();
        options.program = "/usr/bin/script";
        ProgramResult result = RunProgram({"-qec", command, "/dev/null"}, options);
        std::erase(result.out, '\r');
        return result;
    }

    TempDir dir;
};

// The worked example's score with its CR LF line ends.
inline const std::string kExampleScore =
    "*COLR\"A(FF0000) B(000000)\"\r\n"
    "\r\n"
    "*MARK\"\"\r\n"
    "@AB T0\r\n"
    "\\=%%125\r\n"
    "*FING\"v0?0p0q0x1\"\r\n"
    "\r\n"
    "#A0 o9c32c[o8bo9c],\r\n"
    "#B0 o8b32b__\r\n"
    "\r\n"
    "%\r\n"
    "*FING\"v100o4\"\r\n"
    "*MARK\"\"\r\n";

}  // namespace pictone::test

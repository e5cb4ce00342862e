// Fuzz target: an argument vector (the input split at NUL bytes) parsed, validated and, when the
// run would convert, turned into a score in memory (nothing is saved). It runs in a scratch
// folder holding a few small pictures, so that file arguments can name them.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "app/commandline.h"
#include "app/validation.h"
#include "engine/scorebuilder.h"
#include "fuzz_engine.h"

namespace {

// A bottom-up 24-bit BMP of width × height pixels, colour(x, y) giving 0xRRGGBB for row y
// counted from the top.
template <class ColourAt>
std::string Bmp24(int width, int height, ColourAt colour) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const int size = 54 + rowBytes * height;
    std::string file(static_cast<std::size_t>(size), '\0');
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            file[static_cast<std::size_t>(at + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(size));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    file[26] = 1;
    file[28] = 24;
    for (int y = 0; y < height; ++y) {
        const int at = 54 + (height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colour(x, y);
            file[static_cast<std::size_t>(at + 3 * x)] = static_cast<char>(c & 0xFF);
            file[static_cast<std::size_t>(at + 3 * x + 1)] = static_cast<char>((c >> 8) & 0xFF);
            file[static_cast<std::size_t>(at + 3 * x + 2)] = static_cast<char>((c >> 16) & 0xFF);
        }
    }
    return file;
}

// Makes the scratch folder the working directory and puts the pictures in it.
void PreparePictures() {
    using pictone::fuzz::WriteFile;
    const std::string& folder = pictone::fuzz::ScratchFolder();
    if (chdir(folder.c_str()) != 0) {
        std::abort();
    }
    WriteFile("a.bmp",
              Bmp24(5, 4, [](int x, int y) { return (x + y) % 3 == 0 ? 0xFF0000u : 0xFFFFFFu; }));
    WriteFile("b.bmp", Bmp24(17, 2, [](int x, int y) {
                  return static_cast<std::uint32_t>(x * 0x0F0F0F + y);
              }));
    WriteFile("c.bmp",
              Bmp24(18, 1, [](int x, int) { return static_cast<std::uint32_t>(x * 0x0E0E0E); }));
    WriteFile("t.bmp", Bmp24(1, 76, [](int, int y) { return static_cast<std::uint32_t>(y % 2); }));
    WriteFile("h.bmp", Bmp24(3, 75, [](int x, int y) { return x == y % 3 ? 0x00FF00u : 0u; }));
    WriteFile("x.txt", "not a picture");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    PreparePictures();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pictone;
    std::vector<std::string> args{"pictone"};
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (size > 0) {
        args.push_back(current);
    }

    fuzz::Conversion run;
    ParseCommandLine(args, run.options);
    if (!ValidateOptions(run.options, run.settings, run.engine) || run.settings.WizardMode) {
        return 0;
    }
    try {
        BuildScore(run.state);
    } catch (const std::bad_alloc&) {
        // The driver reports this; a fuzzed note length may make a score too large to hold.
    }
    return 0;
}

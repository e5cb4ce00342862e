// genpicture: writes a large test picture, a 24-bit BMP unless -f asks for another format.
//
//   genpicture [-b] [-f png|gif] WIDTH HEIGHT COLOURS OUT
//
// WIDTH and HEIGHT in pixels (at least 1), COLOURS the number of distinct colours (1 to
// 16,777,216). The picture is made of one-coloured blocks of 6 columns by 3 rows, like notes in
// pixel art; every colour appears at least once when there are enough blocks. For example
// `genpicture 1000000 75 16 wide.bmp` writes the 225 MB picture of the load benchmark.
// With -b the picture is busy instead: every row is runs of 1 to 8 pixels of random colours, so
// that nearly every column differs from the one before it.
// With -f png or -f gif the (not busy) picture is written as an 8-bit palette PNG or as a GIF, of
// at most 256 colours; a GIF wider than 65,535 columns is an animation of equal frames, which
// load side by side as the one picture.
// Exit status 0 on success, 1 on a bad argument or a failed write.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "picturegen.h"

namespace {

bool ReadNumber(const char* text, long most, int& value) {
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || number < 1 || number > most) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool busy = argc > 1 && std::string(argv[1]) == "-b";
    if (busy) {
        --argc;
        ++argv;
    }
    std::string format = "bmp";
    if (argc > 2 && std::string(argv[1]) == "-f") {
        format = argv[2];
        argc -= 2;
        argv += 2;
    }
    int width = 0;
    int height = 0;
    int colours = 0;
    if (argc != 5 || !ReadNumber(argv[1], 0x7FFFFFFF, width) ||
        !ReadNumber(argv[2], 0x7FFFFFFF, height) || !ReadNumber(argv[3], 1 << 24, colours) ||
        (format != "bmp" && (busy || colours > 256 || (format != "png" && format != "gif")))) {
        std::fprintf(stderr, "usage: genpicture [-b] [-f png|gif] WIDTH HEIGHT COLOURS OUT\n");
        return 1;
    }
    using pictone::bench::IndexedFormat;
    bool written = false;
    if (format != "bmp") {
        written = pictone::bench::WriteIndexedPicture(
            width, height, colours, format == "png" ? IndexedFormat::kPng : IndexedFormat::kGif,
            argv[4]);
    } else {
        written = busy ? pictone::bench::WriteBusyPicture(width, height, colours, argv[4])
                       : pictone::bench::WritePicture(width, height, colours, argv[4]);
    }
    if (!written) {
        std::fprintf(stderr, "genpicture: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}

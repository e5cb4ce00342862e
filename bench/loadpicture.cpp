// loadpicture: loads a picture file the way the program does and prints what it holds.
//
//   loadpicture FILE
//
// Prints "WIDTH x HEIGHT, N colours" (N is the size of the colour table, or "more than 256")
// and exits 0, or prints "cannot load FILE" and exits 1. Used by load-benchmark.sh to time a
// load in a process of its own.
#include <cstdio>

#include "picture/bitmap.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: loadpicture FILE\n");
        return 1;
    }
    pictone::Bitmap picture;
    if (!picture.LoadFromFile(argv[1])) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    if (picture.IsIndexed()) {
        std::printf("%d x %d, %zu colours\n", picture.Width(), picture.Height(),
                    picture.IndexColours().size());
    } else {
        std::printf("%d x %d, more than 256 colours\n", picture.Width(), picture.Height());
    }
    return 0;
}

// latecolourgif: writes an animated GIF whose frames load side by side as one wide picture of
// `colours` colours, where the last colour appears only in the last pixel of the last frame.
//
//   latecolourgif [-l] FRAMES FRAME_WIDTH HEIGHT COLOURS OUT
//
// With -l each frame has a local table whose entries past the colours used are colours of its own,
// so that the tables hold more than 256 colours in all (the decoder then holds colour values).
//
// With 128 frames of 32,768 columns and 75 rows it is the widest picture a GIF can hold, refused
// for its 18th colour (COLOURS 18) only once its last frame is decoded. Used by
// gif-refusal-benchmark.sh.
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool Write(int frames, int width, int height, int colours, bool local, const std::string& path) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (gif == nullptr) {
        return false;
    }
    int size = 2;
    while (size < colours) {
        size *= 2;
    }
    std::vector<GifColorType> table(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
    for (int n = 0; n < colours; ++n) {
        // Distinct colours: the red channel alone tells them apart.
        table[static_cast<std::size_t>(n)] =
            GifColorType{static_cast<GifByteType>(10 * n), 40, 200};
    }
    if (local && size == colours) {
        size *= 2;  // room for the frame's own colours
        table.resize(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
    }
    ColorMapObject* map = GifMakeMapObject(size, table.data());
    bool ok = map != nullptr && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
    std::vector<GifPixelType> row(static_cast<std::size_t>(width));
    for (int f = 0; f < frames && ok; ++f) {
        if (local) {
            for (int n = colours; n < size; ++n) {
                map->Colors[n] =
                    GifColorType{static_cast<GifByteType>(f), static_cast<GifByteType>(n), 7};
            }
        }
        ok = EGifPutImageDesc(gif, 0, 0, width, height, false, local ? map : nullptr) == GIF_OK;
        for (int y = 0; y < height && ok; ++y) {
            // Blocks of 4 × 3 pixels, each of one of the first colours - 1.
            for (int x = 0; x < width; ++x) {
                row[static_cast<std::size_t>(x)] =
                    static_cast<GifPixelType>((x / 4 + y / 3 + f) % (colours - 1));
            }
            if (f == frames - 1 && y == height - 1) {
                row.back() = static_cast<GifPixelType>(colours - 1);
            }
            ok = EGifPutLine(gif, row.data(), width) == GIF_OK;
        }
    }
    GifFreeMapObject(map);
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

}  // namespace

int main(int argc, char** argv) {
    const bool local = argc == 7 && std::string(argv[1]) == "-l";
    if (argc != 6 + (local ? 1 : 0)) {
        std::fprintf(stderr, "usage: latecolourgif [-l] FRAMES FRAME_WIDTH HEIGHT COLOURS OUT\n");
        return 2;
    }
    char** args = argv + (local ? 1 : 0);
    const int frames = std::atoi(args[1]);
    const int width = std::atoi(args[2]);
    const int height = std::atoi(args[3]);
    const int colours = std::atoi(args[4]);
    if (frames < 1 || width < 1 || width > 65535 || height < 1 || height > 65535 || colours < 2 ||
        colours > 256) {
        std::fprintf(stderr, "latecolourgif: bad size\n");
        return 2;
    }
    if (!Write(frames, width, height, colours, local, args[5])) {
        std::fprintf(stderr, "latecolourgif: cannot write %s\n", args[5]);
        return 1;
    }
    return 0;
}

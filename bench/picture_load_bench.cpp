// Load time of pictures, in process: a 75-row 24-bit BMP of 16 colours at several widths, and
// of more than 256 colours (the picture then holds colour values).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "picture/bitmap.h"
#include "picturegen.h"

namespace {

std::string PicturePath(int width, int colours) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("pictone-bench-" + std::to_string(width) + "x75-" + std::to_string(colours) + ".bmp");
    // An existing file of the same width and colour count is reused, so the name must carry both
    // values.
    if (!std::filesystem::exists(path)) {
        pictone::bench::WritePicture(width, 75, colours, path.string());
    }
    return path.string();
}

void LoadBmp(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int colours = static_cast<int>(state.range(1));
    // The picture is made before the timed loop starts, so writing it does not count as load time.
    const std::string path = PicturePath(width, colours);
    for (auto _ : state) {
        // Declared inside the loop, so every pass loads into a fresh Bitmap and its destruction is
        // timed too.
        pictone::Bitmap picture;
        if (!picture.LoadFromFile(path)) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(picture.Width());
    }
    state.SetItemsProcessed(state.iterations() * width * 75);
    // Three bytes per pixel: a width of 1,000,000 gives 225,000,000 bytes per load.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(width) * 75 * 3);
    std::filesystem::remove(path);
}

// Each pair is width, then colours, matching range(0) and range(1).
BENCHMARK(LoadBmp)
    ->Args({10000, 16})
    ->Args({100000, 16})
    ->Args({1000000, 16})
    ->Args({100000, 1000})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

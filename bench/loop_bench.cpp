// loop_bench: what a wrap costs the worker that feeds Play's device, a block of 1,024 samples at a
// time, as Play renders them.
//
//   loop_bench PICTURE.bmp FIRST COUNT [SECONDS] [-H]
//
// Loads the picture as the command line does and renders SECONDS (default 60) of sound twice,
// block by block: columns FIRST to FIRST + COUNT − 1 looped (a wrap every pass), and a picture
// made of those columns laid side by side as often as the seconds need (no wrap at all). The
// samples must be the same; prints for each the first block, the mean and the slowest of the
// others in microseconds, and the wraps. -H holds the runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/commandlineoptions.h"
#include "engine/bitmaploader.h"
#include "engine/converterstate.h"
#include "formats/outputfile.h"
#include "music/walknotes.h"
#include "sound/bankrenderer.h"
#include "sound/synthesiser.h"

using namespace pictone;
using Clock = std::chrono::steady_clock;

namespace {

struct Timing {
    double firstUs = 0;
    double meanUs = 0;
    double slowestUs = 0;
};

// Renders `samples` samples of notes in blocks of 1,024, timing each block.
Timing RenderBlocks(NoteSource& notes, const MusicTiming& timing, std::int64_t samples,
                    std::vector<std::int16_t>& out) {
    const std::unique_ptr<SampleSource> source = MakeSampleSource(notes, timing, kSampleRate, "");
    out.assign(static_cast<std::size_t>(samples), 0);
    Timing result;
    std::int64_t blocks = 0;
    double total = 0;
    for (std::int64_t at = 0; at < samples; at += 1024) {
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(1024, samples - at));
        const Clock::time_point start = Clock::now();
        source->Render(std::span<std::int16_t>(out.data() + at, count));
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        // The first block starts the source (its first notes are read): not a wrap's cost.
        if (at == 0) {
            result.firstUs = us;
            continue;
        }
        total += us;
        result.slowestUs = std::max(result.slowestUs, us);
        ++blocks;
    }
    result.meanUs = blocks > 0 ? total / static_cast<double>(blocks) : 0;
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s PICTURE.bmp FIRST COUNT [SECONDS] [-H]\n", argv[0]);
        return 2;
    }
    CommandLineOptions options;
    RunSettings run;
    ConverterState state;
    ResStrs texts;
    InitProgramState(options, run, state);
    ConsoleOutput console;
    Messages messages(console, run);
    const AppContext engine{state, options, texts, messages};
    if (!LoadBitmap(engine, argv[1])) {
        return 1;
    }
    const int first = std::atoi(argv[2]);
    const int count = std::atoi(argv[3]);
    const double seconds = argc > 4 && argv[4][0] != '-' ? std::atof(argv[4]) : 60.0;
    const bool hold = std::strcmp(argv[argc - 1], "-H") == 0;
    const Bitmap& picture = *state.Picture;
    if (first < 0 || count < 1 || first + count > picture.Width()) {
        std::fprintf(stderr, "the columns are not in the picture\n");
        return 1;
    }
    Settings settings = SettingsOf(state);
    for (TrackChoice& track : settings.music.tracks) {
        track.hold = hold;
    }
    MusicTiming timing;
    if (!MusicTimingOf(engine, timing)) {
        return 1;
    }
    const auto samples = static_cast<std::int64_t>(seconds * kSampleRate);
    const std::int64_t passes =
        samples / std::max<std::int64_t>(1, ColumnStartSample(timing, count, kSampleRate)) + 2;

    // The columns laid side by side, as many passes as the seconds hold.
    std::vector<Colour> laid;
    for (int y = 0; y < picture.Height(); ++y) {
        for (std::int64_t pass = 0; pass < passes; ++pass) {
            for (int x = first; x < first + count; ++x) {
                laid.push_back(picture.Pixel(x, y));
            }
        }
    }
    Bitmap side;
    side.Assign(static_cast<int>(passes) * count, picture.Height(), laid);

    std::vector<std::int16_t> looped;
    std::vector<std::int16_t> straight;
    // A first rendering warms what the synthesiser makes once for the process (its wave tables).
    {
        std::vector<std::int16_t> warm;
        const std::unique_ptr<NoteSource> once =
            MakeScoreNotes(side, PaletteOf(state), settings, timing);
        RenderBlocks(*once, timing, samples / 10, warm);
    }
    const std::unique_ptr<NoteSource> loop = MakeScoreNotes(
        picture, PaletteOf(state), settings, timing, PlaySpan{first, count, PlaySpan::kEndless});
    const Timing wrapping = RenderBlocks(*loop, timing, samples, looped);
    const std::unique_ptr<NoteSource> whole =
        MakeScoreNotes(side, PaletteOf(state), settings, timing);
    const Timing plain = RenderBlocks(*whole, timing, samples, straight);
    const bool same = hold || looped == straight;
    std::printf(
        "wraps %lld  looped first_us %.1f mean_us %.2f slowest_us %.1f  laid-out first_us %.1f "
        "mean_us %.2f slowest_us %.1f  samples %s\n",
        static_cast<long long>(passes - 2), wrapping.firstUs, wrapping.meanUs, wrapping.slowestUs,
        plain.firstUs, plain.meanUs, plain.slowestUs,
        hold   ? "(held: the passes strike afresh)"
        : same ? "equal"
               : "DIFFER");
    return same ? 0 : 1;
}

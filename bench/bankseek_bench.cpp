// bankseek_bench: how soon Play through a sound bank sounds when it starts at a picture's last
// column, which needs every column before it rendered (FluidSynth cannot start in the middle).
//
//   bankseek_bench PICTURE.bmp BANK.sf2 [-T] [-O OFFSET] [-l LENGTH] [-p TEMPO]
//
// Loads the picture as the command line does, makes the score's notes and times the sample
// source that Play makes for the last column, up to its first block of samples. Prints the
// music's length and the time.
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

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s PICTURE.bmp BANK.sf2 [-T] [-O OFFSET] [-l LENGTH] [-p TEMPO]\n",
                     argv[0]);
        return 2;
    }
    CommandLineOptions options;
    RunSettings settings;
    ConverterState state;
    ResStrs texts;
    InitProgramState(options, settings, state);
    ConsoleOutput console;
    Messages messages(console, settings);
    const AppContext engine{state, options, texts, messages};
    int offset = -1;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "-T") == 0) {
            state.UseTransparentColour = true;
        } else if (i + 1 < argc && std::strcmp(argv[i], "-O") == 0) {
            offset = std::atoi(argv[++i]);
        } else if (i + 1 < argc && std::strcmp(argv[i], "-l") == 0) {
            state.NoteLength = argv[++i];
        } else if (i + 1 < argc && std::strcmp(argv[i], "-p") == 0) {
            state.Tempo = std::atoi(argv[++i]);
        }
    }
    if (!LoadBitmap(engine, argv[1])) {
        return 1;
    }
    if (offset >= 0) {
        state.TopOffset = std::min(offset, state.MaxTopOffset);
    }
    MusicTiming timing;
    if (!MusicTimingOf(engine, timing)) {
        return 1;
    }
    std::unique_ptr<NoteSource> notes =
        MakeScoreNotes(*state.Picture, PaletteOf(state), SettingsOf(state), timing);
    const std::int64_t last = notes->Columns() - 1;
    const double music =
        static_cast<double>(ColumnStartSample(timing, notes->Columns(), kSampleRate)) / kSampleRate;
    const Clock::time_point start = Clock::now();
    const std::unique_ptr<SampleSource> source =
        MakeSampleSource(*notes, timing, kSampleRate, argv[2], last);
    if (!source) {
        std::fprintf(stderr, "cannot load the sound bank %s\n", argv[2]);
        return 1;
    }
    std::vector<std::int16_t> block(1024);
    source->Render(block);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%.0f s of music: Play from the last column sounds after %.3f s\n", music, seconds);
    return 0;
}

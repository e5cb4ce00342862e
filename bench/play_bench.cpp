// play_bench: how soon Play sounds for a picture, without the window around it.
//
//   play_bench PICTURE.bmp [-l LENGTH] [-p TEMPO]
//
// Loads the picture as the command line does and does what the Play button does: makes the
// score's notes (on the window's thread, so the window waits for it) and starts the player, then
// waits until the first block of samples has been handed to the audio device. Prints:
//   notes_ms        making the notes (the column walk over the picture)
//   first_block_ms  from the click until the device has the first samples (notes included)
//   stop_ms         Stop after a second of playing, until the player has ended
// Uses ALSA's default device; bench/play-benchmark.sh points it at ALSA's file plugin.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "app/commandlineoptions.h"
#include "engine/bitmaploader.h"
#include "engine/converterstate.h"
#include "formats/outputfile.h"
#include "music/walknotes.h"
#include "playback/musicplayer.h"

using namespace pictone;
using Clock = std::chrono::steady_clock;

static double Milliseconds(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PICTURE.bmp [-l LENGTH] [-p TEMPO]\n", argv[0]);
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
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "-l") == 0) {
            state.NoteLength = argv[i + 1];
        } else if (std::strcmp(argv[i], "-p") == 0) {
            state.Tempo = std::atoi(argv[i + 1]);
        }
    }
    if (!LoadBitmap(engine, argv[1])) {
        return 1;
    }
    AudioOutput output;
    if (!output.Available()) {
        std::fprintf(stderr, "no audio output\n");
        return 1;
    }
    MusicPlayer player(output);
    MusicTiming timing;
    if (!MusicTimingOf(engine, timing)) {
        return 1;
    }

    const Clock::time_point click = Clock::now();
    std::unique_ptr<NoteSource> notes =
        MakeScoreNotes(*state.Picture, PaletteOf(state), SettingsOf(state), timing);
    const double notesMs = Milliseconds(click);
    player.Play(std::move(notes), timing);
    while (player.PlayedSamples() == 0 && player.Playing()) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double firstMs = Milliseconds(click);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const Clock::time_point stop = Clock::now();
    player.Stop();
    const double stopMs = Milliseconds(stop);
    std::printf("columns %d  notes_ms %.1f  first_block_ms %.1f  stop_ms %.1f\n",
                state.Picture->Width(), notesMs, firstMs, stopMs);
    return 0;
}

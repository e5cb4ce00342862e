// The music played by a SoundFont sound bank through FluidSynth, offline: no audio driver and no
// thread of FluidSynth's own, the samples made block by block as they are asked for, so that a
// file and the player get the same samples.
//
// Each colour track plays on its MIDI file's channel with the file's program change, channel
// volume and notes (velocity 100; a held run one note; the two tracks sharing the last channel
// sound exactly the keys of both), reverb and chorus off. Keys that the channel's preset has no
// sound for are played by the built-in synthesiser instead, in the timbre of the instrument's
// family, and mixed in: every pixel sounds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "music/music.h"
#include "sound/bankfile.h"
#include "sound/samplesource.h"
#include "sound/soundbank.h"

namespace pictone {

// The memory a bank renderer keeps notes in for their repeats, shared evenly by the channels
// whose notes are kept (channels that sound alike keep theirs together, as one): a kept note
// takes about 200 kB at 44.1 kHz (a piano's top keys, which ring for seconds, up to 800 kB), so
// pixel art keeps every note it plays. Every note kept sounds from its samples, however many
// sound at once; the notes past the memory play live.
constexpr std::size_t kNoteCacheBytes = std::size_t{256} << 20;

// The samples of `notes` with `timing` at `sampleRate`: through the sound bank at `bankPath` when
// the path is not empty, otherwise through the built-in synthesiser. notes must outlive the
// answer. Answers null when the bank's tables do not read or FluidSynth cannot load it (the
// caller names the bank). With firstColumn, the samples start at that column's first sample: the
// built-in synthesiser starts there; a bank, which FluidSynth cannot start in the middle, renders
// the columns before it and drops their samples (so the releases of their notes still sound).
// A bank renderer plays each note that repeats alone once and keeps its samples, in at most
// noteCacheBytes; the rest play live. The samples are the same either way but for the rounding
// of their sum. The channels that sound alike (the same instrument, volume and kind of notes)
// render together on synthesisers of their own, the others apart, and these parts are added in
// the order of their first channels, so that the samples are the same on `threads` threads as on
// one (0: every core for music of about 24 s or more, the calling thread alone for shorter
// music).
std::unique_ptr<SampleSource> MakeSampleSource(NoteSource& notes, const MusicTiming& timing,
                                               int sampleRate, const std::string& bankPath,
                                               std::int64_t firstColumn = 0,
                                               std::size_t noteCacheBytes = kNoteCacheBytes,
                                               int threads = 0);

// The same through a bank opened already: its tables and FluidSynth read that open file, never
// its path again.
std::unique_ptr<SampleSource> MakeBankSampleSource(NoteSource& notes, const MusicTiming& timing,
                                                   int sampleRate, BankFile bank,
                                                   std::int64_t firstColumn = 0,
                                                   std::size_t noteCacheBytes = kNoteCacheBytes,
                                                   int threads = 0);

// Keeps FluidSynth's own log messages off the console. Called before any other use of FluidSynth.
void SilenceFluidSynth();

}  // namespace pictone

// Rendering benchmark: how many times faster than real time the synthesiser renders, and the peak
// memory of the process, for made-up scores of any width that are never stored:
//
//   sound_bench pixelart COLUMNS [OUT.wav|OUT.flac|OUT.ogg] [program=N] [hold] [bank=FILE.sf2]
//       four tracks, a few notes a column in blocks of six columns, near the top of the key
//       range like the pictures of examples/; program=N gives every track General MIDI
//       instrument N (1..128), whose family's timbre it plays, and hold holds the runs; bank=
//       renders through that SoundFont bank with FluidSynth (loading it counted), the keys it
//       has no sound for through the synthesiser; notecache=MB sets the memory kept for the
//       notes a bank renderer plays once and repeats (0: every note played live); from=COLUMN
//       measures instead how long the source takes to be ready at that column, as Play started
//       there needs (a bank renders the columns before it)
//   sound_bench noise COLUMNS [OUT...]
//       75 rows and 16 tracks, every pixel a note of a colour picked at random
//   sound_bench goertzel
//       the one-pixel A4 of `-O 34 -l 4 -p 120` in each timbre, measured by a Goertzel filter at
//       A4, its neighbouring semitones and its partials (dB against a full-scale sine)
//
// Without an output file the samples go nowhere, which measures the synthesiser alone. Timing is
// `-l 32 -p 125`, the program's defaults.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "formats/outputformats.h"
#include "music/music.h"
#include "music/scale.h"
#include "sound/audiofile.h"
#include "sound/bankrenderer.h"
#include "sound/synthesiser.h"

namespace {

using namespace pictone;

std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    return x ^ (x >> 33);
}

// Notes made up column by column from a hash, so that any width costs no memory.
class MadeUpNotes : public NoteSource {
  public:
    MadeUpNotes(bool noise, std::int64_t columns) : noise_(noise), columns_(columns) {}
    int Tracks() const override { return noise_ ? 16 : 4; }
    const Arrangement& Sounds() const override { return sounds; }
    Arrangement sounds;
    std::int64_t Columns() const override { return columns_; }
    bool EveryKeyFresh(int t) const override { return !sounds.Track(t).hold; }
    void Read(std::int64_t first, int count, KeySet* keys, KeySet* fresh) override {
        const int tracks = Tracks();
        bool holds = false;
        for (int t = 0; t < tracks; ++t) {
            holds = holds || !EveryKeyFresh(t);
        }
        last_.resize(static_cast<std::size_t>(tracks));
        for (int c = 0; c < count; ++c) {
            KeySet* column = keys + c * tracks;
            for (int t = 0; t < tracks; ++t) {
                column[t] = KeySet{};
            }
            const std::int64_t x = first + c;
            if (noise_) {
                for (int step = 0; step < kPitchSteps; ++step) {
                    const auto hash = Mix(static_cast<std::uint64_t>(x * kPitchSteps + step));
                    column[hash % 16].Add(KeyOfStep(step));
                }
            } else {
                // Blocks of six columns; each block has up to three notes among the top 16 rows.
                const std::uint64_t hash = Mix(static_cast<std::uint64_t>(x / 6));
                for (int n = 0; n < static_cast<int>(hash % 4); ++n) {
                    const int step = kPitchSteps - 1 - static_cast<int>(hash >> (8 + 4 * n) & 15);
                    column[(hash >> (24 + 2 * n)) & 3].Add(KeyOfStep(step));
                }
            }
            // A track that holds strikes the keys it did not sound in the column before.
            for (int t = 0; holds && t < tracks; ++t) {
                KeySet& before = last_[static_cast<std::size_t>(t)];
                if (!EveryKeyFresh(t)) {
                    fresh[c * tracks + t] = {column[t].low & ~before.low,
                                             column[t].high & ~before.high};
                }
                before = column[t];
            }
        }
    }

  private:
    bool noise_;
    std::int64_t columns_;
    std::vector<KeySet> last_;  // by track: the keys of the column read before
};

class NullSink : public SampleSink {
  public:
    bool Write(std::span<const std::int16_t>, std::string&) override { return true; }
};

long PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Processor time used so far (user and system), which a machine shared with other work does not
// stretch the way it stretches the wall clock.
double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int Goertzel() {
    MusicTiming timing;
    ParseNoteLength("4", timing.column);
    timing.tempo = 120;
    struct OnePixel : NoteSource {
        int track;
        explicit OnePixel(int t) : track(t) {}
        int Tracks() const override { return 4; }
        std::int64_t Columns() const override { return 1; }
        void Read(std::int64_t, int, KeySet* keys, KeySet*) override {
            for (int t = 0; t < 4; ++t) {
                keys[t] = KeySet{};
            }
            keys[track].Add(KeyOfStep(kPitchSteps - 1 - 34));
        }
    };
    const char* names[] = {"pulse", "square", "triangle", "sawtooth"};
    const double probes[] = {392.0, 415.30, 440.0, 466.16, 493.88, 880.0, 1320.0, 1760.0, 2200.0};
    std::printf("%-9s", "Hz");
    for (const double f : probes) {
        std::printf(" %8.2f", f);
    }
    std::printf("\n");
    for (int track = 0; track < 4; ++track) {
        OnePixel notes(track);
        Synthesiser synthesiser(notes, timing);
        std::vector<std::int16_t> samples(static_cast<std::size_t>(synthesiser.TotalSamples()));
        synthesiser.Render(samples);
        std::printf("%-9s", names[track]);
        for (const double f : probes) {
            // Hann-windowed Goertzel over the half second of the column.
            const std::size_t count = 22050;
            const double k = 2.0 * std::cos(2.0 * std::numbers::pi * f / kSampleRate);
            double s1 = 0, s2 = 0, windowSum = 0;
            for (std::size_t i = 0; i < count; ++i) {
                const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (count - 1));
                windowSum += w;
                const double s0 = w * samples[i] / 32767.0 + k * s1 - s2;
                s2 = s1;
                s1 = s0;
            }
            const double power = (s1 * s1 + s2 * s2 - k * s1 * s2) / (windowSum * windowSum / 4);
            std::printf(" %8.1f", 10.0 * std::log10(power + 1e-30));
        }
        std::printf("\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "goertzel") == 0) {
        return Goertzel();
    }
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: sound_bench pixelart|noise COLUMNS [OUT] [program=N] [hold] "
                     "[bank=FILE.sf2] [notecache=MB] [from=COLUMN] | "
                     "goertzel\n");
        return 2;
    }
    const bool noise = std::strcmp(argv[1], "noise") == 0;
    const std::int64_t columns = std::atoll(argv[2]);
    MadeUpNotes notes(noise, columns);
    notes.sounds.tracks.resize(static_cast<std::size_t>(notes.Tracks()));
    const char* out = nullptr;
    std::string bank;
    std::size_t noteCache = kNoteCacheBytes;
    std::int64_t from = -1;
    for (int i = 3; i < argc; ++i) {
        if (std::strncmp(argv[i], "program=", 8) == 0) {
            for (TrackSound& sound : notes.sounds.tracks) {
                sound.program = std::atoi(argv[i] + 8) - 1;
            }
        } else if (std::strncmp(argv[i], "from=", 5) == 0) {
            from = std::atoll(argv[i] + 5);
        } else if (std::strncmp(argv[i], "notecache=", 10) == 0) {
            noteCache = static_cast<std::size_t>(std::atoll(argv[i] + 10)) << 20;
        } else if (std::strncmp(argv[i], "bank=", 5) == 0) {
            bank = argv[i] + 5;
        } else if (std::strcmp(argv[i], "hold") == 0) {
            for (TrackSound& sound : notes.sounds.tracks) {
                sound.hold = true;
            }
        } else {
            out = argv[i];
        }
    }
    MusicTiming timing;  // -l 32 -p 125
    const auto start = std::chrono::steady_clock::now();
    if (from >= 0) {
        const std::unique_ptr<SampleSource> source =
            MakeSampleSource(notes, timing, kSampleRate, bank, from, noteCache);
        std::printf(
            "%s %lld columns: ready at column %lld in %.3f s\n", argv[1],
            static_cast<long long>(columns), static_cast<long long>(from),
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        return source ? 0 : 1;
    }
    const double processorStart = ProcessorSeconds();
    std::int64_t samples = RenderedSamples(timing, columns, kSampleRate);
    std::string error;
    if (out != nullptr) {
        AudioFormat format = AudioFormat::Wav;
        if (!AudioFormatOfPath(out, format)) {
            std::fprintf(stderr, "not an audio file name: %s\n", out);
            return 2;
        }
        if (WriteAudioFile(out, format, notes, timing, bank, {}, error) !=
            AudioWriteResult::Written) {
            std::fprintf(stderr, "failed: %s\n", error.c_str());
            return 1;
        }
    } else {
        const std::unique_ptr<SampleSource> source =
            MakeSampleSource(notes, timing, kSampleRate, bank, 0, noteCache);
        if (!source) {
            std::fprintf(stderr, "cannot load the sound bank %s\n", bank.c_str());
            return 1;
        }
        samples = source->TotalSamples();
        NullSink sink;
        RenderMusic(*source, sink, {}, error);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double processor = ProcessorSeconds() - processorStart;
    const double audio = static_cast<double>(samples) / kSampleRate;
    std::printf(
        "%s %lld columns: %.1f s of sound in %.3f s (%.3f s of processor), %.0f x real time "
        "(%.0f x by processor time), peak %ld MB\n",
        argv[1], static_cast<long long>(columns), audio, seconds, processor, audio / seconds,
        audio / processor, PeakMegabytes());
    return 0;
}

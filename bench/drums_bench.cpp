// Drum rendering speed against the pitched timbres: the synthesiser renders the same made-up beat
// (four tracks, one to three strikes a column in 16th notes at 125 quarters a minute) with every
// track playing the drum kit, a piano, or no instrument (the chip-like waves). Reports samples a
// second of rendering (items_per_second) and how many times faster than real time.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "music/drumkit.h"
#include "music/music.h"
#include "music/scale.h"
#include "sound/synthesiser.h"

namespace {

using namespace pictone;

// A beat of `columns` columns: track t strikes in the columns its pattern marks, one of a few
// rows (as keys of the kit or of the scale's top rows).
class Beat final : public NoteSource {
  public:
    Beat(std::int64_t columns, bool drums, int program) : columns_(columns), drums_(drums) {
        for (int t = 0; t < 4; ++t) {
            TrackSound sound;
            sound.drums = drums;
            sound.program = program;
            sounds_.tracks.push_back(sound);
        }
    }
    int Tracks() const override { return 4; }
    std::int64_t Columns() const override { return columns_; }
    const Arrangement& Sounds() const override { return sounds_; }
    void Read(std::int64_t first, int count, KeySet* keys, KeySet* /*fresh*/) override {
        // Kick on the beats, snare on the back beats, hi-hats on every 8th, a tom or crash now
        // and then; the pitched version plays keys of the top rows in the same places.
        static constexpr std::array<int, 4> kRow = {0, 1, 2, 4};
        for (int c = 0; c < count; ++c) {
            const std::int64_t x = first + c;
            for (int t = 0; t < 4; ++t) {
                const bool strikes = t == 0   ? x % 4 == 0
                                     : t == 1 ? x % 8 == 4
                                     : t == 2 ? x % 2 == 0
                                              : x % 16 == 15;
                KeySet set;
                if (strikes) {
                    const int row = kRow[static_cast<std::size_t>(t)] + (t == 3 && x % 32 == 31);
                    set.Add(drums_ ? DrumKeyOfRow(row) : KeyOfStep(60 + row));
                }
                keys[c * 4 + t] = set;
            }
        }
    }

  private:
    std::int64_t columns_;
    bool drums_;
    Arrangement sounds_;
};

void Render(benchmark::State& state, bool drums, int program) {
    const MusicTiming timing{{1, 16}, 125};
    std::vector<std::int16_t> block(16384);
    std::int64_t samples = 0;
    for (auto _ : state) {
        Beat beat(2048, drums, program);  // 2048 16ths: about 4 minutes of music
        Synthesiser synthesiser(beat, timing);
        for (std::size_t n = synthesiser.Render(block); n > 0; n = synthesiser.Render(block)) {
            samples += static_cast<std::int64_t>(n);
        }
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(samples);
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(samples) / kSampleRate, benchmark::Counter::kIsRate);
}

void Drums(benchmark::State& state) {
    Render(state, true, -1);
}
void Piano(benchmark::State& state) {
    Render(state, false, 0);
}
void ChipWaves(benchmark::State& state) {
    Render(state, false, -1);
}

BENCHMARK(Drums)->Unit(benchmark::kMillisecond);
BENCHMARK(Piano)->Unit(benchmark::kMillisecond);
BENCHMARK(ChipWaves)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

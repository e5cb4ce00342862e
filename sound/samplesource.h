// Where the samples of the music come from, and where they go: the built-in synthesiser and the
// sound bank renderer are sample sources; a file writer or the player takes their samples block by
// block through a sink. Every source gives 16-bit mono samples at its sample rate, and the same
// samples however they are asked for.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace pictone {

class SampleSource {
  public:
    virtual ~SampleSource() = default;
    virtual int SampleRate() const = 0;
    // How many samples the whole music has, known before the first is rendered.
    virtual std::int64_t TotalSamples() const = 0;
    // How many samples have been rendered so far.
    virtual std::int64_t Position() const = 0;
    // Renders the next samples into `out`, as many as it holds or are left; answers how many
    // (0 once the whole music has been rendered).
    virtual std::size_t Render(std::span<std::int16_t> out) = 0;
};

// Where rendered samples go, block by block.
class SampleSink {
  public:
    virtual ~SampleSink() = default;
    // Takes the next samples; false with `error` set stops the rendering.
    virtual bool Write(std::span<const std::int16_t> samples, std::string& error) = 0;
};

// Called with the percentage rendered (0..100) before the first block and after every block (a
// third of a second of sound), so that a window can keep its events running.
using RenderProgress = std::function<void(std::int32_t percent)>;

// Renders the rest of the music into `sink`, a block at a time.
bool RenderMusic(SampleSource& source, SampleSink& sink, const RenderProgress& progress,
                 std::string& error);

}  // namespace pictone

#include "sound/synthesiser.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace pictone {

namespace {

// Columns read from the note source at a time, and samples mixed at a time.
constexpr std::int64_t kColumnBlock = 256;
constexpr std::size_t kMixBlock = 1024;

// The gain shared by the notes struck in one column. A column's notes end their release before
// the next column's notes end theirs (the release is never longer than a column), so at most two
// columns sound at once: each may take half of full scale, and the mix never clips.
constexpr float kColumnGain = 0.5f;

}  // namespace

std::int64_t ShortestColumnSamples(const MusicTiming& timing, int sampleRate) {
    // ColumnStartSample rounds exact start times down, so every column lasts the exact length
    // rounded down or up: this is the exact length of one column rounded down.
    return ColumnStartSample(timing, 1, sampleRate);
}

Envelope MusicEnvelope(const MusicTiming& timing, int sampleRate) {
    return NoteEnvelope(sampleRate, ShortestColumnSamples(timing, sampleRate));
}

std::int64_t RenderedSamples(const MusicTiming& timing, std::int64_t columns, int sampleRate) {
    if (columns <= 0) {
        return 0;
    }
    return ColumnStartSample(timing, columns, sampleRate) +
           MusicEnvelope(timing, sampleRate).release;
}

void MixToSamples(const float* mix, std::int16_t* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const float scaled = std::clamp(mix[i] * 32767.0f, -32767.0f, 32767.0f);
        samples[i] = static_cast<std::int16_t>(std::lrint(scaled));
    }
}

Synthesiser::Synthesiser(NoteSource& notes, const MusicTiming& timing, int sampleRate)
    : notes_(notes),
      timing_(timing),
      sampleRate_(sampleRate),
      tracks_(notes.Tracks()),
      columns_(notes.Columns()),
      total_(RenderedSamples(timing, notes.Columns(), sampleRate)),
      voices_(MusicEnvelope(timing, sampleRate)),
      mix_(kMixBlock) {
    for (int key = 0; key < 128; ++key) {
        frequency_[static_cast<std::size_t>(key)] = KeyFrequency(key);
        partials_[static_cast<std::size_t>(key)] = PartialCount(KeyFrequency(key), sampleRate);
    }
    keys_.resize(static_cast<std::size_t>(kColumnBlock * std::max(tracks_, 1)));
}

void Synthesiser::StrikeColumn(std::int64_t column, const KeySet* keys) {
    const std::int64_t start = nextStart_;
    const std::int64_t end = ColumnStartSample(timing_, column + 1, sampleRate_);
    nextStart_ = end;
    int notes = 0;
    for (int track = 0; track < tracks_; ++track) {
        notes += std::popcount(keys[track].low) + std::popcount(keys[track].high);
    }
    if (notes == 0 || end == start) {
        return;
    }
    const float gain = kColumnGain / static_cast<float>(notes);
    for (int track = 0; track < tracks_; ++track) {
        const Timbre timbre = TimbreOfTrack(track);
        for (int key = 0; key < 128; ++key) {
            if (!keys[track].Has(key)) {
                continue;
            }
            const auto k = static_cast<std::size_t>(key);
            const Oscillator oscillator(tables_.Table(timbre, partials_[k]), frequency_[k],
                                        sampleRate_);
            voices_.Strike(oscillator, start, end - start, gain);
        }
    }
}

void Synthesiser::StrikeColumnsBefore(std::int64_t end) {
    while (nextColumn_ < columns_ && nextStart_ < end) {
        if (nextColumn_ >= keysFirst_ + keysCount_) {
            keysFirst_ = nextColumn_;
            keysCount_ = std::min(kColumnBlock, columns_ - nextColumn_);
            if (tracks_ > 0) {
                notes_.Read(keysFirst_, static_cast<int>(keysCount_), keys_.data());
            }
        }
        StrikeColumn(nextColumn_, keys_.data() + (nextColumn_ - keysFirst_) * tracks_);
        ++nextColumn_;
    }
}

std::size_t Synthesiser::Render(std::span<std::int16_t> out) {
    std::size_t done = 0;
    while (done < out.size() && position_ < total_) {
        const std::size_t count = static_cast<std::size_t>(
            std::min<std::int64_t>({static_cast<std::int64_t>(out.size() - done),
                                    total_ - position_, static_cast<std::int64_t>(kMixBlock)}));
        StrikeColumnsBefore(position_ + static_cast<std::int64_t>(count));
        std::fill_n(mix_.begin(), count, 0.0f);
        voices_.Render(position_, static_cast<int>(count), mix_.data());
        MixToSamples(mix_.data(), out.data() + done, count);
        position_ += static_cast<std::int64_t>(count);
        done += count;
    }
    return done;
}

bool RenderMusic(Synthesiser& synthesiser, SampleSink& sink, const RenderProgress& progress,
                 std::string& error) {
    std::vector<std::int16_t> block(16384);
    const std::int64_t total = synthesiser.TotalSamples();
    for (;;) {
        if (progress && total > 0) {
            progress(static_cast<std::int32_t>(synthesiser.Position() * 100 / total));
        }
        const std::size_t count = synthesiser.Render(block);
        if (count == 0) {
            return true;
        }
        if (!sink.Write(std::span<const std::int16_t>(block.data(), count), error)) {
            return false;
        }
    }
}

}  // namespace pictone

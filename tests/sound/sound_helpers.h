// What the sound tests share: a note source made from a table of columns, rendering into a
// buffer, and a Goertzel filter to measure one frequency in a rendering.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "music/music.h"
#include "sound/synthesiser.h"

namespace pictone::test {

// Columns given as a table: columns[c][t] holds the keys that track t sounds in column c. A track
// that holds in `sounds` strikes afresh only the keys it did not sound in the column read before.
class FakeNotes : public NoteSource {
  public:
    FakeNotes(int tracks, std::vector<std::vector<KeySet>> columns)
        : tracks_(tracks), columns_(std::move(columns)) {}

    int Tracks() const override { return tracks_; }
    std::int64_t Columns() const override { return static_cast<std::int64_t>(columns_.size()); }
    void Read(std::int64_t first, int count, KeySet* keys, KeySet* fresh) override;
    bool EveryKeyFresh(int t) const override { return !sounds.Track(t).hold; }

    const Arrangement& Sounds() const override { return sounds; }

    // Every Read so far must have asked for the next columns in order, from startColumn on.
    bool ReadInOrder() const { return inOrder_; }
    // The column the first Read must ask for (where playing starts).
    void StartAt(std::int64_t column) { next_ = column; }

    Arrangement sounds;  // how the tracks sound; none chosen unless a test says

  private:
    int tracks_;
    std::vector<std::vector<KeySet>> columns_;
    std::int64_t next_ = 0;
    bool inOrder_ = true;
    std::vector<KeySet> last_;  // by track: the keys of the column read before
};

KeySet Keys(std::initializer_list<int> keys);

// The timing of `-l length -p tempo`.
MusicTiming Timing(const char* length, int tempo);

// Renders the whole music, asking the synthesiser for `block` samples at a time.
std::vector<std::int16_t> RenderAll(NoteSource& notes, const MusicTiming& timing,
                                    std::size_t block = 4096);

// The power of `frequency` in samples[first, first + count), through a Goertzel filter over a Hann
// window, relative to a full-scale sine (a full-scale sine gives about 1).
double GoertzelPower(const std::vector<std::int16_t>& samples, std::size_t first, std::size_t count,
                     double frequency, int sampleRate = kSampleRate);

}  // namespace pictone::test

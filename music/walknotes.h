// The notes of a performance, every track at once, column by column: what the synthesiser, the
// sound bank renderer and the player read, with the keys each track strikes afresh (hold worked
// out by the performance). A muted track strikes nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/piece.h"
#include "music/music.h"
#include "music/performance.h"
#include "music/tracks.h"

namespace pictone {

class PerformanceNotes final : public NoteSource {
  public:
    // performance must outlive this source.
    explicit PerformanceNotes(const Performance& performance);

    int Tracks() const override { return performance_.Tracks(); }
    std::int64_t Columns() const override { return performance_.Columns(); }
    void Read(std::int64_t first, int count, KeySet* keys, KeySet* fresh) override;
    bool EveryKeyFresh(int t) const override;
    const Arrangement& Sounds() const override { return performance_.Sounds(); }
    std::int64_t PictureColumn(std::int64_t column) const override {
        return performance_.PictureColumn(column);
    }
    const Performance* Performed() const override { return &performance_; }

  private:
    // Walks block `block` of every track into block_.
    void Load(int block);

    const Performance& performance_;
    std::vector<KeySet> block_;  // column c of the block, track t: c * Tracks() + t
    std::vector<KeySet> fresh_;  // the keys struck afresh, the same way; only when a track holds
    bool allFresh_ = true;       // every track strikes every key afresh
    int loaded_ = -1;
    // The table loaded before, while a range plays more than once.
    std::vector<KeySet> spareBlock_;
    std::vector<KeySet> spareFresh_;
    int spareLoaded_ = -1;
    std::int64_t next_ = 0;  // the column a Read that goes on from the last starts at
};

// The notes of `picture` read with `settings` and heard with `timing`, from a piece of their own:
// for a player that reads them on another thread after the caller returns. The picture must stay
// as it is while the notes are read. Every row must sound a MIDI key (RowsFit). With `span`, only
// its columns play, as often as it says: a span of PlaySpan::kEndless repeats loops them until the
// player stops (for as many passes as a column count can number, years of sound), each wrap
// sounding exactly as the range rendered twice in a row.
std::unique_ptr<NoteSource> MakeScoreNotes(const Bitmap& picture, std::span<const Colour> palette,
                                           const Settings& settings, const MusicTiming& timing,
                                           const PlaySpan& span = {});

}  // namespace pictone

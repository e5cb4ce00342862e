// The notes of the score's column walk, every track at once, column by column: what the
// synthesiser plays. A muted track strikes nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/columnwalk.h"
#include "music/music.h"
#include "music/tracks.h"

namespace pictone {

// The MIDI key of each row of walk's picture in `scale`. Every row must sound a key (0..127), as
// RowsFit answers.
std::array<std::uint8_t, 128> RowKeys(const ColumnWalk& walk, const ScaleKey& scale);

class WalkNotes final : public NoteSource {
  public:
    // walk must outlive this source.
    WalkNotes(const ColumnWalk& walk, const Arrangement& arrangement);

    int Tracks() const override { return walk_.Tracks(); }
    std::int64_t Columns() const override { return walk_.Width(); }
    void Read(std::int64_t first, int count, KeySet* keys) override;
    const Arrangement& Sounds() const override { return arrangement_; }

  private:
    // Walks block `block` of every track into block_.
    void Load(int block);

    const ColumnWalk& walk_;
    Arrangement arrangement_;
    std::array<std::uint8_t, 128> keys_{};  // the key of each picture row
    std::vector<KeySet> block_;             // column c of the block, track t: c * Tracks() + t
    int loaded_ = -1;
};

// The notes of the picture loaded in `state` with its current settings and music choices, from a
// walk of their own:
// for a player that reads them on another thread after the caller returns. The picture must stay
// as it is while the notes are read.
std::unique_ptr<NoteSource> MakeScoreNotes(ConverterState& state);

}  // namespace pictone

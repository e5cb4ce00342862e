// The notes of the score's column walk, every track at once, column by column: what the
// synthesiser plays.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/columnwalk.h"
#include "sound/music.h"

namespace pictone {

class WalkNotes final : public NoteSource {
  public:
    // walk must outlive this source.
    explicit WalkNotes(const ColumnWalk& walk);

    int Tracks() const override { return walk_.Tracks(); }
    std::int64_t Columns() const override { return walk_.Width(); }
    void Read(std::int64_t first, int count, KeySet* keys) override;

  private:
    // Walks block `block` of every track into block_.
    void Load(int block);

    const ColumnWalk& walk_;
    std::array<std::uint8_t, 128> keys_{};  // the key of each picture row
    std::vector<KeySet> block_;             // column c of the block, track t: c * Tracks() + t
    int loaded_ = -1;
};

}  // namespace pictone

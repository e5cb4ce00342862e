// The offset page's line about the notes the chosen sound bank has no sound for: which rows, and
// the top offset nearest that fits. What is costly to find is kept, and found again only when
// what it depends on changed: a bank's key tables are read once when it is chosen, the rows each
// track plays are walked once per picture and silent colour. A step of the offset is then a few
// table look-ups, however wide the picture.
#pragma once

#include <string>
#include <vector>

#include "engine/columnwalk.h"
#include "engine/converterstate.h"
#include "engine/musicchoices.h"
#include "res/resstrs.h"
#include "sound/soundbank.h"

namespace pictone {

class BankGapLine {
  public:
    // The picture was loaded or read again: the rows it plays are walked anew when next asked.
    void PictureChanged() { rowsKnown_ = false; }

    // The line for the picture loaded in `state` (whose tracks it orders), played with `music` (its
    // bank, scale, key and each track's sound) at `topOffset`. Empty for the built-in sound, for a
    // bank that does not read, and when the bank sounds every note.
    std::string Text(ConverterState& state, const MusicChoices& music, int topOffset,
                     const ResStrs& texts);

  private:
    // Reads the bank at `path` unless it is the one read last; answers whether its tables read.
    bool ReadBank(const std::string& path);
    // Walks the picture unless its rows are known for these tracks.
    void FindPlayedRows(ConverterState& state);

    std::string bank_;  // the bank last read
    bool bankRead_ = false;
    bool bankReads_ = false;  // its tables read: keys_ hold them
    SoundBankKeys keys_;

    bool rowsKnown_ = false;
    const Bitmap* picture_ = nullptr;   // the picture walked
    std::vector<Colour> trackColours_;  // its tracks' colours, in order
    std::vector<RowSet> played_;        // the rows each of them plays
};

}  // namespace pictone

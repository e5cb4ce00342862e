// A piece: a loaded picture read with one Settings. It orders the tracks once (brightest colour
// first, the silent colour left out), names them, and knows where every row sits: the pitch step
// of a row is worked out here and nowhere else. The score text, every writer and every player
// read the picture through a Piece; making one changes nothing outside it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/columnwalk.h"
#include "engine/settings.h"
#include "picture/bitmap.h"

namespace pictone {

// The note colours of a palette with settings: every colour but the silent one (when
// transparency is on), brightest first, colours of equal brightness in palette order; never more
// than 16. palette holds the picture's distinct colours in the order a scan meets them.
std::vector<Colour> NoteColoursOf(std::span<const Colour> palette, const Settings& settings);

// A track's item in the score's colour line and its name elsewhere: its letter and the colour's
// six hexadecimal digits, red first, in brackets: "A(DC1E28)".
std::string ColourItem(char letter, Colour colour);

class Piece {
  public:
    // picture must outlive the piece and stay as it is. With progress, the walk reports every
    // column of every track to it (one thread only); threads lets a large picture's walk use a
    // second thread.
    Piece(const Bitmap& picture, std::span<const Colour> palette, const Settings& settings,
          const ProgressHook* progress = nullptr, bool threads = true);
    Piece(const Piece&) = delete;
    Piece& operator=(const Piece&) = delete;

    const Settings& Chosen() const { return settings_; }
    int Tracks() const { return static_cast<int>(colours_.size()); }
    int Width() const { return walk_.Width(); }
    int Height() const { return walk_.Height(); }
    // The largest top offset the picture leaves room for: 75 − its height.
    int MaxTopOffset() const { return kMaxRows - Height(); }
    int TopOffset() const { return settings_.topOffset; }

    Colour TrackColour(int t) const { return colours_[static_cast<std::size_t>(t)]; }
    char TrackLetter(int t) const { return TrackLetters[static_cast<std::size_t>(t)]; }
    // "A(DC1E28)".
    std::string TrackName(int t) const { return ColourItem(TrackLetter(t), TrackColour(t)); }
    std::span<const Colour> TrackColours() const { return colours_; }

    // The pitch step (0..74, seven to an octave) of row y (0 = top) at a top offset: the top row
    // of the score is step 74, and the offset moves the picture down from it.
    static int StepOfRow(int topOffset, int y) { return 74 - topOffset - y; }
    // The step of row y at this piece's top offset.
    int StepOfRow(int y) const { return StepOfRow(settings_.topOffset, y); }

    // The column walk over the picture's tracks, in the order above.
    const ColumnWalk& Walk() const { return walk_; }

    // The rows each track plays anywhere in the picture, by track. Walks every column.
    std::vector<RowSet> PlayedRows() const;

  private:
    Settings settings_;
    std::vector<Colour> colours_;
    ColumnWalk walk_;
};

}  // namespace pictone

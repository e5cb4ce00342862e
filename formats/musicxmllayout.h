// The page of the sheet music: an A4 page whose staff size is chosen from the parts, so that every
// part of a system fits one page below the title, however many parts there are, and the most
// crowded measure fits the page's width.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/columnwalk.h"
#include "music/notation.h"

namespace pictone {

// What a part puts on the page: the keys it sounds (lowest..highest), its clef, and the notes and
// rests of its most crowded measure.
struct PartSpan {
    int lowest = 60;
    int highest = 71;
    Clef clef;
    int crowd = 1;
};

// Counts the notes and rests of a part's most crowded measure from its columns in order, as the
// writer groups them: a column starts a note or rest where its rows differ from the column
// before's, or where it strikes its rows anew (sounding, in a track that does not hold); one that
// goes on over a barline counts again in each measure it reaches.
class MeasureCrowd {
  public:
    MeasureCrowd(std::int64_t columnUnits, std::int64_t measureUnits, bool hold)
        : columnUnits_(columnUnits), measureUnits_(measureUnits), hold_(hold) {}

    // Adds `count` columns with `rows` sounding.
    void Add(const RowSet& rows, std::int64_t count);
    // The notes and rests of the most crowded measure so far (at least 1).
    int Most() const { return std::max(most_, current_); }

  private:
    // Moves on by `units`, counting the measures the note or rest reaches.
    void Advance(std::int64_t units);

    std::int64_t columnUnits_;
    std::int64_t measureUnits_;
    bool hold_;
    bool started_ = false;
    RowSet last_;
    std::int64_t position_ = 0;  // units from the part's start
    std::int64_t measure_ = 0;   // the measure counted in current_
    int current_ = 0;
    int most_ = 1;
};

// The height of one system of `parts` in staff spaces: each staff, what lies above and below it
// (ledger lines, stems and beams, the 8va line, the tempo mark over the first), and the distance
// between staves, at least kStaffDistanceSpaces.
double SystemHeightSpaces(const std::vector<PartSpan>& parts);

// The width in staff spaces of a system whose most crowded measure holds `crowd` notes and rests:
// the clef, key and time at its start and the notes' least distances.
double SystemWidthSpaces(int crowd);

// The size of a staff space in hundredths of a millimetre: the usual 175 where the system fits,
// smaller (rounded down) so that the title and one whole system fit the page's height and the
// most crowded measure, with the parts' names before it, fits its width.
int StaffSpaceHundredths(const std::vector<PartSpan>& parts);

// The <defaults> element for a staff space of `hundredths`: the scaling (40 tenths a staff, so a
// tenth is a tenth of a space), the A4 page in tenths with its margins, and the distances between
// staves and between systems.
std::string DefaultsElement(int hundredths);

// The least distance between two staves, in staff spaces.
inline constexpr int kStaffDistanceSpaces = 5;

}  // namespace pictone

// The page of the sheet music: an A4 page whose staff size is chosen from the parts, so that every
// part of a system fits one page below the title, however many parts there are.
#pragma once

#include <string>
#include <vector>

#include "music/notation.h"

namespace pictone {

// What a part puts on the page: the keys it sounds (lowest..highest) and its clef.
struct PartSpan {
    int lowest = 60;
    int highest = 71;
    Clef clef;
};

// The height of one system of `parts` in staff spaces: each staff, what lies above and below it
// (ledger lines, stems and beams, the 8va line, the tempo mark over the first), and the distance
// between staves, at least kStaffDistanceSpaces.
double SystemHeightSpaces(const std::vector<PartSpan>& parts);

// The size of a staff space in hundredths of a millimetre: the usual 175 where the system fits,
// smaller (rounded down) so that the title and one whole system fit the page's height.
int StaffSpaceHundredths(const std::vector<PartSpan>& parts);

// The <defaults> element for a staff space of `hundredths`: the scaling (40 tenths a staff, so a
// tenth is a tenth of a space), the A4 page in tenths with its margins, and the distances between
// staves and between systems.
std::string DefaultsElement(int hundredths);

// The least distance between two staves, in staff spaces.
inline constexpr int kStaffDistanceSpaces = 5;

}  // namespace pictone

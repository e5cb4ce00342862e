#include "formats/musicxmllayout.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pictone {

namespace {

// A4, in millimetres, with the same margin on every side.
constexpr int kPageWidthMm = 210;
constexpr int kPageHeightMm = 297;
constexpr int kMarginMm = 10;
// The title over the first system and the parts' names before it: their texts are set in points
// and do not shrink with the staff.
constexpr int kTitleMm = 25;
constexpr int kNamesMm = 25;
// The usual staff space, and the least distance between systems in spaces.
constexpr int kUsualHundredths = 175;
constexpr int kSystemDistanceSpaces = 8;

// What a staff holds beyond its outer lines wherever a note lies: stems of notes near the middle
// line, with their beams.
constexpr double kStemSpaces = 2;
// An 8va line over the notes, and the tempo mark over the first part.
constexpr double kOttavaSpaces = 2.5;
constexpr double kTempoSpaces = 3;
// Across a system: the clef, a key of up to seven sharps and the time at its start, and each note
// or rest of a measure at its least distance from the next (beamed 32nds, chords of seconds).
constexpr double kSystemStartSpaces = 16;
constexpr double kEventSpaces = 3.75;

// The staff position of a key in steps (a line or a space), counting letters from C-1; sharps
// share their letter's step, and a flat lies one step higher, which the callers allow for.
int Steps(int key) {
    static constexpr std::array<int, 12> kStep = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    return key / 12 * 7 + kStep[static_cast<std::size_t>(key % 12)];
}

struct Reach {
    double above = 0;  // spaces above the top line
    double below = 0;  // spaces below the bottom line
};

Reach ReachOf(const PartSpan& part) {
    const int middle = Steps(part.clef.middle);
    // A note head reaches a step beyond its position, and a flat lies a step higher still.
    const double high = (Steps(part.highest) - middle + 2) / 2.0 - 2;
    const double low = (middle - Steps(part.lowest) + 1) / 2.0 - 2;
    Reach reach;
    // A beam or an accidental beside the outermost heads.
    reach.above = std::max(kStemSpaces, high + 1);
    reach.below = std::max(kStemSpaces, low + 1);
    if (part.clef.ottava != 0) {
        reach.above += kOttavaSpaces;
    }
    return reach;
}

}  // namespace

double SystemHeightSpaces(const std::vector<PartSpan>& parts) {
    double height = kTempoSpaces;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Reach reach = ReachOf(parts[i]);
        if (i == 0) {
            height += reach.above;
        } else {
            const double previous = ReachOf(parts[i - 1]).below;
            height += std::max<double>(kStaffDistanceSpaces, previous + reach.above + 0.5);
        }
        height += 4;
        if (i + 1 == parts.size()) {
            height += reach.below;
        }
    }
    return height;
}

double SystemWidthSpaces(int crowd) {
    return kSystemStartSpaces + kEventSpaces * std::max(crowd, 1);
}

int StaffSpaceHundredths(const std::vector<PartSpan>& parts) {
    const double height = (kPageHeightMm - 2 * kMarginMm - kTitleMm) * 100.0;
    const double width = (kPageWidthMm - 2 * kMarginMm - kNamesMm) * 100.0;
    int crowd = 1;
    for (const PartSpan& part : parts) {
        crowd = std::max(crowd, part.crowd);
    }
    const double fit =
        std::floor(std::min(height / SystemHeightSpaces(parts), width / SystemWidthSpaces(crowd)));
    return std::max(1, static_cast<int>(std::min<double>(kUsualHundredths, fit)));
}

void MeasureCrowd::Add(const RowSet& rows, std::int64_t count) {
    // Silent columns, and in a track that holds the same rows, go on as one rest or note.
    const bool goesOn = rows.Empty() || hold_;
    if (started_ && rows == last_ && goesOn) {
        Advance(count * columnUnits_);
        return;
    }
    started_ = true;
    last_ = rows;
    for (std::int64_t i = 0; i < count; ++i) {
        if (i > 0 && goesOn) {
            Advance((count - i) * columnUnits_);
            return;
        }
        if (position_ / measureUnits_ != measure_) {
            most_ = std::max(most_, current_);
            measure_ = position_ / measureUnits_;
            current_ = 0;
        }
        ++current_;
        Advance(columnUnits_);
    }
}

void MeasureCrowd::Advance(std::int64_t units) {
    const std::int64_t end = position_ + units;
    // The last measure the note or rest reaches; each one before it holds it alone or with the
    // notes counted already.
    const std::int64_t last = (end - 1) / measureUnits_;
    if (last != measure_) {
        most_ = std::max(most_, current_);
        measure_ = last;
        current_ = 1;
    }
    position_ = end;
}

std::string DefaultsElement(int hundredths) {
    // Millimetres in tenths: a tenth is hundredths / 1000 mm.
    const auto tenths = [&](int mm) {
        return std::to_string((mm * 1000 + hundredths / 2) / hundredths);
    };
    // The staff's height in millimetres, to the hundredth.
    const int staff = 4 * hundredths;
    const std::string millimetres = std::to_string(staff / 100) + "." +
                                    std::to_string(staff % 100 / 10) + std::to_string(staff % 10);
    const std::string margin = tenths(kMarginMm);
    return "<defaults><scaling><millimeters>" + millimetres +
           "</millimeters><tenths>40</tenths></scaling><page-layout><page-height>" +
           tenths(kPageHeightMm) + "</page-height><page-width>" + tenths(kPageWidthMm) +
           "</page-width><page-margins type=\"both\"><left-margin>" + margin +
           "</left-margin><right-margin>" + margin + "</right-margin><top-margin>" + margin +
           "</top-margin><bottom-margin>" + margin +
           "</bottom-margin></page-margins></page-layout><system-layout><system-distance>" +
           std::to_string(kSystemDistanceSpaces * 10) +
           "</system-distance></system-layout><staff-layout><staff-distance>" +
           std::to_string(kStaffDistanceSpaces * 10) +
           "</staff-distance></staff-layout></defaults>\n";
}

}  // namespace pictone

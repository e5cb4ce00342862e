// The page of the sheet music: the staff size chosen from the parts lets one whole system and the
// title fit an A4 page and the most crowded measure its width, the crowd is counted as the writer
// writes notes and rests, and the <defaults> element describes that page.
#include "formats/musicxmllayout.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace pictone {
namespace {

std::vector<PartSpan> Parts(int count, int lowest, int highest) {
    PartSpan span;
    span.lowest = lowest;
    span.highest = highest;
    span.clef = ClefForRange(lowest, highest);
    return std::vector<PartSpan>(static_cast<std::size_t>(count), span);
}

struct SpanCase {
    const char* name;
    std::vector<PartSpan> parts;
    bool usual;  // whether the usual staff space of 1.75 mm fits
};

TEST(MusicXmlLayout, oneSystemAndTheTitleFitThePageAtTheLargestStaffUpToTheUsual) {
    std::vector<PartSpan> mixed = Parts(8, 113, 127);  // the top rows, under an 8va line
    for (const PartSpan& span : Parts(8, 24, 72)) {    // four octaves on ledger lines
        mixed.push_back(span);
    }
    const SpanCase cases[] = {
        {"one part", Parts(1, 60, 72), true},
        {"the heart", Parts(2, 113, 127), true},
        {"four parts", Parts(4, 60, 72), true},
        {"sixteen parts at the top", Parts(16, 113, 127), false},
        {"sixteen parts of one key", Parts(16, 60, 60), false},
        {"sixteen wide parts", mixed, false},
        {"sixteen parts of every key", Parts(16, 12, 127), false},
    };
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int space = StaffSpaceHundredths(c.parts);
        EXPECT_EQ(space == 175, c.usual) << space;
        EXPECT_GT(space, 0);
        // A4 less two 10 mm margins and 25 mm for the title holds the system; a hundredth of a
        // millimetre more a space would not fit it, unless the space is the usual one.
        const double height = SystemHeightSpaces(c.parts);
        EXPECT_LE(height * space, 25200);
        if (!c.usual) {
            EXPECT_GT(height * (space + 1), 25200);
        }
    }
    // More parts never get a larger staff.
    EXPECT_GE(StaffSpaceHundredths(Parts(8, 113, 127)), StaffSpaceHundredths(Parts(16, 113, 127)));
    // Wider parts need more room than narrow ones.
    EXPECT_GT(SystemHeightSpaces(Parts(4, 12, 127)), SystemHeightSpaces(Parts(4, 60, 72)));
}

TEST(MusicXmlLayout, theMostCrowdedMeasureFitsThePageWidthToo) {
    // 32 struck 32nds a measure, as a dense picture writes them by default: a smaller staff.
    std::vector<PartSpan> parts = Parts(2, 60, 72);
    parts[1].crowd = 32;
    const int space = StaffSpaceHundredths(parts);
    EXPECT_LT(space, 175);
    // 210 mm less two 10 mm margins and 25 mm for the parts' names hold the measure.
    EXPECT_LE(SystemWidthSpaces(32) * space, 16500);
    EXPECT_GT(SystemWidthSpaces(32) * (space + 1), 16500);
    // A measure of a few notes keeps the usual staff; one of 128ths a still smaller one.
    parts[1].crowd = 12;
    EXPECT_EQ(StaffSpaceHundredths(parts), 175);
    parts[1].crowd = 128;
    EXPECT_LT(StaffSpaceHundredths(parts), space);
}

struct CrowdStep {
    int rows;  // a bit set of rows 0..7; 0 is silence
    std::int64_t count;
};

struct CrowdCase {
    const char* name;
    std::int64_t columnUnits;
    bool hold;
    std::vector<CrowdStep> steps;
    int most;
};

TEST(MusicXmlLayout, theCrowdCountsTheNotesAndRestsOfTheBusiestMeasure) {
    // A measure of 4/4 holds 32 units.
    const CrowdCase cases[] = {
        {"one column", 1, false, {{1, 1}}, 1},
        {"a note struck in every column", 1, false, {{1, 40}}, 32},
        {"held, one note over two barlines", 1, true, {{1, 70}}, 1},
        {"silence is one rest", 1, false, {{0, 100}}, 1},
        {"new rows in every column, held", 1, true, {{1, 1}, {2, 1}, {1, 1}, {2, 1}}, 4},
        {"a rest and a note after 31 columns of rests", 1, false, {{0, 31}, {1, 1}}, 2},
        {"a note crossing the barline counts in both", 3, false, {{1, 11}, {2, 1}}, 11},
        {"struck quarters", 8, false, {{1, 9}}, 4},
        {"a struck run after silence", 1, false, {{0, 16}, {1, 20}}, 17},
        {"a long rest then a busy measure", 1, false, {{0, 64}, {1, 1}, {2, 1}, {0, 30}}, 3},
    };
    for (const CrowdCase& c : cases) {
        SCOPED_TRACE(c.name);
        MeasureCrowd crowd(c.columnUnits, 32, c.hold);
        for (const CrowdStep& step : c.steps) {
            crowd.Add(RowSet{static_cast<std::uint64_t>(step.rows), 0}, step.count);
        }
        EXPECT_EQ(crowd.Most(), c.most);
    }
}

double Number(const std::string& xml, const std::string& element) {
    std::smatch match;
    const std::regex pattern("<" + element + ">([0-9.]+)</" + element + ">");
    EXPECT_TRUE(std::regex_search(xml, match, pattern)) << element;
    return match.empty() ? 0 : std::stod(match[1]);
}

TEST(MusicXmlLayout, theDefaultsDescribeAnA4PageInTenthsOfTheStaffSpace) {
    for (const int space : {175, 130, 99, 42, 7}) {
        SCOPED_TRACE(space);
        const std::string xml = DefaultsElement(space);
        EXPECT_EQ(xml.rfind("<defaults><scaling>", 0), 0U);
        EXPECT_NE(xml.find("<tenths>40</tenths>"), std::string::npos);
        // 40 tenths are a staff, four spaces.
        const double millimetres = Number(xml, "millimeters");
        EXPECT_DOUBLE_EQ(millimetres, 4 * space / 100.0);
        const double tenth = millimetres / 40;
        EXPECT_NEAR(Number(xml, "page-height") * tenth, 297, tenth);
        EXPECT_NEAR(Number(xml, "page-width") * tenth, 210, tenth);
        EXPECT_NEAR(Number(xml, "left-margin") * tenth, 10, tenth);
        EXPECT_EQ(Number(xml, "staff-distance"), 10 * kStaffDistanceSpaces);
    }
}

}  // namespace
}  // namespace pictone

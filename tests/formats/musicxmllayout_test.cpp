// The page of the sheet music: the staff size chosen from the parts lets one whole system and the
// title fit an A4 page, and the <defaults> element describes that page.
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

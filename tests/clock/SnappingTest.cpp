// The snapping of a dragged group: which travel it gets near the screen's and the other group's
// lines, and which guides it shows.
#include <gtest/gtest.h>

#include <vector>

#include "clock/Snapping.h"

namespace qv {
namespace {

using Axis = SnapGuide::Axis;

struct SnapCase {
    const char* what;
    TRect moving;
    TRect other;
    int32_t dx, dy;
    int32_t wantDx, wantDy;
    std::vector<SnapGuide> guides;
};

// A 40 x 20 group at (10, 100) on the 240 x 320 screen, with the other group at
// (150, 200) - (200, 230) unless a case says otherwise.
constexpr TRect kGroup{10, 100, 50, 120};
constexpr TRect kOther{150, 200, 200, 230};
constexpr TRect kNone{};

const SnapCase kCases[] = {
    {"far from every line: free", kGroup, kOther, 20, 3, 20, 3, {}},
    // The centre x = 30 + travel meets the screen centre 120 at travel 90.
    {"centre 3 px right of the screen centre", kGroup, kNone, 93, 3, 90, 3, {{Axis::X, 120}}},
    {"centre 4 px left of the screen centre", kGroup, kNone, 86, 3, 90, 3, {{Axis::X, 120}}},
    {"5 px from the screen centre: free", kGroup, kNone, 85, 3, 85, 3, {}},
    {"left edge near the screen's left edge", kGroup, kNone, -8, 3, -10, 3, {{Axis::X, 0}}},
    {"right edge near the screen's right edge", kGroup, kNone, 192, 3, 190, 3, {{Axis::X, 240}}},
    // The centre y = 110 + travel meets 160 at 50; the bottom 120 + travel meets 320 at 200.
    {"vertical centre", kGroup, kNone, 20, 52, 20, 50, {{Axis::Y, 160}}},
    {"bottom edge", kGroup, kNone, 20, 197, 20, 200, {{Axis::Y, 320}}},
    {"both axes at once", kGroup, kNone, 91, 49, 90, 50, {{Axis::X, 120}, {Axis::Y, 160}}},
    // The other group: left edge 150 (our left at 10 + 141), centre 175, top 200.
    {"left edge on the other's left edge", kGroup, kOther, 141, 3, 140, 3, {{Axis::X, 150}}},
    {"centre on the other's centre", kGroup, kOther, 147, 3, 145, 3, {{Axis::X, 175}}},
    {"top on the other's bottom", kGroup, kOther, 20, 128, 20, 130, {{Axis::Y, 230}}},
    {"no other group: its lines do not count", kGroup, kNone, 141, 3, 141, 3, {}},
    // The nearest line wins: the right edge 50 + 98 is 2 from the other's left edge 150, the
    // centre 30 + 98 is 8 from the screen centre.
    {"nearest line wins", kGroup, kOther, 98, 3, 100, 3, {{Axis::X, 150}}},
    {"an empty group does not snap", kNone, kOther, 1, 1, 1, 1, {}},
};

TEST(Snapping, SnapsToTheNearestLineWithinFourPixels) {
    for (const SnapCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const SnapResult result = SnapTravel(c.moving, c.other, c.dx, c.dy);
        EXPECT_EQ(result.dx, c.wantDx);
        EXPECT_EQ(result.dy, c.wantDy);
        EXPECT_EQ(result.guides, c.guides);
    }
}

TEST(Snapping, AGroupAsWideAsTheScreenShowsEveryLineItMeets) {
    // A full-width group at x = 1 snaps back to 0 and lines up with all three vertical lines.
    const SnapResult result = SnapTravel(TRect{0, 0, 240, 10}, kNone, 1, 40);
    EXPECT_EQ(result.dx, 0);
    const std::vector<SnapGuide> want{{Axis::X, 0}, {Axis::X, 120}, {Axis::X, 240}};
    EXPECT_EQ(result.guides, want);
}

}  // namespace
}  // namespace qv

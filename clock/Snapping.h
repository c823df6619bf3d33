// Where a dragged group lands when it comes close to a line worth lining up with: the screen's
// edges and centre lines, and the other group's edges and centre. The editor moves the group by
// the snapped travel and draws the guides; everything here is in screen (handset) pixels, so
// the rule is the same at any zoom.
#pragma once

#include <cstdint>
#include <vector>

#include "clock/Screen.h"
#include "platform/Graphics.h"

namespace qv {

// A group snaps to a line when one of its edges or its centre comes within this many screen
// pixels of it.
inline constexpr int32_t kSnapDistance = 4;

// A line the group lines up with: a vertical line at x = position (Axis::X) or a horizontal
// line at y = position (Axis::Y).
struct SnapGuide {
    enum class Axis { X, Y };
    Axis axis = Axis::X;
    int32_t position = 0;
    bool operator==(const SnapGuide&) const = default;
};

struct SnapResult {
    // The travel to apply instead of the proposed one.
    int32_t dx = 0;
    int32_t dy = 0;
    // The lines the moved group now lines up with (none when it did not snap).
    std::vector<SnapGuide> guides;
};

// The travel (dx, dy) proposed for the group whose area is `moving` (right and bottom
// exclusive, before the travel), snapped on each axis to the nearest line within `distance`:
// the screen's left edge, centre and right edge (and top, centre, bottom), and the other
// group's edges and centre when `other` is not empty. The group's left edge, centre and right
// edge are tried against them. An empty `moving` area does not snap.
SnapResult SnapTravel(const TRect& moving, const TRect& other, int32_t dx, int32_t dy,
                      const TRect& screen = TRect{0, 0, kScreenWidth, kScreenHeight},
                      int32_t distance = kSnapDistance);

}  // namespace qv

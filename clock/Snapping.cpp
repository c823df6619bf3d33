#include "clock/Snapping.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace qv {

namespace {

bool IsEmpty(const TRect& r) { return r.Width() <= 0 || r.Height() <= 0; }

// The three lines of a span: its start, its centre (rounded down) and its end.
std::array<int32_t, 3> Lines(int32_t start, int32_t end) { return {start, start + (end - start) / 2, end}; }

// Snaps one axis: the span [start, end) moved by `travel` against the targets' lines. Returns
// the snapped travel and adds the guides it lines up with.
int32_t SnapAxis(int32_t start, int32_t end, int32_t travel, const std::vector<int32_t>& targets,
                 int32_t distance, SnapGuide::Axis axis, std::vector<SnapGuide>& guides) {
    std::optional<int32_t> best;
    for (const int32_t line : Lines(start + travel, end + travel)) {
        for (const int32_t target : targets) {
            const int32_t shift = target - line;
            if (std::abs(shift) <= distance && (!best || std::abs(shift) < std::abs(*best))) best = shift;
        }
    }
    if (!best) return travel;
    const int32_t snapped = travel + *best;
    for (const int32_t line : Lines(start + snapped, end + snapped)) {
        for (const int32_t target : targets) {
            const SnapGuide guide{axis, target};
            if (line == target && std::find(guides.begin(), guides.end(), guide) == guides.end()) {
                guides.push_back(guide);
            }
        }
    }
    return snapped;
}

}  // namespace

SnapResult SnapTravel(const TRect& moving, const TRect& other, int32_t dx, int32_t dy,
                      const TRect& screen, int32_t distance) {
    SnapResult result{dx, dy, {}};
    if (IsEmpty(moving)) return result;
    std::vector<int32_t> xs;
    std::vector<int32_t> ys;
    for (const int32_t x : Lines(screen.Left, screen.Right)) xs.push_back(x);
    for (const int32_t y : Lines(screen.Top, screen.Bottom)) ys.push_back(y);
    if (!IsEmpty(other)) {
        for (const int32_t x : Lines(other.Left, other.Right)) xs.push_back(x);
        for (const int32_t y : Lines(other.Top, other.Bottom)) ys.push_back(y);
    }
    result.dx = SnapAxis(moving.Left, moving.Right, dx, xs, distance, SnapGuide::Axis::X, result.guides);
    result.dy = SnapAxis(moving.Top, moving.Bottom, dy, ys, distance, SnapGuide::Axis::Y, result.guides);
    return result;
}

}  // namespace qv

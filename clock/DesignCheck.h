// What looks wrong in a design before it is exported, as data: the window and the command line
// word it themselves.
#pragma once

#include <cstdint>
#include <vector>

#include "clock/ClockDesign.h"
#include "platform/Graphics.h"

namespace qv {

enum class DesignWarningKind {
    PictureReadInPart,        // the part's picture file could be read only in part (damage)
    PartNotLoaded,            // the slot still holds the fresh 1 x 1 picture
    ColumnsDropped,           // a strip's width is no multiple of its glyph count
    BackgroundNotScreenSize,  // the background is not kScreenWidth x kScreenHeight
    GroupOutside,             // the time or the date reaches beyond the background
    LowContrast,              // text without outline or shadow hard to read on the background
    LineHeightsDiffer,        // the parts of one line (time or date) differ in height
};

struct DesignWarning {
    DesignWarningKind kind = DesignWarningKind::PartNotLoaded;
    // PictureReadInPart, PartNotLoaded, ColumnsDropped: the part.
    PartSlot slot = Background;
    // GroupOutside, LowContrast, LineHeightsDiffer: the group, Group::Time or Group::Date.
    Group group = Group::Background;
    // ColumnsDropped: the strip's width and height. BackgroundNotScreenSize, GroupOutside: the
    // background's width and height.
    int32_t width = 0, height = 0;
    // ColumnsDropped: the columns at the strip's right end that no glyph cell takes (width mod
    // the slot's glyph count in kPartSlots); the cells are width div glyph count wide.
    int32_t dropped = 0;
    // GroupOutside: the group's cells relative to the background's top-left corner
    // (GroupAreaOnBackground), which reach beyond 0, 0, width, height.
    TRect area{};
    // LowContrast: the text's fill colour, the lowest contrast ratio found under its glyph cells
    // (WCAG, 1 .. 21) and the share of the group's glyph cells under 3:1 (0 .. 1).
    TColor fill = clBlack;
    double contrast = 0;
    double share = 0;
    // PictureReadInPart: the failure that says so (PictureReadInPart: the file, its rows read and all).
    Failure damage{};
};

// How readable a group's text is on the background, for the checks and for showing figures:
// the contrast (WCAG) of the text's fill against the mean luminance of the background under
// each glyph cell at the sample time. Only cells of parts whose fill is known (made from the
// face style or a text recipe) and that lie at least partly on the background count.
struct TextLegibility {
    int32_t cells = 0;       // the cells measured; 0: nothing to say (the other figures are 0)
    TColor fill = clBlack;   // the fill of the group's first measured part
    bool outlined = false;   // a measured part has an outline
    bool shadowed = false;   // a measured part has a shadow
    double lowest = 0;       // the lowest contrast ratio of a cell (1 .. 21)
    double median = 0;       // the median contrast ratio of the cells
    double shareUnder = 0;   // the share of the cells under kLegibleContrast (0 .. 1)
};
// The contrast that text needs at least (WCAG's for large text), and the share of cells under
// it from which the check warns.
inline constexpr double kLegibleContrast = 3.0;
inline constexpr double kNotableShare = 0.25;
// The group's figures (Group::Time or Group::Date); cells 0 without a loaded background.
TextLegibility LegibilityOf(const ClockDesign& design, Group group);

// The warnings of the design, in this order: pictures read only in part (slot order); parts not
// loaded (slot order); strips with dropped
// columns (slot order, loaded parts only); the background's size (when it is loaded); groups
// drawn partly outside the background (time, then date; only when the background is loaded and
// for a group that draws something); text hard to read (time, then date: a style or text
// recipe's fill without outline or shadow, under 3:1 against the background under a notable
// share of the group's glyph cells); lines whose parts differ in height (time, then date).
// Empty when nothing looks wrong.
std::vector<DesignWarning> CheckDesign(const ClockDesign& design);

}  // namespace qv

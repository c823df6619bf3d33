/*
 * Runs a series of read-only checks over a clock design and collects what they find as warnings in
 * a fixed order. Damage, loading and strip widths are judged for each part alone; the checks after
 * them wait for a loaded background, and without one the run ends early. Contrast is measured per
 * glyph cell: the background under the cell is averaged to one luminance and set against the
 * text's fill, and the cells' ratios are then condensed into the group's figures. Both public
 * functions go through that same measurement.
 */
#include "clock/DesignCheck.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "clock/FaceStyle.h"
#include "clock/PartLoader.h"
#include "clock/Preview.h"
#include "clock/Screen.h"

namespace qv {

namespace {

// The look of a part's text when it is known: from the face style or the part's text recipe.
struct TextLook {
    TColor fill;
    bool outlined;
    bool shadowed;
};
// Empty for a part loaded as a picture, whose text colour is not recorded, and also for a styled
// part when the design holds no style; the caller then leaves the cell out of its figures.
std::optional<TextLook> LookOf(const ClockDesign& design, PartSlot slot) {
    const PartSource& source = design.Part(slot).source;
    if (source.kind == PartSource::Kind::Style && design.Style) {
        const FaceStyle& s = *design.Style;
        return TextLook{s.fill, s.outlineWidth > 0, s.shadow.has_value()};
    }
    if (source.kind == PartSource::Kind::Text && source.text) {
        const StripStyle& s = source.text->style;
        return TextLook{s.fill, s.outlineWidth > 0, s.shadow.has_value()};
    }
    return std::nullopt;
}

// The figures of LegibilityOf; the background's colours are decoded into `background` on first
// need, so that the checks of both lines decode it once, and not at all without text to check.
TextLegibility Legibility(const ClockDesign& design, Group group, std::optional<import::Picture>& background) {
    TextLegibility result;
    if (!design.Part(Background).loaded) return result;
    std::vector<double> ratios;
    for (const GlyphCell& cell : GroupCells(design, group)) {
        const std::optional<TextLook> look = LookOf(design, cell.slot);
        if (!look) continue;
        if (!background) background = PartPixels(design.Picture(Background));
        // Cuts the cell to the background. A cell wholly outside collapses to equal edges, for
        // example 250 .. 260 on a width of 240 becomes 240 .. 240, and is skipped, so the area
        // divided by below is never zero.
        const int32_t x0 = std::clamp(cell.area.Left, 0, background->width);
        const int32_t x1 = std::clamp(cell.area.Right, 0, background->width);
        const int32_t y0 = std::clamp(cell.area.Top, 0, background->height);
        const int32_t y1 = std::clamp(cell.area.Bottom, 0, background->height);
        if (x0 >= x1 || y0 >= y1) continue;
        double sum = 0;
        for (int32_t y = y0; y < y1; ++y) {
            for (int32_t x = x0; x < x1; ++x) {
                const import::Rgb c = background->ColourAt(static_cast<size_t>(y) * static_cast<size_t>(background->width) +
                                                           static_cast<size_t>(x));
                sum += RelativeLuminance(c.red, c.green, c.blue);
            }
        }
        const double under = sum / (static_cast<double>(x1 - x0) * static_cast<double>(y1 - y0));
        const double text = RelativeLuminance(look->fill);
        // The lighter luminance goes on top whichever side it belongs to, so the ratio is at least
        // 1: white text (1.0) on black (0.0) gives 1.05 / 0.05 = 21, equal luminances give 1.
        ratios.push_back((std::max(under, text) + 0.05) / (std::min(under, text) + 0.05));
        if (result.cells == 0) result.fill = look->fill;
        result.outlined = result.outlined || look->outlined;
        result.shadowed = result.shadowed || look->shadowed;
        ++result.cells;
    }
    if (ratios.empty()) return result;
    std::sort(ratios.begin(), ratios.end());
    result.lowest = ratios.front();
    const size_t n = ratios.size();
    // Relies on the sort above: 5 cells take index 2, 4 cells average indices 1 and 2.
    result.median = n % 2 == 1 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
    const auto under = std::count_if(ratios.begin(), ratios.end(), [](double r) { return r < kLegibleContrast; });
    result.shareUnder = static_cast<double>(under) / static_cast<double>(n);
    return result;
}

}  // namespace

TextLegibility LegibilityOf(const ClockDesign& design, Group group) {
    std::optional<import::Picture> background;
    return Legibility(design, group, background);
}

std::vector<DesignWarning> CheckDesign(const ClockDesign& design) {
    std::vector<DesignWarning> warnings;
    const auto loaded = [&design](PartSlot slot) { return design.Part(slot).loaded; };
    for (const PartSlotInfo& info : kPartSlots) {
        if (const std::optional<Failure>& damage = design.Part(info.slot).damage) {
            DesignWarning w{DesignWarningKind::PictureReadInPart, info.slot};
            w.damage = *damage;
            warnings.push_back(w);
        }
    }
    for (const PartSlotInfo& info : kPartSlots) {
        if (!loaded(info.slot)) warnings.push_back({DesignWarningKind::PartNotLoaded, info.slot});
    }
    for (const PartSlotInfo& info : kPartSlots) {
        const TNkDIB& part = design.Picture(info.slot);
        // A strip 64 wide with 10 glyphs has cells 6 wide and leaves 4 columns over.
        const int32_t dropped = part.GetWidth() % info.glyphCount;
        if (loaded(info.slot) && dropped != 0) {
            warnings.push_back({DesignWarningKind::ColumnsDropped, info.slot, Group::Background, part.GetWidth(), part.GetHeight(),
                                dropped});
        }
    }
    // Without a background of the user's the size and the places say nothing new.
    if (!loaded(Background)) return warnings;
    const int32_t bw = design.Picture(Background).GetWidth();
    const int32_t bh = design.Picture(Background).GetHeight();
    if (bw != kScreenWidth || bh != kScreenHeight) {
        warnings.push_back({DesignWarningKind::BackgroundNotScreenSize, Background, Group::Background, bw, bh});
    }
    for (const Group group : {Group::Time, Group::Date}) {
        const TRect a = GroupAreaOnBackground(design, group);
        // A group without extent cannot reach outside. Right and bottom are exclusive edges, so an
        // area ending exactly at bw or bh still fits.
        const bool draws = a.Left != a.Right && a.Top != a.Bottom;
        if (draws && (a.Left < 0 || a.Top < 0 || a.Right > bw || a.Bottom > bh)) {
            warnings.push_back({DesignWarningKind::GroupOutside, Background, group, bw, bh, 0, a});
        }
    }
    std::optional<import::Picture> background;
    for (const Group group : {Group::Time, Group::Date}) {
        const TextLegibility l = Legibility(design, group, background);
        // One outlined or shadowed part exempts the whole line, since the flags are gathered over
        // its measured cells. The share limit is inclusive: 2 of 8 cells under the contrast limit
        // make 0.25 and warn.
        if (l.cells > 0 && !l.outlined && !l.shadowed && l.shareUnder >= kNotableShare) {
            DesignWarning w{DesignWarningKind::LowContrast, Background, group};
            w.fill = l.fill;
            w.contrast = l.lowest;
            w.share = l.shareUnder;
            warnings.push_back(w);
        }
    }
    for (const Group group : {Group::Time, Group::Date}) {
        std::optional<int32_t> height;
        bool differ = false;
        for (const PartSlotInfo& info : kPartSlots) {
            if (info.group != group || !loaded(info.slot)) continue;
            const int32_t h = design.Picture(info.slot).GetHeight();
            // Compares each loaded part with the loaded one before it, and a difference once found
            // sticks: heights 20, 24, 24 warn. A line with fewer than two loaded parts has nothing
            // to compare.
            differ = differ || (height && *height != h);
            height = h;
        }
        if (differ) warnings.push_back({DesignWarningKind::LineHeightsDiffer, Background, group});
    }
    return warnings;
}

}  // namespace qv

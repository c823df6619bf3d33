/*
 * Combines loading, styling and placing into the steps that make a face. Styling and fitted
 * loading work on a copy, so an error on the way leaves the caller's design untouched. A photo
 * becomes a face in two calls: PhotoBackground loads and fits it, then FaceFromPhoto sends it
 * through StyledFace.
 */
#include "clock/FaceRecipe.h"

#include <utility>

#include "clock/Screen.h"

namespace qv {

FaceStyle StartingStyle(const ClockDesign& design, WeekdayNames names) {
    return design.Style ? *design.Style : DefaultFaceStyle(names);
}

bool NeverPlaced(const ClockDesign& design) {
    const Point origin{};
    return design.Part(Background).loaded && design.Time == origin && design.Date == origin;
}

void PlaceLines(ClockDesign& design, LinesToPlace lines) {
    if (!lines.time && !lines.date) return;
    // AutoPlace moves both lines, so it runs on a copy from which just the offsets asked for are
    // taken.
    ClockDesign placed = design;
    AutoPlace(placed);
    if (lines.time) design.Time = placed.Time;
    if (lines.date) design.Date = placed.Date;
}

ClockDesign StyledFace(const ClockDesign& design, const FaceStyle& style, LinesToPlace asked) {
    const bool never = NeverPlaced(design);
    ClockDesign styled = design;
    ApplyFaceStyle(styled, style);
    // Placing follows styling because it measures the text parts the style has just made.
    PlaceLines(styled, {asked.time || never, asked.date || never});
    return styled;
}

bool StyleNeeded(const ClockDesign& design, bool restyle) {
    for (const PartSlotInfo& info : kPartSlots) {
        if (!info.strip) continue;
        if (!design.Part(info.slot).loaded || (restyle && StyleMakes(design, info.slot))) return true;
    }
    return false;
}

PartLoadReport LoadPartFitted(ClockDesign& design, PartSlot slot, const std::string& fileName,
                              import::FitMode fit) {
    ClockDesign loaded = design;
    PartLoadReport report = loaded.LoadPart(slot, fileName);
    const TNkDIB& picture = loaded.Picture(slot);
    // One side beyond the screen is enough. This is settled before Refit replaces the picture and
    // the report.
    const bool larger = picture.GetWidth() > kScreenWidth || picture.GetHeight() > kScreenHeight;
    if (slot == Background && larger && fit != import::FitMode::None) report = loaded.Refit(slot, fit);
    design = std::move(loaded);
    return report;
}

void PutStrip(ClockDesign& design, PartSlot slot, const TBitmap& strip,
              std::shared_ptr<const TextRecipe> recipe, TColor key) {
    design.LoadPart(slot, strip, std::move(recipe));
    if (!design.TransparentChosen) design.TransparentColor = key;
}

ClockDesign PhotoBackground(const std::string& fileName) {
    ClockDesign photo;
    photo.LoadPart(Background, fileName, import::FitMode::Cover);
    return photo;
}

ClockDesign FaceFromPhoto(const ClockDesign& photo, const FaceStyle& style) {
    return StyledFace(photo, style);
}

}  // namespace qv

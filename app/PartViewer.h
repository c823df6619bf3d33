// The part viewer: shows a whole part picture in a fixed area and maps a point of that area
// back to the picture's pixel. A picture that does not fit is scaled down (keeping its aspect,
// nearest neighbour); a small one is enlarged by the largest of 4, 2 and 1 that fits, so that
// one pixel is large enough to hit. The picture is anchored at the area's top-left corner.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/Graphics.h"

namespace qv {

// Where a picture of partWidth x partHeight shows in the area: shownWidth x shownHeight at the
// top-left corner. Viewer column dx shows the picture column under its centre,
// (2 dx + 1) * partWidth / (2 shownWidth) rounded down (dx / zoom when enlarged; the first and
// the last column both show when scaled down), rows alike; the drawing and the pick both use
// this one mapping.
struct ViewerFit {
    int32_t partWidth = 0, partHeight = 0;
    int32_t shownWidth = 0, shownHeight = 0;

    bool Empty() const { return shownWidth <= 0 || shownHeight <= 0; }
    int32_t SourceColumn(int32_t dx) const {
        return static_cast<int32_t>((2 * int64_t{dx} + 1) * partWidth / (2 * int64_t{shownWidth}));
    }
    int32_t SourceRow(int32_t dy) const {
        return static_cast<int32_t>((2 * int64_t{dy} + 1) * partHeight / (2 * int64_t{shownHeight}));
    }
};

// The fit of a picture in an area of areaWidth x areaHeight (empty for an empty picture or
// area).
ViewerFit FitToViewer(int32_t partWidth, int32_t partHeight, int32_t areaWidth,
                      int32_t areaHeight);

// What the viewer shows: the part drawn 1:1 into a bitmap of its own (the pixels the user picks
// from), and that copy scaled onto the viewer's bitmap.
class PartViewer {
public:
    // Fills the viewer with the background and draws the part (nothing for no part or an empty
    // one) scaled to fit. Once per selection or change: the part is drawn once, the scaling
    // copies rows through a column table.
    void Show(TGraphic* part, TBitmap& viewer, TColor background);
    // The colour of the picture pixel shown at the viewer point; nothing beside the picture.
    std::optional<TColor> ColourAt(int32_t x, int32_t y) const;
    const ViewerFit& Fit() const { return fit_; }

private:
    TBitmap picture_;
    ViewerFit fit_;
};

}  // namespace qv

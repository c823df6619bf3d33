/*
 * Copies a part into a 24-bit bitmap and scales that copy into the viewer's bitmap by nearest
 * neighbour. Show stores the copy and its fit, and ColourAt reads both, so a pick refers to the
 * picture of the last Show and takes its exact colour.
 */
#include "app/PartViewer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qv {

ViewerFit FitToViewer(int32_t partWidth, int32_t partHeight, int32_t areaWidth,
                      int32_t areaHeight) {
    ViewerFit fit;
    if (partWidth <= 0 || partHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return fit;
    fit.partWidth = partWidth;
    fit.partHeight = partHeight;
    // 64-bit copies keep the products below from overflowing for large pictures.
    const int64_t w = partWidth, h = partHeight, aw = areaWidth, ah = areaHeight;
    for (const int64_t zoom : {4, 2, 1}) {
        if (w * zoom <= aw && h * zoom <= ah) {
            fit.shownWidth = static_cast<int32_t>(w * zoom);
            fit.shownHeight = static_cast<int32_t>(h * zoom);
            return fit;
        }
    }
    // Too large: the limiting side fills the area, the other follows the aspect (at least 1).
    if (w * ah >= h * aw) {
        // The test compares w / aw with h / ah by cross-multiplying, which avoids fractions.
        fit.shownWidth = areaWidth;
        fit.shownHeight = static_cast<int32_t>(std::max<int64_t>(1, h * aw / w));
    } else {
        fit.shownHeight = areaHeight;
        // A 480 x 640 picture in a 297 x 193 area gives 92640 < 190080, so the height limits: 193
        // rows, and 480 * 193 / 640 = 144 columns.
        fit.shownWidth = static_cast<int32_t>(std::max<int64_t>(1, w * ah / h));
    }
    return fit;
}

void PartViewer::Show(TGraphic* part, TBitmap& viewer, TColor background) {
    TCanvas& canvas = viewer.Canvas();
    canvas.BrushColor = background;
    canvas.BrushStyle = TBrushStyle::bsSolid;
    canvas.FillRect(Rect(0, 0, viewer.GetWidth(), viewer.GetHeight()));
    // Fit and copy are cleared before the early returns, so that ColourAt finds nothing of the
    // previous part when there is none to show.
    fit_ = ViewerFit();
    picture_.SetSize(0, 0);
    if (part == nullptr || part->GetEmpty()) return;

    picture_.SetPixelFormat(TPixelFormat::pf24bit);
    picture_.SetSize(part->GetWidth(), part->GetHeight());
    picture_.Canvas().Draw(0, 0, *part);
    fit_ = FitToViewer(picture_.GetWidth(), picture_.GetHeight(), viewer.GetWidth(),
                       viewer.GetHeight());
    if (fit_.Empty()) return;

    if (viewer.PixelFormat() != TPixelFormat::pf24bit) viewer.SetPixelFormat(TPixelFormat::pf24bit);
    // Byte offset of the source pixel for each viewer column, worked out once because it is the
    // same in every row.
    std::vector<size_t> sourceByte(static_cast<size_t>(fit_.shownWidth));
    for (int32_t dx = 0; dx < fit_.shownWidth; ++dx)
        sourceByte[static_cast<size_t>(dx)] = 3 * static_cast<size_t>(fit_.SourceColumn(dx));
    const TBitmap& source = picture_;
    for (int32_t dy = 0; dy < fit_.shownHeight; ++dy) {
        const uint8_t* from = source.ScanLine(fit_.SourceRow(dy));
        uint8_t* to = viewer.ScanLine(dy);
        for (size_t dx = 0; dx < sourceByte.size(); ++dx)
            std::memcpy(to + 3 * dx, from + sourceByte[dx], 3);
    }
}

std::optional<TColor> PartViewer::ColourAt(int32_t x, int32_t y) const {
    if (fit_.Empty() || x < 0 || y < 0 || x >= fit_.shownWidth || y >= fit_.shownHeight)
        return std::nullopt;
    const uint8_t* p =
        picture_.ScanLine(fit_.SourceRow(y)) + 3 * static_cast<size_t>(fit_.SourceColumn(x));
    // A 24-bit row holds blue, green, red in that order, while RGB takes red first.
    return RGB(p[2], p[1], p[0]);
}

}  // namespace qv

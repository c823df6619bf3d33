// The layout preview: a white 240 x 320 picture of the handset screen with the centred
// background, the sample time 12:34 and the sample date 12/14 with the first weekday, every
// pixel of the transparent colour left out; and the swatch of the transparent colour.
#pragma once

#include <cstdint>

#include "clock/ClockDesign.h"
#include "platform/Graphics.h"

namespace qv {

inline constexpr int32_t kPreviewWidth = 240;
inline constexpr int32_t kPreviewHeight = 320;
inline constexpr int32_t kSwatchSize = 25;

// Draws one glyph cell of the picture at (x, y) on the canvas, leaving out pixels that equal
// the transparent colour. Pictures with a colour table show their colours; RLE pictures draw
// from their expanded pixels. Raises the pixel reader's error for pictures it cannot read.
void DrawGlyph(TCanvas& canvas, int32_t x, int32_t y, TNkDIB& picture, int32_t cellWidth,
               int32_t cellHeight, int32_t glyphIndex, TColor transparentColor);

// Repaints the swatch (filled with the transparent colour) and the whole preview. The swatch
// and preview bitmaps keep their sizes (25 x 25 and 240 x 320 in the window).
void UpdatePreview(const ClockDesign& design, TBitmap& swatch, TBitmap& preview);

}  // namespace qv

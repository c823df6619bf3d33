// The preview shows a part exactly as its PNG in the clock file holds it: the part is drawn as
// one glyph (the preview's drawing) and its PNG is decoded with libpng, pixel by pixel.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "clock/ClockFile.h"
#include "clock/Preview.h"
#include "tests/support/PngDecode.h"

namespace qv::test {

// Compares at most the top-left limit x limit pixels of the design's background.
inline void ExpectPreviewShowsPng(const ClockDesign& design, int32_t limit = 96) {
    const TNkDIB& picture = design.Picture(Background);
    const test::DecodedPng png = test::DecodePng(EncodePartAsPng(design, Background));
    ASSERT_TRUE(png.ok);
    const int32_t w = std::min(picture.GetWidth(), limit);
    const int32_t h = std::min(picture.GetHeight(), limit);
    TBitmap canvas;
    canvas.SetPixelFormat(TPixelFormat::pf24bit);
    canvas.SetSize(w, h);
    // A transparent colour that no pixel has: every pixel of the cell is drawn.
    DrawGlyph(canvas.Canvas(), 0, 0, picture, picture.GetWidth(), picture.GetHeight(), 0,
              0xFF000000u);
    int mismatches = 0;
    for (int32_t y = 0; y < h && mismatches < 5; ++y) {
        for (int32_t x = 0; x < w && mismatches < 5; ++x) {
            const TColor shown = canvas.Canvas().GetPixel(x, y);
            const uint32_t stored = png.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            if (shown != stored) {
                ++mismatches;
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): preview " << std::hex
                              << shown << ", PNG " << stored;
            }
        }
    }
}

}  // namespace qv::test

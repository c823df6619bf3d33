#include "clock/Preview.h"

#include <algorithm>
#include <climits>


namespace qv {

namespace {

// Reads the colours of the columns [x0, x0 + w) of the rows [y0, y0 + h) of the picture (all
// inside it) into a 24-bit bitmap, through the DIB transfer that also converts the picture for
// its PNG: one row reader, so the preview shows exactly the pixels that the clock file holds
// (palette indices through the colour table, RLE data from its expansion, rows that the block
// does not hold whole as index 0 or black).
void ReadColors(TNkDIB& picture, int32_t x0, int32_t y0, int32_t w, int32_t h, TBitmap& out) {
    const TBitmapInfoHeader& header = picture.Header();
    const uint32_t compression = header.biCompression;
    const uint16_t bits = header.biBitCount;
    const bool rle = (compression == BI_RLE8 && bits == 8) || (compression == BI_RLE4 && bits == 4);
    if (compression != BI_RGB && !rle) {
        // Not a picture whose pixels can be read: the pixel reader says why.
        picture.GetPixels(x0, y0);
    }
    out.SetPixelFormat(TPixelFormat::pf24bit);
    out.SetSize(w, h);
    StretchDIBits(out.Canvas(), 0, 0, w, h, x0, y0, w, h, picture.Bits(), picture.BitsSize(),
                  header, picture.Colors(), DIB_RGB_COLORS, SRCCOPY);
}

int32_t ClampToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

void DrawGlyph(TCanvas& canvas, int32_t x, int32_t y, TNkDIB& picture, int32_t cellWidth,
               int32_t cellHeight, int32_t glyphIndex, TColor transparentColor) {
    if (cellHeight <= 0 || cellWidth <= 0) return;
    const int32_t pictureWidth = picture.GetWidth();
    const int32_t pictureHeight = picture.GetHeight();
    const int32_t columns = pictureWidth / cellWidth;
    if (columns <= 0) return;
    const int64_t sx0 = static_cast<int64_t>(glyphIndex % columns) * cellWidth;
    const int64_t sy0 = static_cast<int64_t>(glyphIndex / columns) * cellHeight;

    // Only the part of the cell that lands on the canvas is read: writes outside it would be
    // dropped anyway. Rows of the cell below the picture cannot be read.
    TBitmap& target = canvas.Bitmap();
    const int64_t c0 = std::max<int64_t>(0, -static_cast<int64_t>(x));
    const int64_t r0 = std::max<int64_t>(0, -static_cast<int64_t>(y));
    const int64_t c1 = std::min<int64_t>(cellWidth, static_cast<int64_t>(target.GetWidth()) - x);
    const int64_t readableRows = std::max<int64_t>(0, pictureHeight - sy0);
    const int64_t r1 = std::min<int64_t>({static_cast<int64_t>(cellHeight), readableRows,
                                          static_cast<int64_t>(target.GetHeight()) - y});
    if (sy0 < 0 || sx0 < 0) throw ENkDIBPixelPositionRange("TNkDIB.GetPixels: Pixel Position is Out of Range");

    if (c0 < c1 && r0 < r1) {
        const int32_t w = static_cast<int32_t>(c1 - c0);
        const int32_t h = static_cast<int32_t>(r1 - r0);
        TBitmap colors;
        ReadColors(picture, static_cast<int32_t>(sx0 + c0), static_cast<int32_t>(sy0 + r0), w, h,
                   colors);
        const bool direct24 = target.PixelFormat() == TPixelFormat::pf24bit;
        for (int32_t r = 0; r < h; ++r) {
            const int32_t ty = static_cast<int32_t>(y + r0 + r);
            uint8_t* line = direct24 ? target.ScanLine(ty) : nullptr;
            const uint8_t* source = colors.ScanLine(r);
            for (int32_t c = 0; c < w; ++c) {
                const uint8_t* sp = source + 3 * static_cast<int64_t>(c);
                const TColor v = RGB(sp[2], sp[1], sp[0]);
                if (v == transparentColor) continue;
                const int32_t tx = static_cast<int32_t>(x + c0 + c);
                if (line) {
                    uint8_t* p = line + 3 * static_cast<int64_t>(tx);
                    p[0] = GetBValue(v);
                    p[1] = GetGValue(v);
                    p[2] = GetRValue(v);
                } else {
                    canvas.SetPixel(tx, ty, v);
                }
            }
        }
    } else if (picture.Header().biCompression != BI_RGB) {
        // Nothing lands on the canvas, but an unreadable picture still reports its error.
        TBitmap probe;
        ReadColors(picture, 0, 0, 1, 1, probe);
    }
    if (readableRows < cellHeight) {
        throw ENkDIBPixelPositionRange("TNkDIB.GetPixels: Pixel Position is Out of Range");
    }
}

void UpdatePreview(const ClockDesign& design, TBitmap& swatch, TBitmap& preview) {
    TCanvas& sc = swatch.Canvas();
    sc.BrushColor = design.TransparentColor;
    sc.BrushStyle = TBrushStyle::bsSolid;
    sc.FillRect(Rect(0, 0, swatch.GetWidth(), swatch.GetHeight()));

    TCanvas& pc = preview.Canvas();
    pc.BrushColor = clWhite;
    pc.BrushStyle = TBrushStyle::bsSolid;
    pc.FillRect(Rect(0, 0, preview.GetWidth(), preview.GetHeight()));

    const TColor tc = design.TransparentColor;
    TNkDIB& background = design.Part(Background);
    const int32_t bw = background.GetWidth();
    const int32_t bh = background.GetHeight();
    const int32_t cx = (preview.GetWidth() - bw) / 2;
    const int32_t cy = (preview.GetHeight() - bh) / 2;
    if (bw > 0) DrawGlyph(pc, cx, cy, background, bw, bh, 0, tc);

    // Draws the glyphs of one part side by side from x, advancing x past each.
    auto drawRun = [&](PartSlot slot, int64_t& x, int64_t y, std::initializer_list<int32_t> glyphs) {
        TNkDIB& part = design.Part(slot);
        const int32_t w = GlyphWidth(slot, part.GetWidth());
        const int32_t h = part.GetHeight();
        if (w <= 0) return;
        for (int32_t g : glyphs) {
            DrawGlyph(pc, ClampToInt32(x), ClampToInt32(y), part, w, h, g, tc);
            x += w;
        }
    };

    int64_t x = static_cast<int64_t>(cx) + design.TimeX;
    int64_t y = static_cast<int64_t>(cy) + design.TimeY;
    drawRun(TimeDigits, x, y, {1, 2});
    drawRun(TimeColon, x, y, {0});
    drawRun(TimeDigits, x, y, {3, 4});

    x = static_cast<int64_t>(cx) + design.DateX;
    y = static_cast<int64_t>(cy) + design.DateY;
    drawRun(DateDigits, x, y, {1, 2});
    drawRun(DateSlash, x, y, {0});
    drawRun(DateDigits, x, y, {1, 4});
    drawRun(Weekday, x, y, {0});
}

}  // namespace qv

#include "clock/Preview.h"

#include <algorithm>
#include <array>
#include <climits>

#include "platform/Memory.h"

namespace qv {

namespace {

// Reads the colours of a part picture as the handset shows them: 24-bit pixels as they are,
// palette indices through the colour table, RLE data from its expansion. Rows that the pixel
// block does not cover read as zeros.
class ColorSource {
public:
    // Prepares the columns [x0, x0 + w) of the rows [y0, y0 + h) of the picture (all inside it).
    ColorSource(TNkDIB& picture, int32_t x0, int32_t y0, int32_t w, int32_t h)
        : picture_(picture), header_(picture.Header()), x0_(x0), y0_(y0) {
        const uint32_t compression = header_.biCompression;
        const uint16_t bits = header_.biBitCount;
        rle_ = (compression == BI_RLE8 && bits == 8) || (compression == BI_RLE4 && bits == 4);
        if (compression != BI_RGB && !rle_) {
            // Not a picture whose pixels can be read: the pixel reader says why.
            picture.GetPixels(x0, y0);
        }
        if (bits <= 8) {
            const TRGBQuad* colors = picture.Colors();
            const uint32_t count = std::min<uint32_t>(header_.biClrUsed, 256);
            for (uint32_t i = 0; i < count; ++i)
                table_[i] = RGB(colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue);
        }
        if (rle_) {
            expanded_.SetPixelFormat(TPixelFormat::pf24bit);
            expanded_.SetSize(w, h);
            StretchDIBits(expanded_.Canvas(), 0, 0, w, h, x0, y0, w, h, picture.Bits(),
                          picture.BitsSize(), header_, picture.Colors(), DIB_RGB_COLORS, SRCCOPY);
        } else {
            stride_ = *DibStride(header_.biWidth, bits);
        }
    }

    // Colour of the picture pixel (x0 + c, y0 + r).
    TColor At(int32_t c, int32_t r) const {
        if (rle_) {
            const uint8_t* p = expanded_.ScanLine(r) + 3 * static_cast<int64_t>(c);
            return RGB(p[2], p[1], p[0]);
        }
        const int32_t x = x0_ + c;
        const int64_t y = y0_ + r;
        const int64_t row = header_.biHeight > 0 ? header_.biHeight - 1 - y : y;
        const int64_t rowStart = row * stride_;
        const int64_t size = picture_.BitsSize();
        const uint8_t* bits = picture_.Bits();
        auto byteAt = [&](int64_t offset) -> uint32_t {
            const int64_t at = rowStart + offset;
            return at < size ? bits[at] : 0;
        };
        switch (header_.biBitCount) {
            case 24: {
                const int64_t off = 3 * static_cast<int64_t>(x);
                return byteAt(off + 2) | (byteAt(off + 1) << 8) | (byteAt(off) << 16);
            }
            case 8: return table_[byteAt(x)];
            case 4: {
                const uint32_t b = byteAt(x / 2);
                return table_[(x % 2 == 0) ? (b >> 4) : (b & 0x0F)];
            }
            default: {
                const uint32_t b = byteAt(x / 8);
                return table_[(b >> (7 - x % 8)) & 1];
            }
        }
    }

private:
    TNkDIB& picture_;
    const TBitmapInfoHeader& header_;
    int32_t x0_, y0_;
    bool rle_ = false;
    int64_t stride_ = 0;
    std::array<TColor, 256> table_{};  // entries beyond the colour table show black
    TBitmap expanded_;
};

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
        ColorSource source(picture, static_cast<int32_t>(sx0 + c0), static_cast<int32_t>(sy0 + r0),
                           w, h);
        const bool direct24 = target.PixelFormat() == TPixelFormat::pf24bit;
        for (int32_t r = 0; r < h; ++r) {
            const int32_t ty = static_cast<int32_t>(y + r0 + r);
            uint8_t* line = direct24 ? target.ScanLine(ty) : nullptr;
            for (int32_t c = 0; c < w; ++c) {
                const TColor v = source.At(c, r);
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
        ColorSource probe(picture, 0, 0, 1, 1);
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

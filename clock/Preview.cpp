#include "clock/Preview.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdio>
#include <string>

#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "png/pngimage.h"


namespace qv {

namespace {

// Reads the colours of the columns [x0, x0 + w) of the rows [y0, y0 + h) of the picture (all
// inside it) into a 24-bit bitmap, through the DIB transfer that also converts the picture for
// its PNG: one row reader, so the preview shows exactly the pixels that the clock file holds
// (palette indices through the colour table, RLE data from its expansion, rows that the block
// does not hold whole as index 0 or black).
void ReadColours(const TNkDIB& picture, int32_t x0, int32_t y0, int32_t w, int32_t h, TBitmap& out) {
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

// A run of glyphs of one part, drawn side by side.
struct GlyphRun {
    PartSlot slot = Background;
    int32_t count = 0;
    std::array<int32_t, 2> glyphs{};
};
// What a group draws, in order: the time HH : MM, the date MM / DD weekday.
struct GroupRuns {
    std::array<GlyphRun, 4> runs{};
    size_t count = 0;
};

GroupRuns RunsOf(Group group, const PreviewTime& t) {
    if (group == Group::Time) {
        return {{{{TimeDigits, 2, {t.hour / 10, t.hour % 10}},
                  {TimeColon, 1, {0, 0}},
                  {TimeDigits, 2, {t.minute / 10, t.minute % 10}}}},
                3};
    }
    if (group == Group::Date) {
        return {{{{DateDigits, 2, {t.month / 10, t.month % 10}},
                  {DateSlash, 1, {0, 0}},
                  {DateDigits, 2, {t.day / 10, t.day % 10}},
                  {Weekday, 1, {t.weekday, 0}}}},
                4};
    }
    return {};
}

Point OffsetOf(const ClockDesign& design, Group group) {
    return group == Group::Background ? Point{} : design.Offset(group);
}

// The width of a group's cells side by side (as the drawing advances) and the height of its
// highest part with cells. The cells of a part have one width whatever glyph they hold, so the
// sample measures any time.
struct Extent {
    int64_t width = 0;
    int32_t height = 0;
};
Extent ExtentOf(const ClockDesign& design, Group group) {
    const GroupRuns runs = RunsOf(group, kSampleTime);
    Extent e;
    for (size_t r = 0; r < runs.count; ++r) {
        const GlyphRun& run = runs.runs[r];
        const TNkDIB& part = design.Picture(run.slot);
        const int32_t w = GlyphWidth(run.slot, part.GetWidth());
        if (w <= 0) continue;
        e.width += int64_t{w} * run.count;
        e.height = std::max(e.height, part.GetHeight());
    }
    return e;
}

}  // namespace

void DrawGlyph(TCanvas& canvas, int32_t x, int32_t y, const TNkDIB& picture, int32_t cellWidth,
               int32_t cellHeight, int32_t glyphIndex, TColor transparentColour) {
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
        ReadColours(picture, static_cast<int32_t>(sx0 + c0), static_cast<int32_t>(sy0 + r0), w, h,
                   colors);
        const bool direct24 = target.PixelFormat() == TPixelFormat::pf24bit;
        for (int32_t r = 0; r < h; ++r) {
            const int32_t ty = static_cast<int32_t>(y + r0 + r);
            uint8_t* line = direct24 ? target.ScanLine(ty) : nullptr;
            const uint8_t* source = colors.ScanLine(r);
            for (int32_t c = 0; c < w; ++c) {
                const uint8_t* sp = source + 3 * static_cast<int64_t>(c);
                const TColor v = RGB(sp[2], sp[1], sp[0]);
                if (v == transparentColour) continue;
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
        ReadColours(picture, 0, 0, 1, 1, probe);
    }
    if (readableRows < cellHeight) {
        throw ENkDIBPixelPositionRange("TNkDIB.GetPixels: Pixel Position is Out of Range");
    }
}

PreviewTime PreviewTimeAt(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute) {
    namespace chr = std::chrono;
    const auto outside = [](const char* what, int32_t v, int32_t lo, int32_t hi) {
        return Exception(std::string(what) + " " + std::to_string(v) + " is not in " + std::to_string(lo) +
                         " to " + std::to_string(hi));
    };
    if (year < 1 || year > 9999) throw outside("year", year, 1, 9999);
    if (month < 1 || month > 12) throw outside("month", month, 1, 12);
    const chr::year_month ym{chr::year{year}, chr::month{static_cast<unsigned>(month)}};
    const auto days = static_cast<int32_t>(static_cast<unsigned>((ym / chr::last).day()));
    if (day < 1 || day > days) {
        char date[32];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", int{year}, int{month}, int{day});
        throw Exception(std::string(date) + " does not exist: that month has " + std::to_string(days) +
                        " days");
    }
    if (hour < 0 || hour > 23) throw outside("hour", hour, 0, 23);
    if (minute < 0 || minute > 59) throw outside("minute", minute, 0, 59);
    const chr::weekday weekday{chr::sys_days{ym / chr::day{static_cast<unsigned>(day)}}};
    return PreviewTime{hour, minute, month, day, static_cast<int32_t>(weekday.c_encoding())};
}

void UpdatePreview(const ClockDesign& design, TBitmap& swatch, TBitmap& preview, const PreviewTime& time) {
    Assert(time.hour >= 0 && time.hour <= 23 && time.minute >= 0 && time.minute <= 59 && time.month >= 1 &&
               time.month <= 12 && time.day >= 1 && time.day <= 31 && time.weekday >= 0 && time.weekday <= 6,
           "UpdatePreview: time out of range");
    TCanvas& sc = swatch.Canvas();
    sc.BrushColor = design.TransparentColor;
    sc.BrushStyle = TBrushStyle::bsSolid;
    sc.FillRect(Rect(0, 0, swatch.GetWidth(), swatch.GetHeight()));

    TCanvas& pc = preview.Canvas();
    pc.BrushColor = clWhite;
    pc.BrushStyle = TBrushStyle::bsSolid;
    pc.FillRect(Rect(0, 0, preview.GetWidth(), preview.GetHeight()));

    const TColor tc = design.TransparentColor;
    const TNkDIB& background = design.Picture(Background);
    const int32_t bw = background.GetWidth();
    const int32_t bh = background.GetHeight();
    const int32_t cx = (preview.GetWidth() - bw) / 2;
    const int32_t cy = (preview.GetHeight() - bh) / 2;
    if (bw > 0) DrawGlyph(pc, cx, cy, background, bw, bh, 0, tc);

    // Each group's cells side by side from its offset (GroupCells), on the centred background.
    for (const Group group : {Group::Time, Group::Date}) {
        for (const GlyphCell& cell : GroupCells(design, group, time)) {
            const TNkDIB& part = design.Picture(cell.slot);
            DrawGlyph(pc, ClampToInt32(int64_t{cx} + cell.area.Left), ClampToInt32(int64_t{cy} + cell.area.Top), part,
                      GlyphWidth(cell.slot, part.GetWidth()), part.GetHeight(), cell.glyph, tc);
        }
    }
}

TRect GroupAreaOnBackground(const ClockDesign& design, Group group) {
    const Point offset = OffsetOf(design, group);
    const Extent extent = ExtentOf(design, group);
    if (extent.width <= 0 || extent.height <= 0) return Rect(offset.x, offset.y, offset.x, offset.y);
    return Rect(offset.x, offset.y, ClampToInt32(int64_t{offset.x} + extent.width),
                ClampToInt32(int64_t{offset.y} + extent.height));
}

std::vector<GlyphCell> GroupCells(const ClockDesign& design, Group group, const PreviewTime& time) {
    std::vector<GlyphCell> cells;
    const GroupRuns runs = RunsOf(group, time);
    const Point offset = OffsetOf(design, group);
    int64_t x = offset.x;
    for (size_t r = 0; r < runs.count; ++r) {
        const GlyphRun& run = runs.runs[r];
        const TNkDIB& part = design.Picture(run.slot);
        const int32_t w = GlyphWidth(run.slot, part.GetWidth());
        if (w <= 0) continue;
        for (int32_t i = 0; i < run.count; ++i) {
            cells.push_back({run.slot, run.glyphs[static_cast<size_t>(i)],
                             Rect(ClampToInt32(x), offset.y, ClampToInt32(x + w),
                                  ClampToInt32(int64_t{offset.y} + part.GetHeight()))});
            x += w;
        }
    }
    return cells;
}

TRect GroupArea(const ClockDesign& design, Group group) {
    const TRect a = GroupAreaOnBackground(design, group);
    const TNkDIB& background = design.Picture(Background);
    const int64_t cx = (kScreenWidth - background.GetWidth()) / 2;
    const int64_t cy = (kScreenHeight - background.GetHeight()) / 2;
    return Rect(ClampToInt32(cx + a.Left), ClampToInt32(cy + a.Top), ClampToInt32(cx + a.Right),
                ClampToInt32(cy + a.Bottom));
}

int32_t CentredOffsetX(const ClockDesign& design, Group group) {
    const int64_t bw = design.Picture(Background).GetWidth();
    const int64_t x = (bw - ExtentOf(design, group).width) / 2;
    return static_cast<int32_t>(std::clamp<int64_t>(x, 0, std::max<int64_t>(bw, 0)));
}

bool CentreGroup(ClockDesign& design, Group group) {
    Point& offset = design.Offset(group);
    const int32_t x = CentredOffsetX(design, group);
    if (x == offset.x) return false;
    offset.x = x;
    return true;
}

std::vector<uint8_t> PreviewPng(const ClockDesign& design, const PreviewTime& time) {
    TBitmap swatch;
    swatch.SetSize(kSwatchSize, kSwatchSize);
    TBitmap preview;
    preview.SetPixelFormat(TPixelFormat::pf24bit);
    preview.SetSize(kScreenWidth, kScreenHeight);
    UpdatePreview(design, swatch, preview, time);
    TPNGObject png;
    png.Assign(preview);
    TMemoryStream stream;
    png.SaveToStream(stream);
    return stream.Release();
}

}  // namespace qv

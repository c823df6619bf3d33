#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "clock/Preview.h"
#include "tests/support/TestBmp.h"
#include "tests/support/TestDesign.h"

namespace qv {
namespace {

struct Surfaces {
    TBitmap swatch, preview;
    Surfaces() {
        swatch.SetSize(kSwatchSize, kSwatchSize);
        preview.SetSize(kScreenWidth, kScreenHeight);
    }
    TColor At(int32_t x, int32_t y) { return preview.Canvas().GetPixel(x, y); }
    // Pixels that are not white, as (x, y, colour).
    std::vector<std::tuple<int32_t, int32_t, TColor>> Marks() {
        std::vector<std::tuple<int32_t, int32_t, TColor>> out;
        for (int32_t y = 0; y < kScreenHeight; ++y)
            for (int32_t x = 0; x < kScreenWidth; ++x)
                if (At(x, y) != clWhite) out.emplace_back(x, y, At(x, y));
        return out;
    }
};

// Pixel functions with (0, 0) at the top-left of a picture.
using PixelFn = std::function<TColor(int32_t, int32_t)>;

void LoadPicture(TNkDIB& dib, int32_t width, int32_t height, const PixelFn& pixel) {
    test::LoadBmp(dib, test::MakeBmp(width, height, 24, pixel));
}

PixelFn Solid(TColor c) {
    return [c](int32_t, int32_t) { return c; };
}
// A colour of its own for every pixel (no white, no black).
TColor Coded(int32_t x, int32_t y) {
    return RGB(uint8_t(x), uint8_t(y), uint8_t(0x40 | (y >> 8)));
}

// The expected preview: white, with pictures placed on it pixel by pixel.
struct Expected {
    std::vector<TColor> pixels = std::vector<TColor>(kScreenWidth * kScreenHeight, clWhite);
    TColor transparent = clWhite;
    // Puts the columns [sx, sx + w) of the picture at (x, y), leaving out transparent pixels.
    void Place(int32_t x, int32_t y, int32_t sx, int32_t w, int32_t h, const PixelFn& picture) {
        for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w; ++c) {
                const TColor v = picture(sx + c, r);
                const int32_t px = x + c, py = y + r;
                if (v == transparent || px < 0 || py < 0 || px >= kScreenWidth || py >= kScreenHeight)
                    continue;
                pixels[static_cast<size_t>(py * kScreenWidth + px)] = v;
            }
    }
};

// Draws the design's preview and compares every pixel with the expectation.
void ExpectPreview(const ClockDesign& d, const Expected& expected) {
    Surfaces s;
    UpdatePreview(d, s.swatch, s.preview);
    int mismatches = 0;
    for (int32_t y = 0; y < kScreenHeight; ++y)
        for (int32_t x = 0; x < kScreenWidth; ++x) {
            const TColor want = expected.pixels[static_cast<size_t>(y * kScreenWidth + x)];
            const TColor got = s.At(x, y);
            if (want != got && ++mismatches <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << got
                              << " where " << want << " is due";
        }
    EXPECT_EQ(mismatches, 0);
}

TEST(Preview, FreshDesignShowsOneBlackPixel) {
    ClockDesign d;
    Surfaces s;
    UpdatePreview(d, s.swatch, s.preview);
    using Mark = std::tuple<int32_t, int32_t, TColor>;
    EXPECT_EQ(s.Marks(), (std::vector<Mark>{{119, 159, 0}}));
    EXPECT_EQ(s.swatch.Canvas().GetPixel(0, 0), clWhite);
    EXPECT_EQ(s.swatch.Canvas().GetPixel(24, 24), clWhite);

    d.TransparentColor = 0;
    UpdatePreview(d, s.swatch, s.preview);
    EXPECT_TRUE(s.Marks().empty());
    EXPECT_EQ(s.swatch.Canvas().GetPixel(12, 12), 0u);
}

// The background is centred with a division that truncates toward zero; parts that the
// division leaves beyond the preview are cut off. Every pixel has a colour of its own, so a
// picture drawn shifted, mirrored or cut on the wrong side shows.
TEST(Preview, BackgroundIsCentred) {
    struct Case { int32_t w, h, left, top; };
    const std::vector<Case> cases = {
        {240, 320, 0, 0}, {200, 100, 20, 110}, {241, 321, 0, 0}, {243, 320, -1, 0},
        {300, 330, -30, -5}, {1, 1, 119, 159},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        ClockDesign d;
        LoadPicture(test::Into(d, Background), c.w, c.h, Coded);
        d.TransparentColor = 0;  // hides the black pixels of the unloaded colon and slash
        Expected e;
        e.transparent = 0;
        e.Place(c.left, c.top, 0, c.w, c.h, Coded);
        ExpectPreview(d, e);
    }
}

// A digit strip whose glyph k is filled with colour k + 1 (a few pixels wide each).
void LoadDigitStrip(TNkDIB& dib, int32_t glyphWidth, int32_t height, int32_t extraColumns = 0) {
    test::LoadBmp(dib, test::MakeBmp(11 * glyphWidth + extraColumns, height, 24,
                                     [glyphWidth](int32_t x, int32_t) { return uint32_t(x / glyphWidth + 1); }));
}

TEST(Preview, SampleTimeAndDateUseTheRightGlyphs) {
    ClockDesign d;
    test::LoadSolid(test::Into(d, Background), 240, 320, clWhite);  // white: invisible on white
    LoadDigitStrip(test::Into(d, TimeDigits), 3, 2, 2);               // 35 wide: cells of 3
    test::LoadSolid(test::Into(d, TimeColon), 2, 2, 0x100);
    LoadDigitStrip(test::Into(d, DateDigits), 2, 1);
    test::LoadSolid(test::Into(d, DateSlash), 1, 1, 0x200);
    test::LoadBmp(test::Into(d, Weekday), test::MakeBmp(16, 1, 24, [](int32_t x, int32_t) { return uint32_t(0x300 + x / 2); }));
    d.Time.x = 10; d.Time.y = 20; d.Date.x = 5; d.Date.y = 50;
    d.TransparentColor = 0x12345678;  // matches nothing
    Surfaces s;
    UpdatePreview(d, s.swatch, s.preview);

    // Time 12:34 — digit k shows colour k + 1.
    const std::vector<std::pair<int32_t, TColor>> timeRow = {
        {10, 2}, {12, 2}, {13, 3}, {15, 3}, {16, 0x100}, {17, 0x100}, {18, 4}, {21, 5}, {23, 5}, {24, clWhite}};
    for (auto [x, color] : timeRow) {
        EXPECT_EQ(s.At(x, 20), color) << "x=" << x;
        EXPECT_EQ(s.At(x, 21), color) << "x=" << x;
    }
    EXPECT_EQ(s.At(10, 22), clWhite);
    // Date 12/14 and the first weekday (2 pixels of 0x300).
    const std::vector<TColor> dateRow = {2, 2, 3, 3, 0x200, 2, 2, 5, 5, 0x300, 0x300, clWhite};
    for (size_t i = 0; i < dateRow.size(); ++i) EXPECT_EQ(s.At(5 + int32_t(i), 50), dateRow[i]) << i;
}

TEST(Preview, NarrowStripsAreSkippedWithoutAGap) {
    ClockDesign d;
    test::LoadSolid(test::Into(d, Background), 240, 320, clWhite);
    test::LoadSolid(test::Into(d, TimeDigits), 10, 4, 0x11);    // 10 div 11 = 0: not drawn
    test::LoadSolid(test::Into(d, TimeColon), 2, 4, 0x22);
    test::LoadSolid(test::Into(d, Weekday), 7, 4, 0x33);        // 7 div 8 = 0: not drawn
    test::LoadSolid(test::Into(d, DateDigits), 10, 4, 0x44);
    test::LoadSolid(test::Into(d, DateSlash), 3, 4, 0x55);
    d.Time.x = 30; d.Date.x = 60; d.Date.y = 100;
    Surfaces s;
    UpdatePreview(d, s.swatch, s.preview);
    EXPECT_EQ(s.At(30, 0), 0x22u);
    EXPECT_EQ(s.At(31, 0), 0x22u);
    EXPECT_EQ(s.At(32, 0), clWhite);
    EXPECT_EQ(s.At(60, 100), 0x55u);
    EXPECT_EQ(s.At(62, 103), 0x55u);
    EXPECT_EQ(s.At(63, 100), clWhite);
}

TEST(Preview, OnlyExactTransparentPixelsAreLeftOut) {
    ClockDesign d;
    constexpr TColor key = RGB(255, 0, 255);
    test::LoadBmp(test::Into(d, Background), test::MakeBmp(240, 320, 24, [](int32_t x, int32_t) {
        return x == 0 ? key : x == 1 ? (key ^ 0x000100u) : x == 2 ? (key ^ 0x010000u) : 0x123456u;
    }));
    d.TransparentColor = key;
    Surfaces s;
    UpdatePreview(d, s.swatch, s.preview);
    EXPECT_EQ(s.At(0, 5), clWhite);
    EXPECT_EQ(s.At(1, 5), key ^ 0x000100u);
    EXPECT_EQ(s.At(2, 5), key ^ 0x010000u);
    EXPECT_EQ(s.swatch.Canvas().GetPixel(3, 3), key);
}

// Sample 12:34 and 12/14 followed by the first weekday, every pixel compared: strips give
// cells of width div 11 (div 8 for the weekday), each column of a cell coming from its own
// column of the strip; a strip too narrow for one cell is left out without a gap.
TEST(Preview, StripCellsColumnByColumn) {
    const PixelFn grey = Solid(0x202020);
    // Every column of a strip has a colour of its own, so each cell shows which glyph it is.
    const PixelFn timeStrip = [](int32_t x, int32_t y) { return RGB(uint8_t(x), uint8_t(y), 0x80); };
    const PixelFn dateStrip = [](int32_t x, int32_t y) { return RGB(uint8_t(x), 0x90, uint8_t(y)); };
    const PixelFn weekday = [](int32_t x, int32_t y) { return RGB(0xA0, uint8_t(x), uint8_t(y)); };
    const PixelFn colon = Solid(0x0000FF), slash = Solid(0x00FF00);
    const auto load = [&](ClockDesign& d, int32_t timeWidth, int32_t dateWidth, int32_t weekdayWidth) {
        LoadPicture(test::Into(d, Background), 240, 320, grey);
        LoadPicture(test::Into(d, TimeDigits), timeWidth, 5, timeStrip);
        LoadPicture(test::Into(d, TimeColon), 3, 5, colon);
        LoadPicture(test::Into(d, DateDigits), dateWidth, 6, dateStrip);
        LoadPicture(test::Into(d, DateSlash), 4, 6, slash);
        LoadPicture(test::Into(d, Weekday), weekdayWidth, 7, weekday);
        d.Time.x = 50; d.Time.y = 60; d.Date.x = 20; d.Date.y = 200;
    };
    {
        SCOPED_TRACE("wide strips");
        Expected e;
        e.Place(0, 0, 0, 240, 320, grey);
        // Places the glyphs' cells side by side from x on; returns where the next part goes.
        const auto cells = [&e](int32_t x, int32_t y, std::initializer_list<int32_t> glyphs,
                                int32_t cell, int32_t h, const PixelFn& strip) {
            for (const int32_t glyph : glyphs) {
                e.Place(x, y, glyph * cell, cell, h, strip);
                x += cell;
            }
            return x;
        };
        // Time at (50, 60): digit cells 100 div 11 = 9 wide, colon 3 wide.
        int32_t x = cells(50, 60, {1, 2}, 9, 5, timeStrip);
        x = cells(x, 60, {0}, 3, 5, colon);
        cells(x, 60, {3, 4}, 9, 5, timeStrip);
        // Date at (20, 200): digit cells 23 div 11 = 2 wide, slash 4, weekday 70 div 8 = 8.
        x = cells(20, 200, {1, 2}, 2, 6, dateStrip);
        x = cells(x, 200, {0}, 4, 6, slash);
        x = cells(x, 200, {1, 4}, 2, 6, dateStrip);
        e.Place(x, 200, 0, 8, 7, weekday);
        ClockDesign d;
        load(d, 100, 23, 70);
        ExpectPreview(d, e);
    }
    {
        SCOPED_TRACE("strips narrower than one cell");
        Expected e;
        e.Place(0, 0, 0, 240, 320, grey);
        e.Place(50, 60, 0, 3, 5, colon);   // the time digits (10 wide) are not drawn
        e.Place(20, 200, 0, 4, 6, slash);  // nor the date digits (10 wide)
        // and the weekday strip of 7 pixels has no cell either.
        ClockDesign d;
        load(d, 10, 10, 7);
        ExpectPreview(d, e);
    }
}

// Only pixels of exactly the transparent colour are left out, in the parts as in the
// background: one bit off in any channel is drawn. Where the background itself has the colour,
// the white of the preview shows.
TEST(Preview, ExactTransparentMatchInEveryPart) {
    constexpr TColor t = RGB(0x10, 0x20, 0x30);
    const PixelFn background = [](int32_t x, int32_t y) { return x == 5 && y == 7 ? t : 0x202020; };
    const TColor row[] = {t, t ^ 0x000001, t ^ 0x000100, t ^ 0x010000, t, 0x445566};
    const PixelFn colon = [&row](int32_t x, int32_t) { return row[x]; };
    ClockDesign d;
    LoadPicture(test::Into(d, Background), 240, 320, background);
    LoadPicture(test::Into(d, TimeColon), 6, 1, colon);
    d.TransparentColor = t;
    d.Time.x = 10; d.Time.y = 11;
    Expected e;
    e.transparent = t;
    e.Place(0, 0, 0, 240, 320, background);
    e.Place(10, 11, 0, 6, 1, colon);
    e.Place(0, 0, 0, 1, 1, Solid(clBlack));  // the date's 1 x 1 black slash at 0,0
    ExpectPreview(d, e);
}

TEST(Preview, PalettePicturesShowTheirColours) {
    ClockDesign d;
    // Index 5 is red; index 6 is the transparent magenta; index 0 (unused) is white.
    std::vector<uint32_t> palette(8, 0xFFFFFF);
    palette[5] = RGB(255, 0, 0);
    palette[6] = RGB(255, 0, 255);
    for (uint16_t bits : {uint16_t(4), uint16_t(8)}) {
        test::LoadBmp(test::Into(d, Background),
                      test::MakeBmp(240, 320, bits, [](int32_t x, int32_t) { return x < 100 ? 5u : 6u; }, palette));
        d.TransparentColor = RGB(255, 0, 255);
        Surfaces s;
        UpdatePreview(d, s.swatch, s.preview);
        EXPECT_EQ(s.At(50, 50), RGB(255, 0, 0)) << bits;
        EXPECT_EQ(s.At(150, 50), clWhite) << bits;
    }
}

TEST(Preview, Rle8PictureDrawsFromItsExpansion) {
    // 4 x 2, RLE8: bottom row 4 x index 1, top row 2 x index 2 then end of line (rest 0).
    const std::vector<uint8_t> f = test::Bmp{.width = 4, .height = 2, .bitCount = 8, .compression = 1,
                                             .sizeImage = 8, .clrUsed = 3,
                                             .colors = {RGB(0, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)},
                                             .pixels = {4, 1, 0, 0, 2, 2, 0, 0, 0, 1}}.Build();
    ClockDesign d;
    test::LoadBmp(test::Into(d, Background), f);
    d.TransparentColor = RGB(0, 0, 0);
    Surfaces s;
    UpdatePreview(d, s.swatch, s.preview);
    // Centred at (118, 159): top row y = 159, bottom row y = 160.
    EXPECT_EQ(s.At(118, 159), RGB(0, 0, 255));
    EXPECT_EQ(s.At(119, 159), RGB(0, 0, 255));
    EXPECT_EQ(s.At(120, 159), clWhite);  // index 0 (black) is transparent
    for (int32_t x = 118; x < 122; ++x) EXPECT_EQ(s.At(x, 160), RGB(0, 255, 0));
}

TEST(Preview, UnreadablePictureStopsTheRedrawAfterTheSwatch) {
    // An 8-bit picture stored with bit-field compression cannot be read.
    // Four table entries in the file; with bit fields the first three are the masks.
    const std::vector<uint8_t> f = test::Bmp{.width = 2, .height = 2, .bitCount = 8, .compression = 3,
                                             .sizeImage = 8, .clrUsed = 1, .colors = std::vector<uint32_t>(4, 0),
                                             .pixels = std::vector<uint8_t>(8, 0)}.Build();
    ClockDesign d;
    test::LoadBmp(test::Into(d, TimeColon), f);
    d.TransparentColor = RGB(1, 2, 3);
    Surfaces s;
    try {
        UpdatePreview(d, s.swatch, s.preview);
        ADD_FAILURE() << "no error";
    } catch (const ENkDIBBadDIBType& e) {
        EXPECT_STREQ(e.what(), "TNkDIB.GetPixels: Bad DIB Type");
    }
    EXPECT_EQ(s.swatch.Canvas().GetPixel(0, 0), RGB(1, 2, 3));
}

// Weekdays of dates whose weekday is known (as GNU date tells them), across leap days, century
// years and both ends of the range; the other fields are taken over as given.
TEST(PreviewTimeAt, WeekdayOfKnownDates) {
    struct Case { int32_t year, month, day, weekday; };
    const Case cases[] = {
        {1, 1, 1, 1},        {1582, 10, 15, 5}, {1900, 2, 28, 3}, {1900, 3, 1, 4},
        {1970, 1, 1, 4},     {2000, 2, 29, 2},  {2024, 2, 29, 4}, {2026, 12, 16, 3},
        {2027, 1, 5, 2},     {2027, 1, 9, 6},   {2027, 1, 10, 0}, {9999, 12, 31, 5},
    };
    for (const Case& c : cases) {
        const PreviewTime t = PreviewTimeAt(c.year, c.month, c.day, 23, 59);
        EXPECT_EQ(t.weekday, c.weekday) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(t.month, c.month);
        EXPECT_EQ(t.day, c.day);
        EXPECT_EQ(t.hour, 23);
        EXPECT_EQ(t.minute, 59);
    }
    const PreviewTime midnight = PreviewTimeAt(2027, 1, 5, 0, 0);
    EXPECT_EQ(midnight.hour, 0);
    EXPECT_EQ(midnight.minute, 0);
}

TEST(PreviewTimeAt, RefusesWhatDoesNotExist) {
    struct Case { int32_t year, month, day, hour, minute; const char* message; };
    const Case cases[] = {
        {2027, 2, 29, 0, 0, "2027-02-29 does not exist: that month has 28 days"},
        {1900, 2, 29, 0, 0, "1900-02-29 does not exist: that month has 28 days"},
        {2024, 4, 31, 0, 0, "2024-04-31 does not exist: that month has 30 days"},
        {2024, 1, 0, 0, 0, "2024-01-00 does not exist: that month has 31 days"},
        {2024, 1, 32, 0, 0, "2024-01-32 does not exist: that month has 31 days"},
        {0, 1, 1, 0, 0, "year 0 is not in 1 to 9999"},
        {10000, 1, 1, 0, 0, "year 10000 is not in 1 to 9999"},
        {2024, 0, 1, 0, 0, "month 0 is not in 1 to 12"},
        {2024, 13, 1, 0, 0, "month 13 is not in 1 to 12"},
        {2024, 1, 1, 24, 0, "hour 24 is not in 0 to 23"},
        {2024, 1, 1, -1, 0, "hour -1 is not in 0 to 23"},
        {2024, 1, 1, 0, 60, "minute 60 is not in 0 to 59"},
        {2024, 1, 1, 0, -1, "minute -1 is not in 0 to 59"},
    };
    for (const Case& c : cases) {
        try {
            PreviewTimeAt(c.year, c.month, c.day, c.hour, c.minute);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// Where the groups land, by hand for a table of backgrounds and strips (widths that are no
// multiple of the glyph count, strips too narrow for one cell, backgrounds smaller and larger
// than the screen), and where the drawing puts them: the bounding box of each group's colour
// on the drawn preview is its area wherever the group lies wholly on the preview.
TEST(GroupArea, CellsOfTheGroupsOnOddSizes) {
    constexpr TColor timeColour = 0x0000C0, dateColour = 0x00C000, backColour = 0x404040;
    struct Case {
        const char* name;
        int32_t bw, bh;                          // background
        int32_t timeDigits, colonW, colonH;      // widths; time digits 5 high
        int32_t dateDigits, slashW, weekdayW;    // date parts 6 high, weekday 8 high
        int32_t timeX, timeY, dateX, dateY;
        TRect time, date;                        // on the background
        int32_t timeCentre, dateCentre;
        bool drawnWhole;                         // both groups wholly on the preview
    };
    const Case cases[] = {
        // Time cells 100 div 11 = 9, colon 3 x 7: 39 x 7; date 23 div 11 = 2, slash 4, weekday
        // 70 div 8 = 8: 20 x 8. Centred: (240 - 39) / 2 = 100, (240 - 20) / 2 = 110.
        {"screen size", 240, 320, 100, 3, 7, 23, 4, 70, 50, 60, 20, 200,
         Rect(50, 60, 89, 67), Rect(20, 200, 40, 208), 100, 110, true},
        {"small background at its far corner", 200, 100, 100, 3, 7, 23, 4, 70, 161, 93, 180, 0,
         Rect(161, 93, 200, 100), Rect(180, 0, 200, 8), 80, 90, true},
        {"large background", 301, 331, 100, 3, 7, 23, 4, 70, 40, 10, 35, 12,
         Rect(40, 10, 79, 17), Rect(35, 12, 55, 20), 131, 140, true},
        // Time cells 32 div 11 = 2, colon 1: 9 wide; date 43 div 11 = 3, slash 1, weekday
        // 17 div 8 = 2: 15 wide, reaching beyond the background.
        {"odd widths", 240, 320, 32, 1, 2, 43, 1, 17, 0, 0, 239, 319,
         Rect(0, 0, 9, 5), Rect(239, 319, 254, 327), 115, 112, false},
        // Digit strips of 10 and a weekday strip of 7 have no cells: only colon and slash.
        {"strips narrower than one cell", 240, 320, 10, 3, 7, 10, 4, 7, 5, 6, 7, 8,
         Rect(5, 6, 8, 13), Rect(7, 8, 11, 14), 118, 118, true},
        {"background narrower than the group", 20, 20, 100, 3, 7, 23, 4, 70, 0, 0, 0, 0,
         Rect(0, 0, 39, 7), Rect(0, 0, 20, 8), 0, 0, false},
        {"very wide background", 8000, 40, 100, 3, 7, 23, 4, 70, 0, 0, 0, 20,
         Rect(0, 0, 39, 7), Rect(0, 20, 20, 28), 3980, 3990, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockDesign d;
        test::LoadSolid(test::Into(d, Background), c.bw, c.bh, backColour);
        test::LoadSolid(test::Into(d, TimeDigits), c.timeDigits, 5, timeColour);
        test::LoadSolid(test::Into(d, TimeColon), c.colonW, c.colonH, timeColour);
        test::LoadSolid(test::Into(d, DateDigits), c.dateDigits, 6, dateColour);
        test::LoadSolid(test::Into(d, DateSlash), c.slashW, 6, dateColour);
        test::LoadSolid(test::Into(d, Weekday), c.weekdayW, 8, dateColour);
        d.Time.x = c.timeX; d.Time.y = c.timeY; d.Date.x = c.dateX; d.Date.y = c.dateY;
        d.TransparentColor = backColour;

        const auto text = [](const TRect& r) {
            return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
                   std::to_string(r.Bottom);
        };
        const auto shifted = [&c](const TRect& r) {
            const int32_t cx = (240 - c.bw) / 2, cy = (320 - c.bh) / 2;
            return Rect(r.Left + cx, r.Top + cy, r.Right + cx, r.Bottom + cy);
        };
        EXPECT_EQ(text(GroupAreaOnBackground(d, Group::Time)), text(c.time));
        EXPECT_EQ(text(GroupAreaOnBackground(d, Group::Date)), text(c.date));
        EXPECT_EQ(text(GroupArea(d, Group::Time)), text(shifted(c.time)));
        EXPECT_EQ(text(GroupArea(d, Group::Date)), text(shifted(c.date)));
        EXPECT_EQ(CentredOffsetX(d, Group::Time), c.timeCentre);
        EXPECT_EQ(CentredOffsetX(d, Group::Date), c.dateCentre);

        if (!c.drawnWhole) continue;
        Surfaces s;
        UpdatePreview(d, s.swatch, s.preview, PreviewTimeAt(2027, 1, 5, 3, 7));
        for (const auto& [colour, area] : {std::pair{timeColour, GroupArea(d, Group::Time)},
                                           std::pair{dateColour, GroupArea(d, Group::Date)}}) {
            TRect box{kScreenWidth, kScreenHeight, 0, 0};
            for (const auto& [x, y, v] : s.Marks()) {
                if (v != colour) continue;
                box = Rect(std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1),
                           std::max(box.Bottom, y + 1));
            }
            EXPECT_EQ(text(box), text(area)) << "drawn against the area";
        }
    }
}

// The fresh design's 1 x 1 parts: the colon and the slash are the groups' only cells; the
// background is not a group and is empty at (0, 0).
TEST(GroupArea, FreshDesignAndOtherGroups) {
    ClockDesign d;
    d.Time.x = 1; d.Time.y = 1;
    const TRect time = GroupArea(d, Group::Time);
    EXPECT_EQ(std::vector<int32_t>({time.Left, time.Top, time.Right, time.Bottom}),
              std::vector<int32_t>({120, 160, 121, 161}));
    const TRect date = GroupAreaOnBackground(d, Group::Date);
    EXPECT_EQ(std::vector<int32_t>({date.Left, date.Top, date.Right, date.Bottom}),
              std::vector<int32_t>({0, 0, 1, 1}));
    EXPECT_EQ(CentredOffsetX(d, Group::Time), 0);
    {
        const TRect r = GroupAreaOnBackground(d, Group::Background);
        EXPECT_EQ(r.Left, r.Right);
        EXPECT_EQ(r.Top, r.Bottom);
    }
}

TEST(Preview, TimeOutOfRangeIsRefusedBeforeDrawing) {
    ClockDesign d;
    Surfaces s;
    s.preview.Canvas().SetPixel(3, 3, 0x123456);
    for (const PreviewTime t : {PreviewTime{24, 0, 1, 1, 0}, PreviewTime{0, 60, 1, 1, 0}, PreviewTime{0, 0, 0, 1, 0},
                                PreviewTime{0, 0, 1, 32, 0}, PreviewTime{0, 0, 1, 1, 7}, PreviewTime{0, 0, 1, 1, -1}}) {
        EXPECT_THROW(UpdatePreview(d, s.swatch, s.preview, t), EAssertionFailed);
    }
    EXPECT_EQ(s.At(3, 3), 0x123456u);
}

}  // namespace
}  // namespace qv

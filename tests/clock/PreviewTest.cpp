#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "clock/Preview.h"
#include "tests/support/TestBmp.h"

namespace qv {
namespace {

struct Surfaces {
    TBitmap swatch, preview;
    Surfaces() {
        swatch.SetSize(kSwatchSize, kSwatchSize);
        preview.SetSize(kPreviewWidth, kPreviewHeight);
    }
    TColor At(int32_t x, int32_t y) { return preview.Canvas().GetPixel(x, y); }
    // Pixels that are not white, as (x, y, colour).
    std::vector<std::tuple<int32_t, int32_t, TColor>> Marks() {
        std::vector<std::tuple<int32_t, int32_t, TColor>> out;
        for (int32_t y = 0; y < kPreviewHeight; ++y)
            for (int32_t x = 0; x < kPreviewWidth; ++x)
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
    std::vector<TColor> pixels = std::vector<TColor>(kPreviewWidth * kPreviewHeight, clWhite);
    TColor transparent = clWhite;
    // Puts the columns [sx, sx + w) of the picture at (x, y), leaving out transparent pixels.
    void Place(int32_t x, int32_t y, int32_t sx, int32_t w, int32_t h, const PixelFn& picture) {
        for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w; ++c) {
                const TColor v = picture(sx + c, r);
                const int32_t px = x + c, py = y + r;
                if (v == transparent || px < 0 || py < 0 || px >= kPreviewWidth || py >= kPreviewHeight)
                    continue;
                pixels[static_cast<size_t>(py * kPreviewWidth + px)] = v;
            }
    }
};

// Draws the design's preview and compares every pixel with the expectation.
void ExpectPreview(const ClockDesign& d, const Expected& expected) {
    Surfaces s;
    UpdatePreview(d, s.swatch, s.preview);
    int mismatches = 0;
    for (int32_t y = 0; y < kPreviewHeight; ++y)
        for (int32_t x = 0; x < kPreviewWidth; ++x) {
            const TColor want = expected.pixels[static_cast<size_t>(y * kPreviewWidth + x)];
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
        LoadPicture(d.Part(Background), c.w, c.h, Coded);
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
    test::LoadSolid(d.Part(Background), 240, 320, clWhite);  // white: invisible on white
    LoadDigitStrip(d.Part(TimeDigits), 3, 2, 2);               // 35 wide: cells of 3
    test::LoadSolid(d.Part(TimeColon), 2, 2, 0x100);
    LoadDigitStrip(d.Part(DateDigits), 2, 1);
    test::LoadSolid(d.Part(DateSlash), 1, 1, 0x200);
    test::LoadBmp(d.Part(Weekday), test::MakeBmp(16, 1, 24, [](int32_t x, int32_t) { return uint32_t(0x300 + x / 2); }));
    d.TimeX = 10; d.TimeY = 20; d.DateX = 5; d.DateY = 50;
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
    test::LoadSolid(d.Part(Background), 240, 320, clWhite);
    test::LoadSolid(d.Part(TimeDigits), 10, 4, 0x11);    // 10 div 11 = 0: not drawn
    test::LoadSolid(d.Part(TimeColon), 2, 4, 0x22);
    test::LoadSolid(d.Part(Weekday), 7, 4, 0x33);        // 7 div 8 = 0: not drawn
    test::LoadSolid(d.Part(DateDigits), 10, 4, 0x44);
    test::LoadSolid(d.Part(DateSlash), 3, 4, 0x55);
    d.TimeX = 30; d.DateX = 60; d.DateY = 100;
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
    test::LoadBmp(d.Part(Background), test::MakeBmp(240, 320, 24, [](int32_t x, int32_t) {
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
        LoadPicture(d.Part(Background), 240, 320, grey);
        LoadPicture(d.Part(TimeDigits), timeWidth, 5, timeStrip);
        LoadPicture(d.Part(TimeColon), 3, 5, colon);
        LoadPicture(d.Part(DateDigits), dateWidth, 6, dateStrip);
        LoadPicture(d.Part(DateSlash), 4, 6, slash);
        LoadPicture(d.Part(Weekday), weekdayWidth, 7, weekday);
        d.TimeX = 50; d.TimeY = 60; d.DateX = 20; d.DateY = 200;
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
    LoadPicture(d.Part(Background), 240, 320, background);
    LoadPicture(d.Part(TimeColon), 6, 1, colon);
    d.TransparentColor = t;
    d.TimeX = 10; d.TimeY = 11;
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
        test::LoadBmp(d.Part(Background),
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
    test::LoadBmp(d.Part(Background), f);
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
    test::LoadBmp(d.Part(TimeColon), f);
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

}  // namespace
}  // namespace qv

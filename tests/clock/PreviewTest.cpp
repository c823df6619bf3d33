#include <gtest/gtest.h>

#include <algorithm>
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

TEST(Preview, BackgroundIsCentred) {
    struct Case { int32_t w, h, left, top; };
    const std::vector<Case> cases = {
        {240, 320, 0, 0}, {200, 100, 20, 110}, {241, 321, 0, 0}, {243, 320, -1, 0}, {1, 1, 119, 159},
    };
    const TColor bg = RGB(10, 20, 30);
    for (const Case& c : cases) {
        ClockDesign d;
        test::LoadSolid(d.Part(Background), c.w, c.h, bg);
        d.TransparentColor = 0;  // hides the black pixels of the unloaded colon and slash
        Surfaces s;
        UpdatePreview(d, s.swatch, s.preview);
        int32_t minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
        for (auto [x, y, color] : s.Marks()) {
            EXPECT_EQ(color, bg);
            minX = std::min(minX, x); minY = std::min(minY, y);
            maxX = std::max(maxX, x); maxY = std::max(maxY, y);
        }
        EXPECT_EQ(minX, std::max(c.left, 0)) << c.w << "x" << c.h;
        EXPECT_EQ(minY, std::max(c.top, 0)) << c.w << "x" << c.h;
        EXPECT_EQ(maxX, std::min(c.left + c.w, kPreviewWidth) - 1) << c.w << "x" << c.h;
        EXPECT_EQ(maxY, std::min(c.top + c.h, kPreviewHeight) - 1) << c.w << "x" << c.h;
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
    const TColor key = RGB(255, 0, 255);
    test::LoadBmp(d.Part(Background), test::MakeBmp(240, 320, 24, [key](int32_t x, int32_t) {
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
    const std::vector<uint8_t> rle = {4, 1, 0, 0, 2, 2, 0, 0, 0, 1};
    std::vector<uint8_t> f = test::MakeBmp(4, 2, 8, [](int32_t, int32_t) { return 0u; },
                                           {RGB(0, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)});
    const size_t offBits = 14 + 40 + 12;
    f.resize(offBits);
    f.insert(f.end(), rle.begin(), rle.end());
    const uint32_t size = uint32_t(f.size());
    for (int i = 0; i < 4; ++i) f[2 + size_t(i)] = uint8_t(size >> (8 * i));
    f[30] = 1;  // BI_RLE8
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
    std::vector<uint8_t> f = test::MakeBmp(2, 2, 8, [](int32_t, int32_t) { return 0u; }, std::vector<uint32_t>(4, 0));
    f[30] = 3;  // BI_BITFIELDS
    f[46] = 1;  // biClrUsed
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

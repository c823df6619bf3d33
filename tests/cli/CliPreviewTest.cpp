// quorvane-cli preview: the 240 x 320 layout preview, checked pixel by pixel after decoding the
// written PNG with libpng.
#include <gtest/gtest.h>

#include <functional>

#include "clock/Preview.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/PngDecode.h"
#include "tests/support/TestBmp.h"

namespace qv::test {
namespace {

using PixelFn = std::function<TColor(int32_t, int32_t)>;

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

struct Part {
    const char* option;
    int32_t width, height;
    PixelFn pixel;
};

// Writes the parts, runs preview and compares every pixel of the PNG with the expectation.
void CheckPreview(const std::vector<Part>& parts, const std::vector<std::string>& extra,
                  const Expected& expected) {
    ScratchDir dir;
    std::vector<std::string> args = {"preview", dir / "preview.png"};
    for (const Part& p : parts) {
        const std::string file = dir / (std::string(p.option + 2) + ".bmp");
        WriteFile(file, MakeBmp(p.width, p.height, 24, p.pixel));
        args.insert(args.end(), {p.option, file});
    }
    args.insert(args.end(), extra.begin(), extra.end());
    const CliResult r = RunTool(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const DecodedPng png = DecodePng(ReadFile(dir / "preview.png"));
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, 240u);
    ASSERT_EQ(png.height, 320u);
    int mismatches = 0;
    for (int32_t y = 0; y < kPreviewHeight; ++y)
        for (int32_t x = 0; x < kPreviewWidth; ++x) {
            const TColor want = expected.pixels[static_cast<size_t>(y * kPreviewWidth + x)];
            const TColor got = png.At(uint32_t(x), uint32_t(y));
            if (want != got && ++mismatches <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << got
                              << " where " << want << " is due";
        }
    EXPECT_EQ(mismatches, 0);
}

PixelFn Solid(TColor c) {
    return [c](int32_t, int32_t) { return c; };
}
// A colour of its own for every pixel (no white, no black).
TColor Coded(int32_t x, int32_t y) {
    return RGB(uint8_t(x), uint8_t(y), uint8_t(0x40 | (y >> 8)));
}

TEST(CliPreview, FreshStateIsOneBlackPixelAtTheCentre) {
    Expected e;
    e.pixels[159 * kPreviewWidth + 119] = clBlack;
    CheckPreview({}, {}, e);
    // With black as the transparent colour even that pixel is left out.
    CheckPreview({}, {"--transparent", "000000"}, Expected{});
}

// The background is centred with a division that truncates toward zero; parts that the
// division leaves beyond the preview are cut off.
TEST(CliPreview, BackgroundCentring) {
    const struct {
        int32_t w, h, x, y;
    } cases[] = {{240, 320, 0, 0}, {200, 100, 20, 110}, {241, 321, 0, 0}, {243, 320, -1, 0},
                 {300, 330, -30, -5}, {1, 1, 119, 159}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        Expected e;
        e.transparent = clBlack;  // leaves out the black 1 x 1 pictures of the other parts
        e.Place(c.x, c.y, 0, c.w, c.h, Coded);
        CheckPreview({{"--background", c.w, c.h, Coded}}, {"--transparent", "000000"}, e);
    }
}

// Sample 12:34 and 12/14 followed by the first weekday; strips give cells of width div 11
// (div 8 for the weekday), and a strip too narrow for one cell is left out without a gap.
TEST(CliPreview, StripsAndNarrowStrips) {
    const PixelFn grey = Solid(0x202020);
    // Every column of a strip has a colour of its own, so each cell shows which glyph it is.
    const PixelFn timeStrip = [](int32_t x, int32_t y) { return RGB(uint8_t(x), uint8_t(y), 0x80); };
    const PixelFn dateStrip = [](int32_t x, int32_t y) { return RGB(uint8_t(x), 0x90, uint8_t(y)); };
    const PixelFn weekday = [](int32_t x, int32_t y) { return RGB(0xA0, uint8_t(x), uint8_t(y)); };
    const PixelFn colon = Solid(0x0000FF), slash = Solid(0x00FF00);

    {
        SCOPED_TRACE("wide strips");
        Expected e;
        e.Place(0, 0, 0, 240, 320, grey);
        // Time at (50, 60): digit cells 100 div 11 = 9 wide, colon 3 wide.
        int32_t x = 50;
        for (const int32_t glyph : {1, 2}) {
            e.Place(x, 60, glyph * 9, 9, 5, timeStrip);
            x += 9;
        }
        e.Place(x, 60, 0, 3, 5, colon);
        x += 3;
        for (const int32_t glyph : {3, 4}) {
            e.Place(x, 60, glyph * 9, 9, 5, timeStrip);
            x += 9;
        }
        // Date at (20, 200): digit cells 23 div 11 = 2 wide, weekday 70 div 8 = 8 wide.
        x = 20;
        for (const int32_t glyph : {1, 2}) {
            e.Place(x, 200, glyph * 2, 2, 6, dateStrip);
            x += 2;
        }
        e.Place(x, 200, 0, 4, 6, slash);
        x += 4;
        for (const int32_t glyph : {1, 4}) {
            e.Place(x, 200, glyph * 2, 2, 6, dateStrip);
            x += 2;
        }
        e.Place(x, 200, 0, 8, 7, weekday);
        CheckPreview({{"--background", 240, 320, grey},
                      {"--time-digits", 100, 5, timeStrip},
                      {"--time-colon", 3, 5, colon},
                      {"--date-digits", 23, 6, dateStrip},
                      {"--date-slash", 4, 6, slash},
                      {"--weekday", 70, 7, weekday}},
                     {"--time", "50,60", "--date", "20,200"}, e);
    }
    {
        SCOPED_TRACE("strips narrower than one cell");
        Expected e;
        e.Place(0, 0, 0, 240, 320, grey);
        e.Place(50, 60, 0, 3, 5, colon);   // the time digits (10 wide) are not drawn
        e.Place(20, 200, 0, 4, 6, slash);  // nor the date digits (10 wide)
        // and the weekday strip of 7 pixels has no cell either.
        CheckPreview({{"--background", 240, 320, grey},
                      {"--time-digits", 10, 5, timeStrip},
                      {"--time-colon", 3, 5, colon},
                      {"--date-digits", 10, 6, dateStrip},
                      {"--date-slash", 4, 6, slash},
                      {"--weekday", 7, 7, weekday}},
                     {"--time", "50,60", "--date", "20,200"}, e);
    }
}

// Only pixels of exactly the transparent colour are left out: one bit off is drawn. Where the
// background itself has the colour, the white of the preview shows.
TEST(CliPreview, ExactTransparentMatch) {
    const TColor t = RGB(0x10, 0x20, 0x30);
    const PixelFn background = [t](int32_t x, int32_t y) { return x == 5 && y == 7 ? t : 0x202020; };
    const TColor row[] = {t, t ^ 0x000001, t ^ 0x000100, t ^ 0x010000, t, 0x445566};
    const PixelFn colon = [&row](int32_t x, int32_t) { return row[x]; };
    Expected e;
    e.transparent = t;
    e.Place(0, 0, 0, 240, 320, background);
    e.Place(10, 11, 0, 6, 1, colon);
    e.Place(0, 0, 0, 1, 1, Solid(clBlack));  // the date's 1 x 1 black slash at the default 0,0
    CheckPreview({{"--background", 240, 320, background}, {"--time-colon", 6, 1, colon}},
                 {"--transparent", "102030", "--time", "10,11"}, e);
}

}  // namespace
}  // namespace qv::test

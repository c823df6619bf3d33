// quorvane-cli strip: the BMP file it writes (read back field by field), the strip loading as a
// part and showing the sample time in the layout preview, and its errors.
#include <gtest/gtest.h>

#include <algorithm>

#include "clock/ClockDesign.h"
#include "clock/Preview.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/FontLookupRelease.h"
#include "tests/support/TestBmp.h"
#include "tests/support/TestDesign.h"
#include "text/TextStrip.h"

namespace qv::test {
namespace {

// Builds the value from its least significant byte up, so 36 00 00 00 reads as 54. The first three
// bytes are promoted to int and shift without loss, while the last is made unsigned first, since a
// byte of 0x80 or more shifted by 24 does not fit a signed int. The index is not checked: at + 4
// must not pass the end.
uint32_t U32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}
uint16_t U16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// A 24-bit bottom-up BMP file read straight from its bytes, as the format describes it.
struct Picture {
    int32_t width = 0, height = 0;
    std::vector<TColor> pixels;  // top row first
    // Neither coordinate is checked, and pixels stays empty when ReadBmp24 found a fault, so
    // callers stop on HasFailure() before they read.
    TColor At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// Checks the headers with EXPECT, so that one run reports every wrong field, and fills pixels only
// when nothing has failed. An empty file throws at the first at().
Picture ReadBmp24(const Bytes& f) {
    Picture p;
    EXPECT_EQ(f.at(0), 'B');
    EXPECT_EQ(f.at(1), 'M');
    EXPECT_EQ(U32(f, 2), f.size());        // file size
    EXPECT_EQ(U32(f, 10), 54u);            // pixels right after the two headers
    EXPECT_EQ(U32(f, 14), 40u);            // 40-byte information header
    EXPECT_EQ(U16(f, 26), 1u);             // planes
    EXPECT_EQ(U16(f, 28), 24u);            // bits per pixel
    EXPECT_EQ(U32(f, 30), 0u);             // uncompressed
    p.width = static_cast<int32_t>(U32(f, 18));
    p.height = static_cast<int32_t>(U32(f, 22));
    // Rows are padded to a multiple of 4 bytes: a width of 5 takes 15 bytes of pixels and a stride
    // of 16, while a width of 4 fills its 12 exactly.
    const size_t stride = (static_cast<size_t>(p.width) * 3 + 3) / 4 * 4;
    EXPECT_EQ(U32(f, 34), stride * static_cast<size_t>(p.height));
    EXPECT_EQ(f.size(), 54 + stride * static_cast<size_t>(p.height));
    // HasFailure() covers the whole running test, so an earlier failure ends the reading too.
    // Going on with wrong sizes would read outside the file's bytes.
    if (::testing::Test::HasFailure()) return p;
    for (int32_t y = 0; y < p.height; ++y) {
        // The file stores the bottom row first, so y = 0 takes the last stored row. Each pixel
        // lies as blue, green, red, hence the reversed indices.
        const uint8_t* row = f.data() + 54 + stride * static_cast<size_t>(p.height - 1 - y);
        for (int32_t x = 0; x < p.width; ++x)
            p.pixels.push_back(RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
    }
    return p;
}

// The key that strip uses when --key is left out; the first test relies on that and gives no
// --key.
constexpr TColor kKey = RGB(0xFF, 0x00, 0xFF);
// The same colour as the 102030 that the first test passes to --colour.
constexpr TColor kInk = RGB(0x10, 0x20, 0x30);
constexpr TColor kBackground = RGB(200, 210, 220);

TEST(CliStrip, StripsLoadAsPartsAndThePreviewShowsTheTime) {
    ScratchDir dir;
    for (const char* kind : {"time-digits", "time-colon"}) {
        const CliResult r = RunTool({"strip", kind, dir / (std::string(kind) + ".bmp"), "--font",
                                     "DejaVu Sans", "--size", "28", "--colour", "102030"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const Picture digits = ReadBmp24(ReadFile(dir / "time-digits.bmp"));
    const Picture colon = ReadBmp24(ReadFile(dir / "time-colon.bmp"));
    ASSERT_FALSE(HasFailure());
    // Eleven cells of equal width: the digits 0 to 9 come first, so a digit is also the index of
    // its cell.
    ASSERT_EQ(digits.width % 11, 0);
    ASSERT_EQ(digits.height, colon.height);  // one font, one size: the same line height

    ClockDesign design;
    LoadSolid(test::Into(design, Background), 200, 120, kBackground);
    design.LoadPart(TimeDigits, dir / "time-digits.bmp");
    design.LoadPart(TimeColon, dir / "time-colon.bmp");
    design.TransparentColor = kKey;
    design.Time.x = 12;
    design.Time.y = 30;
    design.Date.x = 150;  // the unloaded date parts (one black pixel) stay clear of the time
    design.Date.y = 100;
    TBitmap swatch, preview;
    swatch.SetSize(kSwatchSize, kSwatchSize);
    preview.SetSize(kScreenWidth, kScreenHeight);
    UpdatePreview(design, swatch, preview);

    // "12:34" from the left edge of the time: each glyph's cell, its ink over the background.
    const int32_t cell = digits.width / 11;
    // The 200 x 120 background is centred on the screen and the time's offset counts from its
    // corner. On a screen of 240 x 320 that gives 20 + 12 = 32 and 100 + 30 = 130.
    const int32_t left = (kScreenWidth - 200) / 2 + 12, top = (kScreenHeight - 120) / 2 + 30;
    struct Glyph {
        const Picture* strip;
        int32_t index, width;
    };
    const Glyph glyphs[] = {{&digits, 1, cell}, {&digits, 2, cell}, {&colon, 0, colon.width},
                            {&digits, 3, cell}, {&digits, 4, cell}};
    int32_t x0 = left, inkPixels = 0, mismatches = 0;
    for (const Glyph& g : glyphs) {
        for (int32_t y = 0; y < digits.height; ++y)
            for (int32_t x = 0; x < g.width; ++x) {
                // A glyph's cell starts at index times width: with cells 16 wide, the digit 2
                // starts at column 32 of the strip.
                const TColor source = g.strip->At(g.index * g.width + x, y);
                // Key pixels are transparent, so the background must show there; blended edge
                // pixels must arrive unchanged.
                const TColor want = source == kKey ? kBackground : source;
                inkPixels += source == kInk;
                mismatches += preview.Canvas().GetPixel(x0 + x, top + y) != want;
            }
        x0 += g.width;
    }
    EXPECT_EQ(mismatches, 0);
    // Without this, a strip holding nothing but the key colour would match the bare background and
    // pass.
    EXPECT_GT(inkPixels, 100);
    // Nothing else on the preview has the glyphs' colour.
    int32_t inkOnPreview = 0;
    for (int32_t y = 0; y < kScreenHeight; ++y)
        for (int32_t x = 0; x < kScreenWidth; ++x) inkOnPreview += preview.Canvas().GetPixel(x, y) == kInk;
    EXPECT_EQ(inkOnPreview, inkPixels);
}

TEST(CliStrip, OptionsReachTheStrip) {
    ScratchDir dir;
    const CliResult r = RunTool({"strip", "weekday", dir / "w.bmp", "--font", "IPAGothic", "--size", "20",
                                 "--colour", "FFFFFF", "--outline", "000080:1", "--key", "00FF00",
                                 "--antialias", "404040", "--names", "日,月,火,水,木,金,土,祝"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Picture w = ReadBmp24(ReadFile(dir / "w.bmp"));
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(w.width % 8, 0);
    // Each colour counted below stands for one option: the fill, the outline and the key. The
    // default key must then be gone completely.
    const auto count = [&](TColor c) { return std::count(w.pixels.begin(), w.pixels.end(), c); };
    EXPECT_GT(count(clWhite), 0);
    EXPECT_GT(count(RGB(0, 0, 0x80)), 0);
    EXPECT_GT(count(RGB(0, 0xFF, 0)), 0);
    EXPECT_EQ(count(kKey), 0);
    // The eighth name was drawn: its cell has ink.
    const int32_t cell = w.width / 8;
    // Every pixel that is not the key counts, so fill, outline and blended edges all add to the
    // sum.
    int32_t eighth = 0;
    for (int32_t y = 0; y < w.height; ++y)
        for (int32_t x = 7 * cell; x < w.width; ++x) eighth += w.At(x, y) != RGB(0, 0xFF, 0);
    EXPECT_GT(eighth, 10);

    // The date digits made with the same options and names share the weekday strip's height.
    const CliResult d = RunTool({"strip", "date-digits", dir / "d.bmp", "--font", "IPAGothic", "--size", "20",
                                 "--colour", "FFFFFF", "--outline", "000080:1", "--key", "00FF00",
                                 "--antialias", "404040", "--names", "日,月,火,水,木,金,土,祝"});
    ASSERT_EQ(d.status, 0) << d.err;
    EXPECT_EQ(ReadBmp24(ReadFile(dir / "d.bmp")).height, w.height);
}

// Status 2 marks a command line that is refused as such, status 1 a well-formed one whose strip
// cannot be drawn.
TEST(CliStrip, Errors) {
    ScratchDir dir;
    const std::string out = dir / "s.bmp";
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"strip", "time-digits", out, "--font", "Quorvane Nonexistent Sans", "--size", "20"}, 1,
         "Font \"Quorvane Nonexistent Sans\" is not among the installed fonts; the nearest is \""},
        {{"strip", "hours", out, "--font", "DejaVu Sans", "--size", "20"}, 2, "unknown strip kind \"hours\""},
        {{"strip", "weekday", out, "--font", "DejaVu Sans"}, 2, "strip needs --size PX"},
        {{"strip", "weekday", out, "--size", "20"}, 2, "strip needs --font"},
        {{"strip", "weekday", out, "--font", "DejaVu Sans", "--size", "0"}, 2, "bad number \"0\" for --size"},
        {{"strip", "weekday", out, "--font", "DejaVu Sans", "--size", "20", "--names", "a,b"}, 2,
         "--names needs 7 or 8 names"},
        {{"strip", "time-colon", out, "--font", "DejaVu Sans", "--size", "20", "--names", "1,2,3,4,5,6,7"}, 2,
         "--names is only for the strips of the date line"},
        {{"strip", "weekday", out, "--font", "DejaVu Sans", "--size", "20", "--outline", "000000"}, 2,
         "bad outline \"000000\""},
        {{"strip", "weekday", out, "--font", "DejaVu Sans", "--size", "20", "--colour", "FF00FF"}, 1,
         "The fill colour equals the key colour"},
        {{"strip", "weekday", out, "--font", "DejaVu Sans", "--size", "20", "--names", "\xEE\x80\x80,月,火,水,木,金,土"}, 1,
         "has no glyph for U+E000"},
    };
    for (const Case& c : cases) {
        const CliResult r = RunTool(c.args);
        EXPECT_EQ(r.status, c.status) << c.message;
        // Only a part of the message is compared, because the nearest font it goes on to name
        // depends on the fonts installed.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_TRUE(dir.List().empty());  // no output, no temporary file
}

}  // namespace
}  // namespace qv::test

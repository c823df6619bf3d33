// The BMP file writer of platform/: the bytes it writes for a bitmap, and the file reading back
// through the part picture's reader with every pixel in place.
#include <gtest/gtest.h>

#include "dib/NkDIB.h"
#include "platform/BmpFile.h"
#include "tests/support/TestBmp.h"

namespace qv {
namespace {

// Writes a small bitmap in each of four pixel formats, checks header fields and total size in the
// file bytes, then loads those bytes into a TNkDIB and compares every pixel with the source
// bitmap. Pattern supplies the colours to draw, and U32 reads little-endian fields by offset. The
// comparison uses what the bitmap holds, not Pattern, because a palette format need not hold the
// exact colour.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}

TColor Pattern(int32_t x, int32_t y) {
    return RGB(static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 50), static_cast<uint8_t>(x ^ y));
}

TEST(BmpFile, BitmapsOfEveryFormatReadBackThroughThePartReader) {
    struct Case {
        TPixelFormat format;
        uint32_t colours;
    };
    for (const Case c : {Case{TPixelFormat::pf24bit, 0}, Case{TPixelFormat::pf8bit, 256},
                         Case{TPixelFormat::pf4bit, 16}, Case{TPixelFormat::pf1bit, 2}}) {
        SCOPED_TRACE(BitsPerPixel(c.format));
        TBitmap b;
        b.SetPixelFormat(c.format);
        for (size_t i = 0; i < b.ColorTable().size(); ++i)
            b.ColorTable()[i] = TRGBQuad{static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i), 0};
        b.SetSize(5, 3);  // odd width: rows padded
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5; ++x) b.Canvas().SetPixel(x, y, Pattern(x, y));
        const std::vector<uint8_t> f = BmpFileBytes(b);
        // Rows round up to 32 bits: 5 pixels take 16 bytes at 24 bits, 8 at 8 bits, and 4 at 4
        // bits or 1 bit.
        const uint32_t stride = (5 * static_cast<uint32_t>(BitsPerPixel(c.format)) + 31) / 32 * 4;
        // Stops the test on a wrong size, since U32 below indexes without a bounds check.
        ASSERT_EQ(f.size(), 54 + 4 * c.colours + 3 * stride);
        EXPECT_EQ(f[0], 'B');
        EXPECT_EQ(f[1], 'M');
        EXPECT_EQ(U32(f, 2), f.size());
        EXPECT_EQ(U32(f, 10), 54 + 4 * c.colours);
        EXPECT_EQ(U32(f, 14), 40u);
        EXPECT_EQ(U32(f, 18), 5u);
        EXPECT_EQ(U32(f, 22), 3u);  // positive: bottom-up rows
        EXPECT_EQ(U32(f, 34), 3 * stride);
        EXPECT_EQ(U32(f, 46), c.colours);

        TNkDIB dib;
        test::LoadBmp(dib, f);
        ASSERT_EQ(dib.GetWidth(), 5);
        ASSERT_EQ(dib.GetHeight(), 3);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5; ++x) {
                uint32_t v = dib.GetPixels(x, y);
                // A palette picture gives an index here, so it goes through the colour table
                // first.
                if (c.colours) {
                    const TRGBQuad q = dib.Colors()[v];
                    v = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
                }
                EXPECT_EQ(v, b.Canvas().GetPixel(x, y)) << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace qv

// Reading the picture back: single pixels, the pixel format, the palette, drawing and the
// conversion into a platform bitmap.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dib/NkDIB.h"
#include "dib/NkInternalDIB.h"
#include "platform/Exceptions.h"
#include "tests/support/ExpectError.h"
#include "tests/support/TestBmp.h"

namespace qv {
namespace {

using test::Bmp;
using test::ExpectError;
using test::GreyTable;
using test::LoadBmp;
using test::PackRows;

// Builds small BMP files in memory, loads them into a TNkDIB and checks what comes back through
// GetPixels, GetPixelFormat, GetPalette, Draw and TBitmap::Assign. The parameterized tests build a
// Bmp from their case and derive the expected results from that same case; the others state their
// bytes by hand. Where a test loads several files into one picture, it relies on each load
// replacing what was there before. Errors are matched by exception type and message text, so these
// strings must stay equal to those the picture raises.
constexpr const char* kBadType = "TNkDIB.GetPixels: Bad DIB Type";
constexpr const char* kRange = "TNkDIB.GetPixels: Pixel Position is Out of Range";

// ---- GetPixels ----

struct PixelCase {
    const char* name;
    uint16_t bits;
    int32_t width, height;  // height < 0: top-down
};

class PixelRead : public ::testing::TestWithParam<PixelCase> {};

// A pattern that differs in every pixel of a small picture, within the bit count's range.
uint32_t Pattern(uint16_t bits, int x, int y) {
    const auto v = static_cast<uint32_t>(x * 7 + y * 13 + 3);
    switch (bits) {
        // One bit cannot tell neighbours apart, so the period of 3 is used: it does not divide 8,
        // and a pixel taken from the wrong byte or bit tends to show.
        case 1: return (x + y) % 3 == 0 ? 1u : 0u;
        case 4: return v % 16;
        case 8: return v % 256;
        // Spreads the small value over all three colour bytes and cuts it to 24 bits: at (0,0) v
        // is 3, which gives 0x5DB217.
        default: return (v * 0x1F3B5Du) & 0xFFFFFF;
    }
}

TEST_P(PixelRead, GivesIndexOrColourOfEveryPixel) {
    const PixelCase& c = GetParam();
    const int rows = c.height < 0 ? -c.height : c.height;
    Bmp b{.width = c.width, .height = c.height, .bitCount = c.bits,
          .pixels = PackRows(c.width, rows, c.bits, [&](int x, int y) { return Pattern(c.bits, x, y); }, c.height < 0)};
    // The table has an entry for every index the bit count allows: 2, 16 or 256.
    if (c.bits <= 8) b.colors = GreyTable(1 << c.bits);
    TNkDIB dib;
    LoadBmp(dib, b.Build());
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < c.width; ++x) {
            ASSERT_EQ(dib.GetPixels(x, y), Pattern(c.bits, x, y)) << x << "," << y;
        }
    }
    // One step past each edge, then both extremes at once. The bounds are those of the picture as
    // seen, so a top-down height of -4 still ends at row 3.
    for (auto [x, y] : {std::pair{c.width, 0}, {-1, 0}, {0, rows}, {0, -1}, {INT32_MIN, INT32_MAX}}) {
        // The init-captures copy the structured bindings into ordinary variables for the lambda.
        ExpectError<ENkDIBPixelPositionRange>([&, x = x, y = y] { dib.GetPixels(x, y); }, kRange);
    }
}

// In each of these widths the pixels end before the 32-bit row boundary, so a wrong stride shifts
// the later rows. 19 pixels of 1 bit fill 19 of 32 bits, while 33 need a second group of four
// bytes.
INSTANTIATE_TEST_SUITE_P(Formats, PixelRead,
                         ::testing::Values(PixelCase{"Bits1", 1, 19, 5}, PixelCase{"Bits1TopDown", 1, 33, -4},
                                           PixelCase{"Bits4", 4, 7, 6}, PixelCase{"Bits4TopDown", 4, 9, -3},
                                           PixelCase{"Bits8", 8, 5, 10}, PixelCase{"Bits8TopDown", 8, 6, -10},
                                           PixelCase{"Bits24", 24, 5, 3}, PixelCase{"Bits24TopDown", 24, 3, -5}),
                         [](const ::testing::TestParamInfo<PixelCase>& p) { return p.param.name; });

TEST(DibPixels, ValuesComeFromTheStatedBytes) {
    TNkDIB dib;
    // 24 bits: blue 0x10, green 0x20, red 0x30 gives 0x00102030.
    LoadBmp(dib, Bmp{.pixels = {0x10, 0x20, 0x30, 0}}.Build());
    EXPECT_EQ(dib.GetPixels(0, 0), 0x00102030u);
    // 8 bits: the index, even where its entry is white.
    std::vector<uint32_t> table(8, 0);
    table[5] = 0xFFFFFF;
    LoadBmp(dib, Bmp{.bitCount = 8, .clrUsed = 8, .colors = table, .pixels = {5, 0, 0, 0}}.Build());
    // The result is the index 5 and not the white 0xFFFFFF stored at entry 5; turning it into a
    // colour is left to the caller.
    EXPECT_EQ(dib.GetPixels(0, 0), 5u);
    // 1 bit, top row starting with 0x80; 4 bits, top row starting with 0x3A (one row each).
    LoadBmp(dib, Bmp{.width = 2, .bitCount = 1, .colors = GreyTable(2), .pixels = {0x80, 0, 0, 0}}.Build());
    // The leftmost pixel is the highest bit of the byte, so 0x80 sets pixel 0 and leaves pixel 1
    // clear.
    EXPECT_EQ(dib.GetPixels(0, 0), 1u);
    EXPECT_EQ(dib.GetPixels(1, 0), 0u);
    LoadBmp(dib, Bmp{.width = 2, .bitCount = 4, .colors = GreyTable(16), .pixels = {0x3A, 0, 0, 0}}.Build());
    // The high half of the byte comes first: 0x3A holds 3, then 10.
    EXPECT_EQ(dib.GetPixels(0, 0), 3u);
    EXPECT_EQ(dib.GetPixels(1, 0), 10u);
}

TEST(DibPixels, RowZeroIsTheLastStoredRowOfABottomUpPicture) {
    for (bool topDown : {false, true}) {
        std::vector<uint8_t> rows(40, 0);
        // One 8-bit pixel is padded to a 4-byte row, so stored row n begins at byte n * 4 and
        // carries 100 + n there.
        for (int stored = 0; stored < 10; ++stored) rows[static_cast<size_t>(stored * 4)] = static_cast<uint8_t>(100 + stored);
        TNkDIB dib;
        LoadBmp(dib, Bmp{.width = 1, .height = topDown ? -10 : 10, .bitCount = 8, .clrUsed = 1, .colors = {0},
                           .pixels = rows}.Build());
        // Bottom-up, row 0 is stored row 9 and reads 109; top-down it is stored row 0 and reads
        // 100. These indices lie beyond the single table entry, and GetPixels still returns them
        // as they are.
        EXPECT_EQ(dib.GetPixels(0, 0), topDown ? 100u : 109u);
        EXPECT_EQ(dib.GetPixels(0, 9), topDown ? 109u : 100u);
    }
}

// In RLE8 data a pair is a count and an index, and a count of 0 starts an escape. Lines are coded
// from the bottom up, so the run of three belongs to row 1 and the run of two to row 0.
Bmp Rle8() {
    // 3 x 2: a run of three 1s, end of line, a run of two 2s, end of bitmap.
    return Bmp{.width = 3, .height = 2, .bitCount = 8, .compression = 1, .clrUsed = 3,
               .colors = {0x000000, 0x0000FF, 0x00FF00}, .pixels = {3, 1, 0, 0, 2, 2, 0, 1}};
}

TEST(DibPixels, CompressedPicturesAreNotReadEvenOutsideThePicture) {
    TNkDIB dib;
    LoadBmp(dib, Rle8().Build());
    // The last three positions are outside the 3 x 2 picture, yet the type error is expected for
    // them too: compression has to be tested before the range.
    for (auto [x, y] : {std::pair{0, 0}, {2, 1}, {-1, 0}, {3, 0}, {0, 2}}) {
        ExpectError<ENkDIBBadDIBType>([&, x = x, y = y] { dib.GetPixels(x, y); }, kBadType);
    }
}

TEST(DibPixels, RlePictureDrawsAndConverts) {
    TNkDIB dib;
    LoadBmp(dib, Rle8().Build());
    TBitmap bitmap;
    // Assign and Draw decode the runs separately from GetPixels, which refuses this picture. Both
    // results are compared with the same expected colours below.
    bitmap.Assign(dib);
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf8bit);
    TBitmap drawn;
    drawn.SetSize(3, 2);
    drawn.Canvas().Draw(0, 0, dib);
    // Bottom row: three red pixels; top row: two green ones, the third skipped (index 0).
    const TColor expected[2][3] = {{0x00FF00, 0x00FF00, 0x000000}, {0x0000FF, 0x0000FF, 0x0000FF}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(bitmap.Canvas().GetPixel(x, y), expected[y][x]) << x << "," << y;
            EXPECT_EQ(drawn.Canvas().GetPixel(x, y), expected[y][x]) << x << "," << y;
        }
    }
}

// ---- Pixel format and conversion ----

struct FormatCase {
    const char* name;
    uint16_t bits;
    uint32_t compression;
    int format;               // TNkDIBPixelFormat, or -1
    const char* message;      // when format is -1
};

class PixelFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PixelFormat, FollowsBitCountAndCompression) {
    const FormatCase& c = GetParam();
    // All pixel bytes are zero, which also serves the RLE cases: each pair 0, 0 is an end-of-line
    // escape, so no run has to fit the width.
    Bmp b{.width = 2, .height = 3, .bitCount = c.bits, .compression = c.compression,
          .pixels = std::vector<uint8_t>(static_cast<size_t>(test::Stride(2, c.bits) * 3), 0)};
    // Compression 3 means bit fields, whose three masks follow the 40-byte header in the file.
    if (c.compression == 3) b.masks = {0xF800, 0x07E0, 0x001F};
    if (c.bits <= 8) b.colors = GreyTable(1 << c.bits);
    TNkDIB dib;
    LoadBmp(dib, b.Build());
    TBitmap bitmap;
    // Set before the conversion so that the check below can tell whether Assign resets it.
    bitmap.Transparent = true;
    if (c.format >= 0) {
        EXPECT_EQ(dib.GetPixelFormat(), c.format);
        bitmap.Assign(dib);
        // Indexed by the value of the TNkDIBPixelFormat, so the order must follow that
        // enumeration. A compressed format shares the bitmap format of the plain one with the same
        // bit count.
        const TPixelFormat expected[] = {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf4bit,
                                         TPixelFormat::pf8bit, TPixelFormat::pf8bit, TPixelFormat::pf24bit};
        EXPECT_EQ(bitmap.PixelFormat(), expected[c.format]);
        EXPECT_TRUE(bitmap.Transparent);  // left as it was
        return;
    }
    // The load above succeeds even for these pairs of bit count and compression; the mismatch is
    // raised only when the format is asked for, directly or by Assign.
    ExpectError<ENkDIBInvalidDIB>([&] { dib.GetPixelFormat(); }, c.message);
    ExpectError<ENkDIBInvalidDIB>([&] { bitmap.Assign(dib); }, c.message);
    // Height and width are set before the format fails; the format is not.
    EXPECT_EQ(bitmap.GetWidth(), 2);
    EXPECT_EQ(bitmap.GetHeight(), 3);
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
    // GetPixels reports a compressed picture with its own exception type, not with the format
    // error above.
    if (c.compression != 0) ExpectError<ENkDIBBadDIBType>([&] { dib.GetPixels(0, 0); }, kBadType);
}

// Compression 0 suits each bit count here, 1 only 8 bits and 2 only 4 bits. The message names the
// bit count, not the compression that clashes with it.
INSTANTIATE_TEST_SUITE_P(
    Codes, PixelFormat,
    ::testing::Values(FormatCase{"Bits1", 1, 0, Dib1Bit, nullptr},
                      FormatCase{"Bits1Rle8", 1, 1, -1, "TNkInternalDIB.GetPixelFormat: Invalid DIB(1Bit)"},
                      FormatCase{"Bits4", 4, 0, Dib4Bit, nullptr}, FormatCase{"Bits4Rle4", 4, 2, Dib4BitRLE, nullptr},
                      FormatCase{"Bits4Rle8", 4, 1, -1, "TNkInternalDIB.GetPixelFormat: Invalid DIB(4Bit)"},
                      FormatCase{"Bits4BitFields", 4, 3, -1, "TNkInternalDIB.GetPixelFormat: Invalid DIB(4Bit)"},
                      FormatCase{"Bits8", 8, 0, Dib8Bit, nullptr}, FormatCase{"Bits8Rle8", 8, 1, Dib8BitRLE, nullptr},
                      FormatCase{"Bits8Rle4", 8, 2, -1, "TNkInternalDIB.GetPixelFormat: Invalid DIB(8Bit)"},
                      FormatCase{"Bits8BitFields", 8, 3, -1, "TNkInternalDIB.GetPixelFormat: Invalid DIB(8Bit)"},
                      FormatCase{"Bits24", 24, 0, Dib24Bit, nullptr},
                      FormatCase{"Bits24Rle8", 24, 1, -1, "TNkInternalDIB.GetPixelFormat: Invalid DIB(24Bit)"},
                      FormatCase{"Bits24BitFields", 24, 3, -1, "TNkInternalDIB.GetPixelFormat: Invalid DIB(24Bit)"}),
    [](const ::testing::TestParamInfo<FormatCase>& p) { return p.param.name; });

struct ConvertCase {
    const char* name;
    uint16_t bits;
    int colors;  // colour-table entries in the file (biClrUsed)
    TPixelFormat format;
    size_t paletteEntries;  // 0: no palette
};

class ToBitmap : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ToBitmap, GivesFormatPaletteAndColours) {
    const ConvertCase& c = GetParam();
    std::vector<uint32_t> table;
    // The low byte, red, is i + 1, so up to 255 entries stay distinct: entry 0 is 0x0F0701 and
    // entry 1 is 0x1E0E02.
    for (int i = 0; i < c.colors; ++i) table.push_back(static_cast<uint32_t>(0x0F0701 * (i + 1)) & 0xFFFFFF);
    const int w = 7, h = 3;
    // For 24 bits this is the colour itself: (1,1) gives 0x335028. Otherwise it is a table index
    // that wraps at the number of colours: with 5 colours, (6,2) gives 8 % 5 = 3. The max keeps
    // the divisor from being 0.
    auto value = [&](int x, int y) {
        return c.bits == 24 ? static_cast<uint32_t>((x * 40) | (y * 80) << 8 | 0x330000)
                            : static_cast<uint32_t>((x + y) % std::max(c.colors, 1));
    };
    Bmp b{.width = w, .height = h, .bitCount = c.bits, .clrUsed = static_cast<uint32_t>(c.colors), .colors = table,
          .pixels = PackRows(w, h, c.bits, value)};
    TNkDIB dib;
    LoadBmp(dib, b.Build());
    TBitmap bitmap;
    bitmap.Assign(dib);
    EXPECT_EQ(bitmap.GetWidth(), w);
    EXPECT_EQ(bitmap.GetHeight(), h);
    EXPECT_EQ(bitmap.PixelFormat(), c.format);
    EXPECT_FALSE(bitmap.Transparent);
    if (c.paletteEntries == 0) {
        EXPECT_FALSE(bitmap.GetPalette());
    } else {
        ASSERT_TRUE(bitmap.GetPalette());
        EXPECT_NE(bitmap.GetPalette(), dib.GetPalette());  // a copy of its own
        // The palette has as many entries as the file states, not as many as the bit count allows:
        // 5 colours in a 4-bit picture give 5, not 16.
        ASSERT_EQ(bitmap.GetPalette()->entries.size(), c.paletteEntries);
        for (size_t i = 0; i < c.paletteEntries; ++i) {
            const TPaletteEntry& e = bitmap.GetPalette()->entries[i];
            EXPECT_EQ(RGB(e.peRed, e.peGreen, e.peBlue), table[i]);
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Only the palette formats need the table here; a 24-bit picture ignores its optional
            // table for pixels, though it still yields a palette.
            const TColor expected = c.bits == 24 ? value(x, y) : table[value(x, y)];
            EXPECT_EQ(bitmap.Canvas().GetPixel(x, y), expected) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ToBitmap,
                         ::testing::Values(ConvertCase{"Bits1", 1, 2, TPixelFormat::pf1bit, 2},
                                           ConvertCase{"Bits4", 4, 16, TPixelFormat::pf4bit, 16},
                                           ConvertCase{"Bits4Of5", 4, 5, TPixelFormat::pf4bit, 5},
                                           ConvertCase{"Bits8", 8, 200, TPixelFormat::pf8bit, 200},
                                           ConvertCase{"Bits24", 24, 0, TPixelFormat::pf24bit, 0},
                                           ConvertCase{"Bits24WithTable", 24, 3, TPixelFormat::pf24bit, 3}),
                         [](const ::testing::TestParamInfo<ConvertCase>& p) { return p.param.name; });

// A TNkDIB is usable before any load: it holds one 8-bit pixel, and Assign needs no special case
// for it.
TEST(DibPixels, NewPictureConvertsToOneBlackPixelWith256BlackEntries) {
    TNkDIB dib;
    TBitmap bitmap;
    bitmap.Assign(dib);
    EXPECT_EQ(bitmap.GetWidth(), 1);
    EXPECT_EQ(bitmap.GetHeight(), 1);
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf8bit);
    ASSERT_TRUE(bitmap.GetPalette());
    EXPECT_EQ(bitmap.GetPalette()->entries.size(), 256u);
    EXPECT_EQ(bitmap.Canvas().GetPixel(0, 0), clBlack);
}

TEST(DibPixels, PaletteIsMadeOnceAndAgainAfterALoad) {
    TNkDIB dib;
    const HPALETTE first = dib.GetPalette();
    EXPECT_EQ(dib.GetPalette(), first);  // cached
    // Loading has to drop the cached palette, or the next GetPalette would still describe the old
    // colours.
    LoadBmp(dib, Bmp{.bitCount = 4, .clrUsed = 3, .colors = {0x010203, 0x040506, 0x070809},
                       .pixels = {0x10, 0, 0, 0}}.Build());
    const HPALETTE second = dib.GetPalette();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    ASSERT_EQ(second->entries.size(), 3u);
    // Colours are written 0x00BBGGRR, so 0x040506 has red 0x06, green 0x05 and blue 0x04.
    EXPECT_EQ(second->entries[1].peRed, 0x06);
    EXPECT_EQ(second->entries[1].peGreen, 0x05);
    EXPECT_EQ(second->entries[1].peBlue, 0x04);
    EXPECT_EQ(second->entries[1].peFlags, 0);
    // A picture without a table gives an empty palette, which also shows that the three-entry one
    // was dropped.
    LoadBmp(dib, Bmp{.pixels = {1, 2, 3, 0}}.Build());  // 24 bits, no table
    EXPECT_FALSE(dib.GetPalette());
}

TEST(DibPixels, DrawStretchesThePictureIntoTheRectangle) {
    TNkDIB dib;
    LoadBmp(dib, Bmp{.width = 2, .height = 1, .pixels = {0, 0, 0xFF, 0xFF, 0, 0, 0, 0}}.Build());  // red, blue
    TBitmap target;
    target.SetSize(6, 3);
    // The white ground reveals a pixel drawn outside the rectangle.
    target.Canvas().BrushColor = clWhite;
    target.Canvas().FillRect(Rect(0, 0, 6, 3));
    // Right and bottom are exclusive, so the target is 4 x 2 and the 2 x 1 picture doubles both
    // ways: columns 1 and 2 are red, 3 and 4 blue.
    dib.Draw(target.Canvas(), Rect(1, 1, 5, 3));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 6; ++x) {
            TColor expected = clWhite;
            if (y >= 1 && x >= 1 && x < 5) expected = x < 3 ? 0x0000FFu : 0xFF0000u;
            EXPECT_EQ(target.Canvas().GetPixel(x, y), expected) << x << "," << y;
        }
    }
    // Rectangles with extreme corners are clipped, not overflowed.
    dib.Draw(target.Canvas(), Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
    // Left lies far right of right here, and in both calls the difference of the corners does not
    // fit 32 signed bits. No pixel is compared afterwards; the calls only have to return.
    dib.Draw(target.Canvas(), Rect(INT32_MAX, 0, INT32_MIN, 3));
}

}  // namespace
}  // namespace qv

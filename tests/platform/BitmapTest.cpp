/*
 * Exercises palettes, bitmaps, their canvas and the loading of graphics through public calls
 * alone. A typical test sets a pixel format, a palette and a size, paints through the bitmap's
 * canvas, then compares either colours from GetPixel or stored bytes from ScanLine and Bits. In
 * the palette formats a written colour becomes the index of the nearest entry, so what is read
 * back may differ from what was written. The later tests cover copying, drawing one bitmap onto
 * another, closing files after a failed load, and pixel blocks shared between a bitmap and a
 * holder.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Graphics.h"
#include "tests/support/TestFiles.h"

namespace qv {
namespace {

// Entries keep the order of the list, so a colour's position is the pixel index that the tests
// expect: in {clBlack, red} red is stored as 1.
HPALETTE MakePalette(std::initializer_list<TColor> colors) {
    TLogPalette lp;
    for (TColor c : colors) lp.entries.push_back({GetRValue(c), GetGValue(c), GetBValue(c), 0});
    return CreatePalette(lp);
}

// Useful only as a difference: a test takes the count before and after a load, and a rise means a
// file was left open.
int OpenDescriptors() { return sys::OpenHandleCount(); }

// The reshape test loops over this list, so a format missing here goes without that check.
const TPixelFormat kAllFormats[] = {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit,
                                    TPixelFormat::pf24bit, TPixelFormat::pf32bit};

TEST(Palette, CreateAndCopy) {
    // A palette holds 1 to 256 entries; none at all, or 257, gives a null handle instead of an
    // exception.
    EXPECT_EQ(CreatePalette(TLogPalette{}), nullptr);
    TLogPalette big;
    big.entries.resize(257);
    EXPECT_EQ(CreatePalette(big), nullptr);
    big.entries.resize(256);
    EXPECT_NE(CreatePalette(big), nullptr);

    const HPALETTE p = MakePalette({clWhite, RGB(1, 2, 3)});
    const HPALETTE copy = CopyPalette(p);
    ASSERT_NE(copy, nullptr);
    // The copy must be an object of its own, not a second handle to the same entries.
    EXPECT_NE(copy.get(), p.get());
    ASSERT_EQ(copy->entries.size(), 2u);
    EXPECT_EQ(copy->entries[1].peRed, 1);
    EXPECT_EQ(copy->entries[1].peBlue, 3);
    EXPECT_EQ(CopyPalette(nullptr), nullptr);
}

TEST(Bitmap, NewBitmapIsEmpty24Bit) {
    TBitmap bm;
    EXPECT_TRUE(bm.GetEmpty());
    EXPECT_EQ(bm.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(bm.BitsSize(), 0);
    EXPECT_EQ(bm.GetPalette(), nullptr);
    const TBitmapDescription d = GetObject(bm);
    EXPECT_EQ(d.bmWidth, 0);
    EXPECT_EQ(d.bmHeight, 0);
    EXPECT_EQ(d.bmBitsPixel, 24);
}

// Rows are padded to a multiple of four bytes. For example, 33 pixels of 1 bit need 5 bytes and
// take 8, and 3 pixels of 24 bits need 9 and take 12. The colour table has one entry for each
// possible index (2, 16 or 256), and none in the 24-bit and 32-bit formats.
TEST(Bitmap, LayoutPerFormat) {
    struct Case {
        TPixelFormat format;
        int32_t width, height;
        int64_t stride;
        size_t tableSize;
    };
    const Case cases[] = {
        {TPixelFormat::pf1bit, 33, 2, 8, 2},   {TPixelFormat::pf4bit, 9, 3, 8, 16},
        {TPixelFormat::pf8bit, 5, 1, 8, 256},  {TPixelFormat::pf24bit, 3, 2, 12, 0},
        {TPixelFormat::pf32bit, 3, 4, 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(BitsPerPixel(c.format));
        TBitmap bm;
        bm.SetPixelFormat(c.format);
        bm.SetSize(c.width, c.height);
        EXPECT_EQ(bm.Stride(), c.stride);
        EXPECT_EQ(bm.BitsSize(), c.stride * c.height);
        ASSERT_EQ(bm.ColorTable().size(), c.tableSize);
        for (const TRGBQuad& q : bm.ColorTable()) EXPECT_TRUE(q.rgbBlue == 0 && q.rgbGreen == 0 && q.rgbRed == 0 && q.rgbReserved == 0);
        // ASSERT stops at the first byte that is not zero, where EXPECT could report every byte of
        // the block.
        for (int64_t i = 0; i < bm.BitsSize(); ++i) ASSERT_EQ(bm.Bits()[i], 0);
        // Rows are stored bottom-up.
        EXPECT_EQ(bm.ScanLine(0), bm.Bits() + (c.height - 1) * c.stride);
        EXPECT_EQ(bm.ScanLine(c.height - 1), bm.Bits());
        // Rows outside 0 to height - 1 give null rather than a pointer beyond the pixels.
        EXPECT_EQ(bm.ScanLine(c.height), nullptr);
        EXPECT_EQ(bm.ScanLine(-1), nullptr);
        EXPECT_EQ(GetObject(bm).bmBitsPixel, BitsPerPixel(c.format));
    }
}

TEST(Bitmap, SizesThatDoNotFitRaiseOutOfMemory) {
    TBitmap bm;
    bm.SetSize(2, 2);
    try {
        // At 24 bits a pixel this asks for 3 * 2^40 bytes, and even the pixel count, 2^40, is too
        // large for 32 bits. The request must be refused before the old size and pixels are given
        // up.
        bm.SetSize(1 << 20, 1 << 20);
        FAIL() << "no exception";
    } catch (const EOutOfMemory& e) {
        EXPECT_EQ(e.Data(), Failure(FailureKind::OutOfMemory));
    }
    EXPECT_EQ(bm.GetWidth(), 2);  // unchanged after the failure
    // Two pixels take 6 bytes, padded to 8, and there are two rows: 16.
    EXPECT_EQ(bm.BitsSize(), 16);
}

// Every format: pixels set, shrunk and grown again: the overlapping pixels stay, the new ones
// are zero (also the bits of a partly used byte).
TEST(Bitmap, ReshapeKeepsOverlapAndZeroesNewPixels) {
    for (TPixelFormat format : kAllFormats) {
        SCOPED_TRACE(BitsPerPixel(format));
        TBitmap bm;
        bm.SetPixelFormat(format);
        // Black is entry 0, so a zeroed pixel reads as clBlack in the palette formats just as it
        // does in the 24-bit and 32-bit ones.
        bm.SetPalette(MakePalette({clBlack, clWhite}));
        bm.SetSize(10, 3);
        bm.Canvas().BrushColor = clWhite;
        bm.Canvas().FillRect(Rect(0, 0, 10, 3));
        // At 1 bit a pixel, widths 3 and 10 both have rows of 4 bytes, and 3 pixels use only part
        // of the first byte. Copying whole bytes would therefore bring the old white pixels back
        // when the bitmap grows again.
        bm.SetSize(3, 2);
        bm.SetSize(10, 4);
        for (int32_t y = 0; y < 4; ++y) {
            for (int32_t x = 0; x < 10; ++x) {
                const TColor want = (x < 3 && y < 2) ? clWhite : clBlack;
                EXPECT_EQ(bm.Canvas().GetPixel(x, y), want) << x << "," << y;
            }
        }
    }
}

TEST(Bitmap, FormatChangeKeepsColours) {
    TBitmap bm;
    bm.SetSize(3, 1);
    const TColor red = RGB(255, 0, 0), grey = RGB(100, 100, 100);
    bm.Canvas().SetPixel(0, 0, red);
    bm.Canvas().SetPixel(1, 0, clWhite);
    bm.Canvas().SetPixel(2, 0, grey);
    // The palette has to be in place before the format changes, because the conversion looks up
    // each colour in it. Grey 100 has no exact entry and goes to 90, entry 3.
    bm.SetPalette(MakePalette({clBlack, red, clWhite, RGB(90, 90, 90)}));
    bm.SetPixelFormat(TPixelFormat::pf8bit);
    EXPECT_EQ(bm.ScanLine(0)[0], 1);
    EXPECT_EQ(bm.ScanLine(0)[1], 2);
    EXPECT_EQ(bm.ScanLine(0)[2], 3);  // nearest
    // Going back to 32 bits takes the colours from the table, so the grey stays 90: the rounding
    // of the first conversion is not undone.
    bm.SetPixelFormat(TPixelFormat::pf32bit);
    EXPECT_EQ(bm.Canvas().GetPixel(0, 0), red);
    EXPECT_EQ(bm.Canvas().GetPixel(1, 0), clWhite);
    EXPECT_EQ(bm.Canvas().GetPixel(2, 0), RGB(90, 90, 90));
}

// With three colours, a 1-bit table takes the first two and drops the third, while an 8-bit table
// takes all three and leaves its other 253 entries zero.
TEST(Bitmap, SetPaletteFillsTheColourTableUpToItsSize) {
    struct Case {
        TPixelFormat format;
        size_t copied;
    };
    const HPALETTE three = MakePalette({RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3)});
    for (const Case& c : {Case{TPixelFormat::pf1bit, 2}, Case{TPixelFormat::pf8bit, 3}}) {
        TBitmap bm;
        bm.SetPixelFormat(c.format);
        bm.SetSize(1, 1);
        bm.SetPalette(three);
        // The bitmap hands back the very palette it was given, even when its table has no room for
        // all the colours.
        EXPECT_EQ(bm.GetPalette(), three);
        const auto& table = bm.ColorTable();
        for (size_t i = 0; i < table.size(); ++i) {
            const uint8_t want = i < c.copied ? static_cast<uint8_t>(i + 1) : 0;
            EXPECT_EQ(table[i].rgbRed, want) << i;
            EXPECT_EQ(table[i].rgbBlue, want) << i;
        }
    }
}

TEST(Canvas, FillRectIsClippedAndMapsToThePalette) {
    TBitmap bm;
    bm.SetPixelFormat(TPixelFormat::pf4bit);
    bm.SetPalette(MakePalette({clBlack, clWhite, RGB(200, 0, 0), RGB(0, 0, 200)}));
    bm.SetSize(5, 4);
    TCanvas& c = bm.Canvas();
    c.BrushColor = RGB(250, 10, 10);  // nearest entry 2
    // The right and bottom edges are exclusive. Clipped to the 5 by 4 bitmap, this leaves columns
    // 0 to 2 of rows 2 and 3.
    c.FillRect(Rect(-3, 2, 3, 9));
    c.BrushStyle = TBrushStyle::bsClear;
    c.FillRect(Rect(0, 0, 5, 4));  // clear brush: nothing
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
            const TColor want = (x < 3 && y >= 2) ? RGB(200, 0, 0) : clBlack;
            EXPECT_EQ(c.GetPixel(x, y), want) << x << "," << y;
        }
    }
    // Two 4-bit pixels share a byte, so two neighbours of index 2 make 0x22.
    EXPECT_EQ(bm.ScanLine(2)[0], 0x22);
}

TEST(Canvas, PixelsReadAndWriteByColour) {
    struct Case {
        TPixelFormat format;
        TColor written, read;
    };
    const Case cases[] = {
        {TPixelFormat::pf24bit, RGB(1, 2, 3), RGB(1, 2, 3)},
        {TPixelFormat::pf32bit, RGB(1, 2, 3), RGB(1, 2, 3)},
        {TPixelFormat::pf8bit, RGB(240, 240, 250), clWhite},
        {TPixelFormat::pf1bit, RGB(100, 100, 100), clBlack},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(BitsPerPixel(t.format));
        TBitmap bm;
        bm.SetPixelFormat(t.format);
        bm.SetPalette(MakePalette({clBlack, clWhite}));
        bm.SetSize(3, 2);
        TCanvas& c = bm.Canvas();
        // The top byte of the colour must have no effect, neither on the stored pixel nor on the
        // search for the nearest entry. Grey 100 goes to black because it lies 100 from black and
        // 155 from white in each channel.
        c.SetPixel(2, 1, t.written | 0xAB000000u);
        EXPECT_EQ(c.GetPixel(2, 1), t.read);
        EXPECT_EQ(c.GetPixel(1, 1), clBlack);
        c.SetPixel(3, 0, clWhite);  // outside: dropped
        c.SetPixel(-1, 0, clWhite);
        EXPECT_EQ(c.GetPixel(3, 0), kInvalidColor);
        EXPECT_EQ(c.GetPixel(0, 2), kInvalidColor);
        EXPECT_EQ(c.GetPixel(0, -1), kInvalidColor);
    }
    // The fourth byte of a 32-bit pixel is not part of its colour.
    TBitmap bm;
    bm.SetPixelFormat(TPixelFormat::pf32bit);
    bm.SetSize(1, 1);
    const uint8_t px[4] = {0x10, 0x20, 0x30, 0x77};
    std::memcpy(bm.ScanLine(0), px, 4);
    // The pixel's bytes are blue, green, red and the ignored fourth, while a TColor keeps blue in
    // its third byte, so the digits come out in the same order as in memory.
    EXPECT_EQ(bm.Canvas().GetPixel(0, 0), 0x102030u);
}

TEST(Bitmap, AssignCopiesEverythingAndRefusesOtherClasses) {
    TBitmap a;
    a.SetPixelFormat(TPixelFormat::pf8bit);
    a.SetPalette(MakePalette({clBlack, clNavy}));
    a.SetSize(2, 2);
    a.Canvas().SetPixel(1, 0, clNavy);
    a.Transparent = true;
    a.TransparentColor = clNavy;
    TBitmap b;
    b.Assign(a);
    EXPECT_EQ(b.GetWidth(), 2);
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf8bit);
    // The palette is the same handle in both bitmaps; the pixels are not shared in their effect,
    // as the write to the source below shows.
    EXPECT_EQ(b.GetPalette(), a.GetPalette());
    EXPECT_TRUE(b.Transparent);
    EXPECT_EQ(b.TransparentColor, clNavy);
    EXPECT_EQ(b.Canvas().GetPixel(1, 0), clNavy);
    a.Canvas().SetPixel(1, 0, clBlack);  // b has a copy of its own
    EXPECT_EQ(b.Canvas().GetPixel(1, 0), clNavy);

    // Overrides nothing but the class name, so assigning to it runs the Assign it inherits.
    struct TOther : TPersistent {
        std::string ClassName() const override { return "TOther"; }
    } other;
    // The failure carries the source's class name in value and the target's in detail, so a
    // swapped pair would not compare equal.
    const auto assign = [](const char* source, const char* target) {
        Failure f(FailureKind::CannotAssign);
        f.value = source;
        f.detail = target;
        return f;
    };
    try {
        b.Assign(other);
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Data(), assign("TOther", "TBitmap"));
    }
    try {
        other.Assign(b);
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Data(), assign("TBitmap", "TOther"));
    }
}

TEST(Bitmap, DrawCopiesByColourAtItsPlaceClippedAndStretched) {
    TBitmap src;
    src.SetPixelFormat(TPixelFormat::pf4bit);
    src.SetPalette(MakePalette({clBlack, RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)}));
    src.SetSize(2, 2);
    src.Canvas().SetPixel(0, 0, RGB(255, 0, 0));
    src.Canvas().SetPixel(1, 0, RGB(0, 255, 0));
    src.Canvas().SetPixel(0, 1, RGB(0, 0, 255));
    // bottom-right stays black

    TBitmap dst;
    dst.SetSize(4, 4);
    dst.Canvas().BrushColor = clWhite;
    dst.Canvas().FillRect(Rect(0, 0, 4, 4));
    // Source pixel (x, y) goes to (3 + x, y - 1). Row 0 falls above the top edge and column 1
    // falls past the right one.
    dst.Canvas().Draw(3, -1, src);  // only src (0, 1) lands, at (3, 0)
    EXPECT_EQ(dst.Canvas().GetPixel(3, 0), RGB(0, 0, 255));
    EXPECT_EQ(dst.Canvas().GetPixel(2, 0), clWhite);
    EXPECT_EQ(dst.Canvas().GetPixel(3, 1), clWhite);

    // Twice the size in both directions, so each source pixel covers a 2 by 2 block.
    src.Draw(dst.Canvas(), Rect(0, 0, 4, 4));  // doubled
    const TColor r = RGB(255, 0, 0), g = RGB(0, 255, 0), b = RGB(0, 0, 255), k = clBlack;
    const TColor want[4][4] = {{r, r, g, g}, {r, r, g, g}, {b, b, k, k}, {b, b, k, k}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.Canvas().GetPixel(x, y), want[y][x]) << x << "," << y;

    TBitmap empty;
    // Nothing is compared afterwards; the test would fail here only through an exception or a
    // crash.
    dst.Canvas().Draw(0, 0, empty);  // nothing happens
}

// A graphic that records what LoadFromStream saw; it can also fail half-way.
class TRecorder : public TGraphic {
public:
    std::string ClassName() const override { return "TRecorder"; }
    int32_t GetWidth() const override { return 0; }
    int32_t GetHeight() const override { return 0; }
    bool GetEmpty() const override { return true; }
    void Draw(TCanvas&, const TRect&) override {}
    void LoadFromStream(TStream& stream) override {
        content.resize(static_cast<size_t>(stream.Size()));
        stream.ReadBuffer(content.data(), static_cast<int64_t>(content.size()));
        // Thrown after the read, so the exception leaves while the stream is still in use, which
        // is the path on which the file must still be closed.
        if (fail) throw EReadError();
    }
    void SaveToStream(TStream&) override {}
    std::string content;
    bool fail = false;
};

TEST(Graphic, LoadFromFileReadsAndClosesOnEveryPath) {
    const test::ScratchDir dir;
    const std::string path = dir / "graphic.bin";
    test::WriteFile(path, {'h', 'e', 'l', 'l', 'o'});
    // Counted after the file is written and before the first load, so only the loads can change
    // it.
    const int before = OpenDescriptors();
    TRecorder g;
    g.LoadFromFile(path);
    EXPECT_EQ(g.content, "hello");
    EXPECT_EQ(OpenDescriptors(), before);
    g.fail = true;
    EXPECT_THROW(g.LoadFromFile(path), EReadError);
    EXPECT_EQ(OpenDescriptors(), before);
    std::filesystem::remove(path);
    EXPECT_THROW(g.LoadFromFile(path), EFOpenError);
}

TEST(Graphic, ModifiedFlagAndChangeCount) {
    TRecorder g;
    EXPECT_FALSE(g.Modified());
    g.SetModified(true);
    EXPECT_TRUE(g.Modified());
    // Setting the flag raises the count by one; clearing it below leaves the count alone.
    EXPECT_EQ(g.ChangeCount(), 1);
    g.SetModified(false);
    EXPECT_FALSE(g.Modified());
    EXPECT_EQ(g.ChangeCount(), 1);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(BitmapSharing, ASharedBlockStaysAsItWasWhenTheBitmapChanges) {
    TBitmap bmp;
    bmp.SetSize(3, 2);
    bmp.Canvas().SetPixel(1, 1, RGB(1, 2, 3));
    const PixelBlock shared = bmp.SharedBits();
    // A separate copy of the bytes, since comparing the shared block with itself would prove
    // nothing.
    const std::vector<uint8_t> before(shared.Bytes(), shared.Bytes() + shared.Size());
    // The cast reads the address through the const Bits(), so that the check itself does not ask
    // for writable pixels.
    EXPECT_EQ(shared.Bytes(), static_cast<const TBitmap&>(bmp).Bits());  // no copy while unchanged
    // The first write while the block is shared must move the bitmap to pixels of its own; the
    // fill after it checks a second way of writing.
    bmp.Canvas().SetPixel(1, 1, RGB(9, 9, 9));
    bmp.Canvas().FillRect(Rect(0, 0, 1, 1));
    EXPECT_EQ(std::vector<uint8_t>(shared.Bytes(), shared.Bytes() + shared.Size()), before);
    EXPECT_EQ(bmp.Canvas().GetPixel(1, 1), RGB(9, 9, 9));
    EXPECT_NE(shared.Bytes(), static_cast<const TBitmap&>(bmp).Bits());
}

}  // namespace
}  // namespace qv

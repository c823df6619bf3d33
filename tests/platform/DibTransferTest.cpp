/*
 * Checks how device-independent bitmap data is drawn onto a bitmap with StretchDIBits and read
 * back with GetDIBits. Drawing tests fill a destination with a marker colour, transfer hand-made
 * rows or run-length data, and compare the result as a short text with one character per pixel,
 * where the marker shows what was left undrawn. Where the destination has a palette, stored
 * indices are compared instead, since one colour may sit at several of them. Read-back tests
 * compare the buffer with the source bitmap, and up to 24 bits also draw it again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Graphics.h"

namespace qv {
namespace {

constexpr TColor kMarker = RGB(1, 2, 3);  // destination pixels that nothing drew on

// Colour of index i in the test colour tables: distinct, none black, none the marker.
TColor IndexColor(int i) { return RGB(static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i), 7); }

std::vector<TRGBQuad> TestTable(int count) {
    // The table is 256 entries long whatever count says, because a header with 0 colours lets an
    // 8-bit index as high as 255 be looked up; only the first count entries get a test colour.
    std::vector<TRGBQuad> table(256);
    for (int i = 0; i < count; ++i) {
        const TColor c = IndexColor(i);
        // Colour table entries store blue first, whereas TColor has red in its low byte.
        table[i] = TRGBQuad{GetBValue(c), GetGValue(c), GetRValue(c), 0};
    }
    return table;
}

// A 24-bit destination of w x h filled with the marker colour.
std::unique_ptr<TBitmap> Dest(int32_t w, int32_t h, TPixelFormat format = TPixelFormat::pf24bit) {
    auto bm = std::make_unique<TBitmap>();
    bm->SetPixelFormat(format);
    bm->SetSize(w, h);
    // In a palette format the colour table is still all black here, so the marker cannot be told
    // from black; tests that pass such a format check the stored indices instead of a picture.
    bm->Canvas().BrushColor = kMarker;
    bm->Canvas().FillRect(Rect(0, 0, w, h));
    return bm;
}

// The destination's pixels, rows from the top separated by "/": a hex digit per pixel that
// shows test-table index i, "." for the marker, "k" for black, "?" for anything else.
std::string Picture(TBitmap& bm) {
    std::string out;
    for (int32_t y = 0; y < bm.GetHeight(); ++y) {
        if (y > 0) out += '/';
        for (int32_t x = 0; x < bm.GetWidth(); ++x) {
            const TColor c = bm.Canvas().GetPixel(x, y);
            char ch = '?';
            if (c == kMarker) ch = '.';
            else if (c == clBlack) ch = 'k';
            for (int i = 0; i < 16; ++i) {
                if (c == IndexColor(i)) ch = "0123456789ABCDEF"[i];
            }
            out += ch;
        }
    }
    return out;
}

// A negative h marks rows stored from the top down; a clrUsed of 0 stands for the full table of
// the bit depth.
TBitmapInfoHeader Header(int32_t w, int32_t h, uint16_t bits, uint32_t compression = BI_RGB,
                         uint32_t clrUsed = 0) {
    TBitmapInfoHeader hd;
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biBitCount = bits;
    hd.biCompression = compression;
    hd.biClrUsed = clrUsed;
    return hd;
}

// Whole-picture transfer at natural size.
int32_t DrawWhole(TBitmap& dest, const std::vector<uint8_t>& bits, const TBitmapInfoHeader& hd,
                  const std::vector<TRGBQuad>& table) {
    // The sign of the height gives the row order alone; the rectangles need the plain size.
    const int32_t h = hd.biHeight < 0 ? -hd.biHeight : hd.biHeight;
    return StretchDIBits(dest.Canvas(), 0, 0, hd.biWidth, h, 0, 0, hd.biWidth, h, bits.data(),
                         static_cast<int64_t>(bits.size()), hd, table.data(), DIB_RGB_COLORS, SRCCOPY);
}

std::vector<uint8_t> Concat(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    std::vector<uint8_t> out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// A 3 x 2 picture, top row indices 1 2 3, bottom row 3 0 1 (1-bit: top 1 0 1, bottom 0 1 1),
// given as each stored row's bytes; the test stores it bottom-up and top-down.
TEST(StretchDIBits, UncompressedRowsInBothOrders) {
    struct Case {
        uint16_t bits;
        std::vector<uint8_t> top, bottom;
        std::string picture;
    };
    const TColor c1 = IndexColor(1), c2 = IndexColor(2), c3 = IndexColor(3), c0 = IndexColor(0);
    auto bgr = [](TColor c) { return std::vector<uint8_t>{GetBValue(c), GetGValue(c), GetRValue(c)}; };
    std::vector<uint8_t> top24 = Concat(Concat(bgr(c1), bgr(c2)), Concat(bgr(c3), {0, 0, 0}));
    std::vector<uint8_t> bottom24 = Concat(Concat(bgr(c3), bgr(c0)), Concat(bgr(c1), {0, 0, 0}));
    // Pixels fill a byte from its high end: 0xA0 is binary 1010 0000 and gives 1 0 1, and 0x12
    // 0x30 gives indices 1 2 3. What remains of a stored row is padding up to a multiple of 4 and
    // must not show.
    const Case cases[] = {
        {1, {0xA0, 0, 0, 0}, {0x60, 0, 0, 0}, "101/011"},
        {4, {0x12, 0x30, 0, 0}, {0x30, 0x10, 0, 0}, "123/301"},
        {8, {1, 2, 3, 0}, {3, 0, 1, 0}, "123/301"},
        {24, top24, bottom24, "123/301"},
    };
    for (const Case& c : cases) {
        for (int32_t sign : {1, -1}) {
            SCOPED_TRACE(testing::Message() << c.bits << " bits, height " << 2 * sign);
            auto dest = Dest(3, 2);
            // A positive height stores the bottom row first, a negative one the top row, so both
            // blocks describe the same picture.
            const auto bits = sign > 0 ? Concat(c.bottom, c.top) : Concat(c.top, c.bottom);
            EXPECT_EQ(DrawWhole(*dest, bits, Header(3, 2 * sign, c.bits), TestTable(16)), 2);
            EXPECT_EQ(Picture(*dest), c.picture);
        }
    }
}

TEST(StretchDIBits, ColourCountAndMissingRows) {
    struct Case {
        uint32_t clrUsed;
        int64_t bitsSize;
        std::string picture;
    };
    // 3 x 3, 8 bits, bottom-up; every stored row holds 1 5 9.
    const std::vector<uint8_t> rows = {1, 5, 9, 0, 1, 5, 9, 0, 1, 5, 9, 0};
    // Rows are 4 bytes, so the size decides how many count, from the bottom up: 8 bytes hold two
    // rows, 7 hold one. A missing row is drawn as index 0 rather than skipped, which is why it
    // shows 0 and not the marker.
    const Case cases[] = {
        {0, 12, "159/159/159"},   // 0 colours means 256
        {6, 12, "15k/15k/15k"},   // index 9 is beyond the table: black
        {300, 12, "159/159/159"}, // more than 256 is capped
        {0, 8, "000/159/159"},    // the top row is not in the block: index 0
        {0, 7, "000/000/159"},    // a partly covered row counts as missing
        {0, 0, "000/000/000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clrUsed << " colours, " << c.bitsSize << " bytes");
        // Exactly bitsSize bytes, so that a read beyond them is caught by the address checker.
        std::vector<uint8_t> block(rows.begin(), rows.begin() + c.bitsSize);
        auto dest = Dest(3, 3);
        const auto table = TestTable(16);
        // The result stays 3 even when rows are missing, because it counts the rows asked for
        // within the picture and not those found in the block. An empty block goes in as a null
        // pointer.
        EXPECT_EQ(StretchDIBits(dest->Canvas(), 0, 0, 3, 3, 0, 0, 3, 3,
                                block.empty() ? nullptr : block.data(), c.bitsSize,
                                Header(3, 3, 8, BI_RGB, c.clrUsed), table.data(), DIB_RGB_COLORS,
                                SRCCOPY),
                  3);
        EXPECT_EQ(Picture(*dest), c.picture);
    }
}

// One run-length stream and the picture it must give. A negative height marks a top-down stream.
// The name becomes part of the test's name, so it must be unique and made of letters and digits.
struct RleCase {
    const char* name;
    uint16_t bits;
    int32_t width, height;
    std::vector<uint8_t> data;
    std::string picture;  // rows from the top
};

class RleExpansion : public testing::TestWithParam<RleCase> {};

TEST_P(RleExpansion, DrawsTheExpandedPicture) {
    const RleCase& c = GetParam();
    auto dest = Dest(c.width, c.height < 0 ? -c.height : c.height);
    std::vector<uint8_t> block = c.data;
    EXPECT_GT(DrawWhole(*dest, block, Header(c.width, c.height, c.bits, c.bits == 8 ? BI_RLE8 : BI_RLE4),
                        TestTable(16)),
              0);
    EXPECT_EQ(Picture(*dest), c.picture);
}

// In the first case 3 5 gives three pixels of index 5, 1 7 one of index 7, 0 0 goes to the next
// stored row, 2 9 gives two of index 9 and 0 1 ends the picture; unset pixels are index 0. After a
// 0, a count of 3 or more copies literal indices, padded to an even number of bytes, and 0 2 skips
// by the next two bytes, columns then rows. Pixels past the end of a row or of the picture are
// dropped, not wrapped, and a stream cut short keeps what it drew.
INSTANTIATE_TEST_SUITE_P(
    Platform, RleExpansion,
    testing::Values(
        RleCase{"Rle8RunsLinesEnd", 8, 4, 2, {3, 5, 1, 7, 0, 0, 2, 9, 0, 1}, "9900/5557"},
        RleCase{"Rle8TopDown", 8, 4, -2, {3, 5, 1, 7, 0, 0, 2, 9, 0, 1}, "5557/9900"},
        RleCase{"Rle8AbsolutePadded", 8, 4, 2, {0, 3, 1, 2, 3, 0, 1, 4, 0, 0, 0, 1}, "0000/1234"},
        RleCase{"Rle8Delta", 8, 4, 2, {0, 2, 1, 1, 2, 6, 0, 1}, "0660/0000"},
        RleCase{"Rle8RunPastRowEnd", 8, 4, 2, {6, 3, 0, 0, 1, 4}, "4000/3333"},
        RleCase{"Rle8AbsolutePastRowEnd", 8, 2, 2, {0, 3, 1, 2, 3, 0, 1, 4}, "00/12"},
        RleCase{"Rle8PastPictureEnd", 8, 4, 2, {4, 1, 0, 0, 4, 2, 0, 0, 4, 3}, "2222/1111"},
        RleCase{"Rle8DeltaPastPictureEnd", 8, 2, 2, {1, 1, 0, 2, 0, 5, 1, 2}, "00/10"},
        RleCase{"Rle8BlockEndsInAbsoluteRun", 8, 4, 2, {2, 7, 0, 3, 8}, "0000/7780"},
        RleCase{"Rle8BlockEndsInDelta", 8, 4, 2, {1, 7, 0, 2, 1}, "0000/7000"},
        RleCase{"Rle4RunAlternatesNibbles", 4, 5, 1, {5, 0x12, 0, 1}, "12121"},
        RleCase{"Rle4Absolute", 4, 4, 2, {0, 3, 0x34, 0x50, 0, 0, 0, 5, 0x12, 0x34, 0x50, 0, 1, 7},
                "1234/3450"},
        RleCase{"Rle4Delta", 4, 4, 2, {0, 2, 2, 1, 2, 0xAB, 0, 1}, "00AB/0000"},
        RleCase{"Rle4BlockEndsInAbsoluteRun", 4, 4, 1, {0, 4, 0x12}, "1200"},
        RleCase{"Rle4RunPastRowEnd", 4, 3, 1, {7, 0xCD}, "CDC"}),
    [](const testing::TestParamInfo<RleCase>& p) { return std::string(p.param.name); });

TEST(StretchDIBits, StretchSourceRectangleAndClipping) {
    // 4 x 2, 8 bits, bottom-up: top row 0 1 2 3, bottom row 4 5 6 7.
    const std::vector<uint8_t> bits = {4, 5, 6, 7, 0, 1, 2, 3};
    const auto table = TestTable(16);
    const TBitmapInfoHeader hd = Header(4, 2, 8);
    struct Case {
        const char* name;
        int32_t destW, destH;
        int32_t dx, dy, dw, dh, sx, sy, sw, sh;
        int32_t result;
        std::string picture;
    };
    // Source rows count from the top although the block is stored bottom-up: row 1 is 4 5 6 7.
    // Scaling takes source column sx + x * sw / dw, rounded down, so 2 columns spread over 5 give
    // offsets 0 0 0 1 1 and the picture 11122. Source pixels outside the picture leave the marker
    // in place.
    const Case cases[] = {
        {"subrect", 2, 1, 0, 0, 2, 1, 1, 1, 2, 1, 1, "56"},
        {"shrink", 2, 1, 0, 0, 2, 1, 0, 0, 4, 1, 1, "02"},
        {"enlarge", 5, 1, 0, 0, 5, 1, 1, 0, 2, 1, 1, "11122"},
        {"enlargeRows", 1, 4, 0, 0, 1, 4, 3, 0, 1, 2, 2, "3/3/7/7"},
        {"clipLeftTop", 3, 2, -1, -1, 4, 2, 0, 0, 4, 2, 2, "567/..."},
        {"clipRightBottom", 2, 1, 0, 0, 4, 2, 0, 0, 4, 2, 2, "01"},
        {"sourceBeyondPicture", 4, 2, 0, 0, 4, 2, 2, 1, 4, 2, 1, "67../...."},
        {"sourceLeftOfPicture", 3, 1, 0, 0, 3, 1, -1, 0, 3, 1, 1, ".01"},
        {"destinationOutside", 2, 2, 5, 5, 4, 2, 0, 0, 4, 2, 2, "../.."},
        {"sourceOutside", 2, 2, 0, 0, 2, 2, 0, 2, 2, 2, 0, "../.."},
        {"zeroWidth", 2, 2, 0, 0, 0, 2, 0, 0, 2, 2, 0, "../.."},
        {"negativeSource", 2, 2, 0, 0, 2, 2, 2, 0, -2, 2, 0, "../.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dest = Dest(c.destW, c.destH);
        // The expected result counts source rows that lie inside the picture, not rows drawn:
        // destinationOutside returns 2 with nothing drawn, and sourceBeyondPicture returns 1 of
        // its 2 rows. The zero width and the negative source width return 0.
        EXPECT_EQ(StretchDIBits(dest->Canvas(), c.dx, c.dy, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh,
                                bits.data(), 8, hd, table.data(), DIB_RGB_COLORS, SRCCOPY),
                  c.result);
        EXPECT_EQ(Picture(*dest), c.picture);
    }
}

// The part of an RLE picture that a source rectangle selects, also stretched and clipped.
TEST(StretchDIBits, RleSourceRectangle) {
    // 4 x 2, bottom-up: top row 9 9 0 0, bottom row 5 5 5 7.
    const std::vector<uint8_t> rle = {3, 5, 1, 7, 0, 0, 2, 9, 0, 1};
    const auto table = TestTable(16);
    struct Case {
        const char* name;
        int32_t destW, destH, dx, dy, dw, dh, sx, sy, sw, sh;
        std::string picture;
    };
    // Two kinds of blank differ here: a pixel inside the picture that the stream did not set is
    // index 0, one outside the picture leaves the marker. In partlyOutside the first row is source
    // row -1; the second takes columns 2 and 3 of the top row and then column 4, which does not
    // exist.
    const Case cases[] = {
        {"bottomMiddle", 2, 1, 0, 0, 2, 1, 2, 1, 2, 1, "57"},
        {"rightColumnDoubled", 2, 2, 0, 0, 2, 2, 3, 0, 1, 2, "00/77"},
        {"partlyOutside", 3, 2, 0, 0, 3, 2, 2, -1, 3, 2, ".../00."},
        {"clipped", 2, 1, -1, 0, 4, 1, 0, 1, 4, 1, "55"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dest = Dest(c.destW, c.destH);
        StretchDIBits(dest->Canvas(), c.dx, c.dy, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh, rle.data(),
                      static_cast<int64_t>(rle.size()), Header(4, 2, 8, BI_RLE8), table.data(),
                      DIB_RGB_COLORS, SRCCOPY);
        EXPECT_EQ(Picture(*dest), c.picture);
    }
}

TEST(StretchDIBits, UnsupportedCombinationsDrawNothing) {
    // 64 bytes are more than a 2 x 2 picture needs even at 32 bits, so a refusal must come from
    // the header and not from missing data.
    const std::vector<uint8_t> bits(64, 1);
    const auto table = TestTable(16);
    const TBitmapInfoHeader headers[] = {
        Header(2, 2, 16), Header(2, 2, 32), Header(2, 2, 8, BI_BITFIELDS), Header(2, 2, 4, BI_RLE8),
        Header(2, 2, 8, BI_RLE4), Header(2, 2, 24, BI_RLE8), Header(2, 2, 1, BI_RLE4),
        Header(0, 2, 8), Header(2, 0, 8), Header(-2, 2, 8),
    };
    for (const TBitmapInfoHeader& hd : headers) {
        SCOPED_TRACE(testing::Message() << hd.biWidth << "x" << hd.biHeight << " " << hd.biBitCount
                                        << " bits, compression " << hd.biCompression);
        auto dest = Dest(2, 2);
        EXPECT_EQ(StretchDIBits(dest->Canvas(), 0, 0, 2, 2, 0, 0, 2, 2, bits.data(), 64, hd,
                                table.data(), DIB_RGB_COLORS, SRCCOPY),
                  0);
        EXPECT_EQ(Picture(*dest), "../..");
    }
}

TEST(StretchDIBits, HugeRleRowsAreRefusedAsOutOfMemory) {
    // Holds the end-of-picture mark alone, so the whole picture is index 0.
    const std::vector<uint8_t> bits = {0, 1};
    auto dest = Dest(1, 1);
    // The source rectangle spans 2^30 x 4 pixels, so even one byte for each would be 2^32 bytes.
    // That must surface as the platform layer's own exception and not as a wrapped size and a
    // short buffer.
    EXPECT_THROW(StretchDIBits(dest->Canvas(), 0, 0, 1, 1, 0, 0, 1 << 30, 4, bits.data(), 2,
                               Header(1 << 30, 1 << 20, 8, BI_RLE8), nullptr, DIB_RGB_COLORS, SRCCOPY),
                 EOutOfMemory);
    // A small part of it is fine (only that part is expanded) and reads as index 0, black
    // without a colour table.
    EXPECT_EQ(StretchDIBits(dest->Canvas(), 0, 0, 1, 1, 0, 0, 1, 1, bits.data(), 2,
                            Header(1 << 30, 1 << 20, 8, BI_RLE8), nullptr, DIB_RGB_COLORS, SRCCOPY),
              1);
    EXPECT_EQ(Picture(*dest), "k");
}

HPALETTE MakePalette(std::initializer_list<TColor> colors) {
    TLogPalette lp;
    for (TColor c : colors) lp.entries.push_back({GetRValue(c), GetGValue(c), GetBValue(c), 0});
    return CreatePalette(lp);
}

// Onto a palette bitmap: the same index where the destination entry has the same colour, else
// the first exact match, else the nearest colour.
TEST(StretchDIBits, MapsColoursIntoTheDestinationPalette) {
    const TColor red = RGB(255, 0, 0), green = RGB(0, 255, 0), white = clWhite;
    std::vector<TRGBQuad> srcTable(256);
    auto set = [&](int i, TColor c) { srcTable[i] = TRGBQuad{GetBValue(c), GetGValue(c), GetRValue(c), 0}; };
    set(0, white);
    set(1, red);
    set(2, red);
    set(3, RGB(10, 240, 10));  // near green
    set(4, red);
    const std::vector<uint8_t> bits = {0, 1, 2, 3, 4, 9, 0, 0};  // index 9: beyond 5 colours: black
    // Traced for the stored indices: 2 stays 2 because both tables have red there, though entry 1
    // is red too; 3 has no exact match and goes to green, entry 3; 4 faces a black entry and takes
    // the first red, 1; 9 reads as black and keeps 9 instead of moving to the first black, 4.
    struct Case {
        TPixelFormat format;
        std::vector<uint8_t> indices;
    };
    // Destination table: white, red, red, green, black, then black entries (index 9 among
    // them, so black index 9 keeps its index).
    const Case cases[] = {
        {TPixelFormat::pf8bit, {0, 1, 2, 3, 1, 9}},
        {TPixelFormat::pf4bit, {0, 1, 2, 3, 1, 9}},
    };
    for (const Case& c : cases) {
        auto dest = Dest(6, 1, c.format);
        dest->SetPalette(MakePalette({white, red, red, green, clBlack}));
        StretchDIBits(dest->Canvas(), 0, 0, 6, 1, 0, 0, 6, 1, bits.data(), 8,
                      Header(6, 1, 8, BI_RGB, 5), srcTable.data(), DIB_RGB_COLORS, SRCCOPY);
        const int bpp = BitsPerPixel(c.format);
        for (int x = 0; x < 6; ++x) {
            const uint8_t* row = dest->ScanLine(0);
            // At 4 bits an even column is the high half of its byte and an odd one the low half.
            const int got = bpp == 8 ? row[x] : ((x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4);
            EXPECT_EQ(got, c.indices[x]) << bpp << " bits, x " << x;
        }
    }
    // 1-bit destination, 24-bit source: nearest of black and white.
    auto mono = Dest(3, 1, TPixelFormat::pf1bit);
    mono->SetPalette(MakePalette({clBlack, white}));
    // Grey 200 is nearer to white and 20 nearer to black, giving bits 1 0 1, or 0xA0 with the
    // unused low bits zero. The last three bytes only pad the row from 9 to 12.
    const std::vector<uint8_t> rgb = {200, 200, 200, 20, 20, 20, 255, 255, 255, 0, 0, 0};
    StretchDIBits(mono->Canvas(), 0, 0, 3, 1, 0, 0, 3, 1, rgb.data(), 12, Header(3, 1, 24), nullptr,
                  DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(mono->ScanLine(0)[0], 0xA0);
}

TEST(StretchDIBits, SamePaletteCopiesIndicesAsTheyAre) {
    // Duplicate entries keep their own indices when the tables agree.
    const TColor red = RGB(255, 0, 0);
    auto dest = Dest(4, 1, TPixelFormat::pf8bit);
    dest->SetPalette(MakePalette({red, red, clWhite, red}));
    std::vector<TRGBQuad> table(256);
    for (int i : {0, 1, 3}) table[i] = TRGBQuad{0, 0, 255, 0};
    table[2] = TRGBQuad{255, 255, 255, 0};
    // Matching by colour would turn these into 0 2 0 0, as red first appears at entry 0. The
    // stored bytes are compared because a picture could not tell the three red entries apart.
    const std::vector<uint8_t> bits = {3, 2, 1, 0};
    EXPECT_EQ(StretchDIBits(dest->Canvas(), 0, 0, 4, 1, 0, 0, 4, 1, bits.data(), 4, Header(4, 1, 8, BI_RGB, 4),
                            table.data(), DIB_RGB_COLORS, SRCCOPY),
              1);
    EXPECT_EQ(std::vector<uint8_t>(dest->ScanLine(0), dest->ScanLine(0) + 4), bits);
}

// ---- Read-back ----

std::unique_ptr<TBitmap> Sample(TPixelFormat format) {
    auto bm = std::make_unique<TBitmap>();
    bm->SetPixelFormat(format);
    bm->SetPalette(MakePalette({clBlack, clWhite, RGB(255, 0, 0), RGB(0, 0, 255)}));
    bm->SetSize(5, 3);
    const TColor colors[] = {clWhite, RGB(255, 0, 0), RGB(0, 0, 255), clBlack};
    // Colours step by one along a row and by two from row to row: row 0 reads white, red, blue,
    // black, white and row 1 starts at blue. At 1 bit the table holds only black and white, so the
    // divisor 1 makes everything white and a single black pixel is added after.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) bm->Canvas().SetPixel(x, y, colors[(x + 2 * y) % (format == TPixelFormat::pf1bit ? 1 : 4)]);
    if (format == TPixelFormat::pf1bit) bm->Canvas().SetPixel(1, 0, clBlack);
    return bm;
}

TEST(GetDIBits, SameBitCountCopiesRowsAndColourTable) {
    for (TPixelFormat format : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit,
                                TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        const int bpp = BitsPerPixel(format);
        SCOPED_TRACE(bpp);
        auto bm = Sample(format);
        TBitmapInfo info{};
        info.bmiHeader = Header(5, 3, static_cast<uint16_t>(bpp));
        // The filler 0xEE exposes bytes the call leaves out; the comparison below covers row
        // padding as well.
        std::vector<uint8_t> out(static_cast<size_t>(bm->BitsSize()), 0xEE);
        EXPECT_EQ(GetDIBits(*bm, 0, 3, out.data(), bm->BitsSize(), info, DIB_RGB_COLORS), 3);
        EXPECT_EQ(out, std::vector<uint8_t>(bm->Bits(), bm->Bits() + bm->BitsSize()));
        const auto& table = bm->ColorTable();
        for (size_t i = 0; i < table.size(); ++i) {
            EXPECT_EQ(std::memcmp(&info.bmiColors[i], &table[i], 4), 0) << i;
        }
        // Drawn back, the buffer gives the same picture.
        if (bpp <= 24) {
            // Limited to 24 bits because StretchDIBits refuses 32-bit rows, as the unsupported
            // headers above show. The colour table returned in info is used for drawing, so it is
            // tested along with the pixels.
            TBitmap back;
            back.SetPixelFormat(format);
            back.SetPalette(bm->GetPalette());
            back.SetSize(5, 3);
            EXPECT_EQ(StretchDIBits(back.Canvas(), 0, 0, 5, 3, 0, 0, 5, 3, out.data(),
                                    static_cast<int64_t>(out.size()), info.bmiHeader, info.bmiColors,
                                    DIB_RGB_COLORS, SRCCOPY),
                      3);
            EXPECT_EQ(std::vector<uint8_t>(back.Bits(), back.Bits() + back.BitsSize()), out);
        }
    }
}

TEST(GetDIBits, ConvertsToColoursInEitherRowOrder) {
    auto bm = Sample(TPixelFormat::pf4bit);
    for (int32_t bits : {24, 32}) {
        for (int32_t sign : {1, -1}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, height " << 3 * sign);
            TBitmapInfo info{};
            info.bmiHeader = Header(5, 3 * sign, static_cast<uint16_t>(bits));
            // Five pixels take 15 bytes at 24 bits, padded to 16, and 20 at 32 bits, which is a
            // multiple of 4 already.
            const int64_t stride = bits == 24 ? 16 : 20;
            std::vector<uint8_t> out(static_cast<size_t>(stride * 3), 0xEE);
            EXPECT_EQ(GetDIBits(*bm, 0, 3, out.data(), stride * 3, info, DIB_RGB_COLORS), 3);
            for (int32_t y = 0; y < 3; ++y) {
                // With a positive height the top row is stored last: picture row 0 of 3 is found
                // at stored row 2.
                const int64_t stored = sign > 0 ? 2 - y : y;
                for (int32_t x = 0; x < 5; ++x) {
                    const uint8_t* p = out.data() + stored * stride + x * (bits / 8);
                    EXPECT_EQ(RGB(p[2], p[1], p[0]), bm->Canvas().GetPixel(x, y)) << x << "," << y;
                    if (bits == 32) {
                        EXPECT_EQ(p[3], 0);
                    }
                }
            }
            if (bits == 24) {
                EXPECT_EQ(out[15], 0);  // row padding is zero
            }
        }
    }
}

TEST(GetDIBits, ScanRangeBoundsAndUnsupportedRequests) {
    auto bm = Sample(TPixelFormat::pf8bit);
    TBitmapInfo info{};
    info.bmiHeader = Header(5, 3, 8);
    std::vector<uint8_t> out(24, 0xEE);
    // Scan line 1 of a bottom-up buffer is the second row from the bottom.
    EXPECT_EQ(GetDIBits(*bm, 1, 1, out.data(), 8, info, DIB_RGB_COLORS), 1);
    EXPECT_EQ(std::memcmp(out.data(), bm->ScanLine(1), 8), 0);
    EXPECT_EQ(out[8], 0xEE);
    // The buffer size bounds the rows written.
    EXPECT_EQ(GetDIBits(*bm, 0, 3, out.data(), 20, info, DIB_RGB_COLORS), 2);
    // 20 bytes hold two rows of 8; the third is left out rather than written in part, so the
    // filler starts again at offset 16.
    EXPECT_EQ(out[16], 0xEE);
    EXPECT_EQ(GetDIBits(*bm, 2, 5, out.data(), 24, info, DIB_RGB_COLORS), 1);

    struct Case {
        const char* name;
        TPixelFormat format;
        TBitmapInfoHeader header;
    };
    // A palette target needs the bitmap's own bit count, so 4 from 8 and 8 from 24 are refused
    // just like the unsupported depth, the compression and the zero height. Each case returns 0
    // and leaves the start of the buffer as it was.
    const Case cases[] = {
        {"4 from 8", TPixelFormat::pf8bit, Header(5, 3, 4)},
        {"8 from 24", TPixelFormat::pf24bit, Header(5, 3, 8)},
        {"16 bits", TPixelFormat::pf24bit, Header(5, 3, 16)},
        {"compressed", TPixelFormat::pf8bit, Header(5, 3, 8, BI_RLE8)},
        {"no height", TPixelFormat::pf8bit, Header(5, 0, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto src = Sample(c.format);
        TBitmapInfo req{};
        req.bmiHeader = c.header;
        std::vector<uint8_t> buf(256, 0xEE);
        EXPECT_EQ(GetDIBits(*src, 0, 3, buf.data(), 256, req, DIB_RGB_COLORS), 0);
        EXPECT_EQ(buf[0], 0xEE);
    }
    TBitmap empty;
    EXPECT_EQ(GetDIBits(empty, 0, 1, out.data(), 24, info, DIB_RGB_COLORS), 0);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A huge RLE picture (a few bytes of data) drawn at its natural size onto a small bitmap: only
// the part that lands on the bitmap is expanded, so nothing near the picture's size is made.
TEST(StretchDIBits, HugeRlePictureDrawsOnlyWhatIsVisible) {
    // At one byte a pixel the whole picture would take 10^10 bytes, against the 128 pixels the
    // destination can show.
    TBitmapInfoHeader h;
    h.biWidth = 100000;
    h.biHeight = 100000;
    h.biBitCount = 8;
    h.biCompression = BI_RLE8;
    h.biClrUsed = 2;
    const std::vector<TRGBQuad> table = TestTable(2);
    // Bottom row: 3 pixels of index 1; a delta 255 rows up, 2 more pixels, end of picture.
    const uint8_t rle[] = {3, 1, 0, 2, 0, 255, 0, 2, 0, 0, 0, 1};
    // The two offsets show the picture's top left corner and its bottom right one, where 10
    // columns and 5 rows land on the destination. The data starts at the bottom left, so pixel (0,
    // 0) is index 0 in both.
    for (const auto& [dx, dy] : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {-99990, -99995}}) {
        auto dest = Dest(16, 8);
        EXPECT_GT(StretchDIBits(dest->Canvas(), dx, dy, h.biWidth, h.biHeight, 0, 0, h.biWidth,
                                h.biHeight, rle, sizeof rle, h, table.data(), DIB_RGB_COLORS, SRCCOPY),
                  0);
        EXPECT_EQ(dest->Canvas().GetPixel(0, 0), IndexColor(0));  // skipped pixels are index 0
    }
    auto corner = Dest(16, 8);
    // Moved up by all but 8 rows, the picture has its bottom row at y = 7, where the stream's
    // first three pixels must appear; x = 3 shows that the run stops there.
    StretchDIBits(corner->Canvas(), 0, -(100000 - 8), h.biWidth, h.biHeight, 0, 0, h.biWidth,
                  h.biHeight, rle, sizeof rle, h, table.data(), DIB_RGB_COLORS, SRCCOPY);
    for (int32_t x = 0; x < 4; ++x)
        EXPECT_EQ(corner->Canvas().GetPixel(x, 7), x < 3 ? IndexColor(1) : IndexColor(0)) << x;
}

}  // namespace
}  // namespace qv

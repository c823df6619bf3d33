// Reopening clock files as designs: what this project writes reads back into a design that
// exports to the same bytes; PNG streams from other tools load and export our way; damaged and
// hostile files are refused at the offset of the fault.
#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "clock/ClockFile.h"
#include "clock/ClockFileDesign.h"
#include "clock/PartLoader.h"
#include "platform/Streams.h"
#include "platform/TextEncoding.h"
#include "tests/support/ExpectError.h"
#include "tests/support/PngDecode.h"
#include "tests/support/PngEncode.h"
#include "tests/support/TestBmp.h"
#include "tests/support/TestDesign.h"
#include "tests/support/TestFiles.h"

namespace qv {
namespace {

using test::PatternPixel;

// A part picture as a BMP file would give it (test::LoadPattern), different for each part.
void LoadPart(ClockDesign& d, PartSlot slot, int32_t width, int32_t height, uint16_t bits, int colours = 0) {
    // Slot times 77 plus the bit count gives each slot its own seed: bit counts here run from 1 to
    // 32, so two slots' seeds cannot meet. Slot value 1 at 24 bits gives 101, slot value 2 at 1
    // bit gives 155.
    test::LoadPattern(test::Into(d, slot), width, height, bits, colours, static_cast<uint32_t>(slot) * 77u + bits);
}

int32_t BitCount(const TNkDIB& dib) { return dib.Header().biBitCount; }

// One design to write and reopen. `make` is run on a default-constructed ClockDesign, so a part or
// offset it leaves alone keeps the value of a fresh design, and that value has to survive the
// round trip too.
struct RoundTripCase {
    const char* label;
    std::string fileName;  // UTF-8
    std::function<void(ClockDesign&)> make;
};

std::vector<RoundTripCase> RoundTripCases() {
    return {
        {"24-bit parts, strips no multiple of the glyph count", "night.scl",
         [](ClockDesign& d) {
             // 31 pixels of 3 bytes are 93 bytes, which a DIB row pads to 96, so row padding that
             // leaked into the PNG or the comparison would show.
             LoadPart(d, Background, 31, 45, 24);
             LoadPart(d, TimeDigits, 23, 7, 24);   // 23 = 2 x 11 + 1
             LoadPart(d, TimeColon, 3, 7, 24);
             LoadPart(d, DateDigits, 32, 5, 24);   // 32 = 2 x 11 + 10
             LoadPart(d, DateSlash, 1, 1, 24);
             LoadPart(d, Weekday, 17, 5, 24);      // 17 = 2 x 8 + 1
             d.TransparentColor = RGB(255, 0, 255);
             d.Time.x = 3;
             d.Time.y = 9;
             d.Date.x = 5;
             d.Date.y = 30;
         }},
        {"1-, 4- and 8-bit parts, full and short colour tables", "palette.scl",
         [](ClockDesign& d) {
             LoadPart(d, Background, 13, 9, 8, 256);
             // Palette strips have columns left over as well: 45 = 4 x 11 + 1 here, 37 = 3 x 11 +
             // 4 for the date digits and 41 = 5 x 8 + 1 for the weekday. These columns belong to
             // no glyph but still have to come back.
             LoadPart(d, TimeDigits, 45, 3, 1, 2);
             LoadPart(d, TimeColon, 5, 3, 4, 16);
             LoadPart(d, DateDigits, 37, 4, 4, 5);  // 5 of 16 entries
             LoadPart(d, DateSlash, 2, 4, 1, 1);
             LoadPart(d, Weekday, 41, 4, 8, 7);     // 7 of 256 entries
             d.TransparentColor = RGB(1, 2, 3);
         }},
        {"offsets at the background's far edge, 32-bit part", "edge.scl",
         [](ClockDesign& d) {
             LoadPart(d, Background, 7, 5, 32);
             LoadPart(d, TimeDigits, 11, 1, 4, 3);
             // Equal to the 7 x 5 background's width and height, so the time starts at the first
             // position past its corner; the date below sits past the right edge only.
             d.Time.x = 7;
             d.Time.y = 5;
             d.Date.x = 7;
             d.Date.y = 0;
         }},
        {"offsets beyond the background (kept when a smaller one was loaded)", "beyond.scl",
         [](ClockDesign& d) {
             LoadPart(d, Background, 4, 3, 24);
             d.Time.x = 240;
             d.Time.y = 319;
             // The largest int32_t: adding even 1 to it in 32 bits would overflow, so this value
             // exposes arithmetic on the offset as well as limits on it.
             d.Date.x = 2147483647;
             d.Date.y = 5;
         }},
        {"Japanese base name", "夜空の時計.scl",
         [](ClockDesign& d) {
             LoadPart(d, Background, 2, 2, 1, 2);
             LoadPart(d, Weekday, 9, 2, 24);
         }},
        {"a base name that fills the 40-byte title", "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFG.scl",
         [](ClockDesign& d) { LoadPart(d, DateDigits, 11, 11, 8, 200); }},
        {"1- and 4-bit rows with bits set after their last pixel (as some BMP files have them)", "tails.scl",
         [](ClockDesign& d) {
             test::Bmp one;  // 3 pixels a row: 5 bits after them in the row's byte
             one.width = 3;
             one.height = 2;
             one.bitCount = 1;
             one.colors = {0x000000, 0xFFFFFF};
             // Each row takes 4 bytes. 0xBF is 101 11111 in bits: pixels 1, 0, 1 and then five set
             // bits; 0x5F is 010 11111. The three bytes after each are row padding, also non-zero,
             // and no bit behind the third pixel may influence the file.
             one.pixels = {0xBF, 0xFF, 0xFF, 0xFF, 0x5F, 0x12, 0x34, 0x56};
             test::LoadBmp(test::Into(d, Background), one.Build());
             test::Bmp four;  // 23 pixels a row: the last byte's low half is after them
             four.width = 23;
             four.height = 2;
             four.bitCount = 4;
             four.colors = test::GreyTable(16);
             // 23 pixels of 4 bits need 12 bytes, already a multiple of 4, so 24 bytes make two
             // rows without padding. Byte 11 is 0x3C + 77 = 0x89 and byte 23 is 0x3C + 161 = 0xDD;
             // their low halves, 9 and D, lie after the last pixel and are not zero.
             for (int i = 0; i < 24; ++i) four.pixels.push_back(static_cast<uint8_t>(0x3C + 7 * i));
             test::LoadBmp(test::Into(d, TimeDigits), four.Build());
         }},
        {"a fresh design", "fresh.scl", [](ClockDesign&) {}},
    };
}

// Runs each design through write, read and write again and demands equal bytes. The pictures
// themselves may differ in form afterwards, since a 32-bit part returns as 24-bit, so they are
// compared by pixel and not by their DIB bytes.
TEST(ClockFileDesign, ExportOfAnOpenedFileGivesTheSameBytes) {
    for (const RoundTripCase& c : RoundTripCases()) {
        SCOPED_TRACE(c.label);
        ClockDesign d;
        c.make(d);
        const Bytes file = BuildClockFile(d, c.fileName);
        const ClockDesign opened = ReadClockDesign(file);
        EXPECT_EQ(BuildClockFile(opened, c.fileName), file);

        // Equal bytes would also result if the writer left a value out both times, so the opened
        // design is compared with the first one field by field. The transparent colour counts as
        // chosen even for the cases that never set one.
        EXPECT_TRUE(opened.TransparentChosen);
        EXPECT_EQ(opened.TransparentColor, d.TransparentColor);
        EXPECT_EQ(opened.Time.x, d.Time.x);
        EXPECT_EQ(opened.Time.y, d.Time.y);
        EXPECT_EQ(opened.Date.x, d.Date.x);
        EXPECT_EQ(opened.Date.y, d.Date.y);
        for (const PartSlotInfo& s : kPartSlots) {
            SCOPED_TRACE(s.name);
            const TNkDIB& was = d.Picture(s.slot);
            const TNkDIB& is = opened.Picture(s.slot);
            // ReadClockDesign is given bytes and no file name, so `file` stays empty here;
            // OpenClockFile is what fills it in. The transparent colour is already in the pixels,
            // so no mask accompanies the part.
            EXPECT_EQ(opened.Part(s.slot).keyMask, nullptr);
            EXPECT_TRUE(opened.Part(s.slot).file.empty());
            EXPECT_EQ(is.GetWidth(), was.GetWidth());
            EXPECT_EQ(is.GetHeight(), was.GetHeight());
            // Palette parts stay palette parts of their bit count; the others become 24-bit.
            const int32_t bits = BitCount(was) <= 8 ? BitCount(was) : 24;
            EXPECT_EQ(BitCount(is), bits);
            // Every pixel shows as it did.
            EXPECT_EQ(PartPixels(is).pixels, PartPixels(was).pixels);
        }
    }
}

// The part pictures of a palette PNG keep the file's colour table, entry for entry, decoded
// independently.
TEST(ClockFileDesign, PalettePartKeepsTheColourTableOfItsPng) {
    // Five colours in a 4-bit picture: a table shorter than the 16 entries the depth allows, so
    // one filled up or cut down on the way would differ in size from the PNG's palette.
    ClockDesign d;
    LoadPart(d, Background, 9, 4, 4, 5);
    const Bytes file = BuildClockFile(d, "t.scl");
    const test::DecodedPng png = test::DecodePng(EncodePartAsPng(d, Background));
    ASSERT_TRUE(png.ok) << png.message;
    ASSERT_EQ(png.bitDepth, 4);
    const ClockDesign opened = ReadClockDesign(file);
    const TNkDIB& part = opened.Picture(Background);
    ASSERT_EQ(BitCount(part), 4);
    const uint32_t used = part.Header().biClrUsed;
    // In a DIB header, biClrUsed 0 means the full table for the bit count, 16 entries at 4 bits.
    // The size is asserted first because the loop below indexes both tables by the PNG's count.
    ASSERT_EQ(used == 0 ? 16u : used, png.palette.size());
    const TRGBQuad* table = part.Colors();
    for (size_t i = 0; i < png.palette.size(); ++i)
        EXPECT_EQ(RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue), png.palette[i]) << i;
}

// ---- Files from other tools ----

// The clock file of a design whose background record holds `png` instead of our encoding;
// the design's background must have the PNG's size.
Bytes WithBackgroundPng(const ClockDesign& d, const Bytes& png) {
    // The callback supplies only the stream of each part. The widths and heights in the file's
    // header and records come from the design, which is why a PNG of another size needs those
    // fields patched afterwards.
    return BuildClockFile(d, "other.scl", [&](const ClockDesign& design, PartSlot slot) {
        return slot == Background ? png : EncodePartAsPng(design, slot);
    });
}

// Packs one row of samples as PNG stores them, the leftmost in the highest bits, and rounds up to
// whole bytes: 13 samples of 2 bits are 26 bits, so (26 + 7) / 8 = 4 bytes. Unused bits at the end
// stay 0.
std::vector<uint8_t> PackedRow(int32_t width, int bits, const std::function<uint32_t(int32_t)>& sample) {
    std::vector<uint8_t> row(static_cast<size_t>((width * bits + 7) / 8), 0);
    for (int32_t x = 0; x < width; ++x) {
        const uint32_t v = sample(x);
        if (bits >= 8) {
            // High byte first, the PNG order for 16-bit samples: 0x1234 is stored as 0x12, 0x34.
            // At 8 bits the loop runs once.
            for (int b = bits / 8 - 1, i = 0; b >= 0; --b, ++i)
                row[static_cast<size_t>(x * bits / 8 + i)] = static_cast<uint8_t>(v >> (8 * b));
        } else {
            // For sample 5 at 2 bits, x * bits is 10: byte 10 / 8 = 1, and the shift is 8 - 2 - 10
            // % 8 = 4, so the sample lands in bits 5 and 4 of that byte.
            const int shift = 8 - bits - (x * bits) % 8;
            // The mask keeps an oversized sample from spilling into its neighbours. OR-ing works
            // because the row starts as zeros and each sample has its own bits.
            row[static_cast<size_t>(x * bits / 8)] |= static_cast<uint8_t>((v & ((1u << bits) - 1)) << shift);
        }
    }
    return row;
}

struct ForeignCase {
    const char* label;
    test::RawPng png;
    int32_t bits;  // the part picture's bit count after opening
};

std::vector<ForeignCase> ForeignCases() {
    // 13 pixels at 2 bits leave 6 unused bits in the row's last byte. Both sizes are above 4, so
    // each of the seven passes of an interlaced PNG holds pixels.
    constexpr uint32_t w = 13, h = 6;
    // Here x counts samples, not pixels: an RGB row has 13 x 3 = 39 of them, which is 39 bytes at
    // depth 8 and 78 at depth 16.
    auto rows = [&](int channels, int depth) {
        std::vector<std::vector<uint8_t>> r;
        for (uint32_t y = 0; y < h; ++y) {
            std::vector<uint8_t> row;
            for (uint32_t x = 0; x < w * static_cast<uint32_t>(channels); ++x) {
                const uint32_t v = PatternPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), 9u);
                if (depth == 16) {
                    // v x 257: scaling to 8 bits gives v whether it rounds or cuts.
                    row.push_back(static_cast<uint8_t>(v));
                    row.push_back(static_cast<uint8_t>(v));
                } else {
                    row.push_back(static_cast<uint8_t>(v));
                }
            }
            r.push_back(row);
        }
        return r;
    };
    // `modulo` keeps the samples within what the picture can name: the three-entry palette is used
    // with 8-bit samples, so without % 3 the indices could point past its end.
    auto packed = [&](int depth, uint32_t modulo) {
        std::vector<std::vector<uint8_t>> r;
        for (uint32_t y = 0; y < h; ++y)
            r.push_back(PackedRow(w, depth, [&](int32_t x) { return PatternPixel(x, static_cast<int32_t>(y), 5u) % modulo; }));
        return r;
    };
    std::vector<ForeignCase> cases;
    // Takes the picture by value, so `p` is unchanged after a call and the next case can build on
    // it: the Paeth case is the first RGB picture with other filters and chunking. `p = {}` ends
    // such sharing, so that no setting carries over.
    auto add = [&](const char* label, test::RawPng p, int32_t bits) {
        p.width = w;
        p.height = h;
        cases.push_back({label, std::move(p), bits});
    };
    test::RawPng p;
    p.rows = rows(3, 8);
    add("RGB, every filter", p, 24);
    p.filters = PNG_FILTER_PAETH;
    p.idatSize = 16;
    p.text = true;
    add("RGB, Paeth only, many small IDAT chunks and a tEXt chunk", p, 24);
    p = {};
    p.rows = rows(3, 8);
    p.interlaced = true;
    add("RGB, interlaced", p, 24);
    p = {};
    p.rows = rows(3, 16);
    p.bitDepth = 16;
    add("RGB, 16 bits", p, 24);
    p = {};
    p.colorType = PNG_COLOR_TYPE_GRAY;
    p.bitDepth = 2;
    p.rows = packed(2, 4);
    // Grey has no colour table, so even at 2 bits it opens as a 24-bit part; only palette pictures
    // stay palette parts.
    add("grey, 2 bits", p, 24);
    p = {};
    p.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    p.rows = rows(2, 8);
    add("grey and alpha", p, 24);
    p = {};
    p.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    p.rows = rows(4, 8);
    p.interlaced = true;
    add("RGBA, interlaced", p, 24);
    p = {};
    p.colorType = PNG_COLOR_TYPE_PALETTE;
    p.bitDepth = 2;
    p.palette = {0x102030, 0xFF00FF, 0x00FF00, 0x405060};
    p.rows = packed(2, 4);
    // The classic DIB palette depths are 1, 4 and 8 bits, so a 2-bit palette picture goes into the
    // next one that holds its indices, 4 bits.
    add("palette, 2 bits", p, 4);
    p = {};
    p.colorType = PNG_COLOR_TYPE_PALETTE;
    p.bitDepth = 8;
    p.palette = {0x102030, 0x203040, 0x304050};
    // Alpha 0 and 100 are both below 128, so entries 1 and 2 show the file's transparent colour
    // and only entry 0 keeps its own. The expected part is therefore 24-bit although the PNG has a
    // palette.
    p.trns = {255, 0, 100};
    p.rows = packed(8, 3);
    add("palette with tRNS", p, 24);
    return cases;
}

// Puts each foreign PNG into an otherwise ordinary clock file, opens it and compares the part with
// a separate decoding of the same stream. The design is then exported and reopened, to show that
// the foreign encoding is gone after one export and the bytes are stable from there on.
TEST(ClockFileDesign, PngStreamsFromOtherToolsLoadAndExportOurWay) {
    const TColor key = RGB(250, 1, 2);
    for (const ForeignCase& c : ForeignCases()) {
        SCOPED_TRACE(c.label);
        const Bytes png = test::EncodeRawPng(c.png);
        const test::DecodedPng ref = test::DecodePng(png);
        ASSERT_TRUE(ref.ok) << ref.message;
        ClockDesign d;
        LoadPart(d, Background, static_cast<int32_t>(c.png.width), static_cast<int32_t>(c.png.height), 24);
        // A second part with a palette, one pixel per glyph (8 = 8 x 1), which shows at the end
        // that a foreign background leaves its neighbours alone.
        LoadPart(d, Weekday, 8, 2, 1, 2);
        d.TransparentColor = key;
        d.Time.x = 4;
        const Bytes file = WithBackgroundPng(d, png);

        const ClockDesign opened = ReadClockDesign(file);
        const TNkDIB& part = opened.Picture(Background);
        EXPECT_EQ(BitCount(part), c.bits);
        EXPECT_EQ(opened.TransparentColor, key);
        // Alpha from the PNG ends up as the key colour in the pixels and not as a mask beside
        // them, which is what lets export write a picture without alpha.
        EXPECT_EQ(opened.Part(Background).keyMask, nullptr);
        EXPECT_EQ(opened.Time.x, 4);
        // Each pixel as libpng decodes it; alpha below 128 shows the file's transparent colour.
        const import::Picture pixels = PartPixels(part);
        for (uint32_t y = 0; y < ref.height; ++y) {
            for (uint32_t x = 0; x < ref.width; ++x) {
                const uint32_t want = ref.AlphaAt(x, y) < 128 ? key : ref.At(x, y);
                const import::Rgb got = pixels.ColourAt(y * ref.width + x);
                ASSERT_EQ(RGB(got.red, got.green, got.blue), want) << x << "," << y;
            }
        }
        // Export writes the part our way, and that file reopens to the same bytes.
        const Bytes exported = BuildClockFile(opened, "other.scl");
        const ClockFileInfo info = ReadClockFile(exported);
        // PNG colour type 2 is RGB and 3 is palette. Grey, alpha and 16-bit inputs all have to
        // leave as type 2, and only the palette picture without tRNS as type 3.
        EXPECT_EQ(info.groups[0].parts[0].png.colorType, c.bits == 24 ? 2 : 3);
        EXPECT_EQ(BuildClockFile(ReadClockDesign(exported), "other.scl"), exported);
        // The other parts are untouched.
        EXPECT_EQ(PartPixels(opened.Picture(Weekday)).pixels, PartPixels(d.Picture(Weekday)).pixels);
    }
}

// ---- Refusals ----

// The offset of the background's PNG stream in a file that BuildClockFile wrote.
constexpr int64_t kBackgroundPngOffset = 151 + 20 + 24;

// Everything ReadClockFile refuses is refused with its message and offset.
TEST(ClockFileDesign, RefusesWhatTheReaderRefusesWithItsMessage) {
    ClockDesign d;
    LoadPart(d, Background, 5, 4, 24);
    const Bytes good = BuildClockFile(d, "x.scl");
    struct Damage {
        const char* label;
        std::function<void(Bytes&)> apply;
    };
    // Numbers are big-endian, so the byte changed decides the effect: 123 is the low byte of the
    // width at 120 and turns 5 into 9, while 0x80 in the high byte of the group's x makes it
    // negative. In the PNG, 29 = 8 signature + 4 length + 4 type + 13 data bytes, the first byte
    // of the IHDR's CRC.
    const Damage damages[] = {
        {"empty", [](Bytes& f) { f.clear(); }},
        {"magic", [](Bytes& f) { f[3] = 'x'; }},
        {"cut off", [](Bytes& f) { f.resize(f.size() - 1); }},
        {"background width", [](Bytes& f) { f[123] = 9; }},
        {"time group x negative", [&](Bytes& f) { f[static_cast<size_t>(ReadClockFile(good).groups[1].offset + 8)] = 0x80; }},
        {"glyph width disagrees with the PNG", [](Bytes& f) { f[151 + 20 + 15] = 6; }},
        {"PNG chunk CRC", [](Bytes& f) { f[kBackgroundPngOffset + 29] ^= 1; }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.label);
        Bytes file = good;
        damage.apply(file);
        std::string message;
        int64_t offset = -2;
        try {
            (void)ReadClockFile(file);
        } catch (const EClockFileError& e) {
            message = e.Message();
            offset = e.Offset();
        }
        // An empty message means that ReadClockFile accepted the damage, and then there would be
        // nothing to hold ReadClockDesign's refusal against.
        ASSERT_FALSE(message.empty());
        try {
            (void)ReadClockDesign(file);
            ADD_FAILURE() << "not refused";
        } catch (const EClockFileError& e) {
            EXPECT_EQ(e.Message(), message);
            EXPECT_EQ(e.Offset(), offset);
        }
    }
}

// A PNG chunk with new content: its length and CRC made to match.
Bytes Chunk(const char* type, const Bytes& data) {
    // The length field counts the data alone, without type and CRC. `type` must have at least four
    // characters, because exactly four are copied and summed.
    Bytes c = PackBE32(static_cast<int32_t>(data.size()));
    c.insert(c.end(), type, type + 4);
    c.insert(c.end(), data.begin(), data.end());
    // A PNG chunk's CRC covers the type and then the data, but not the length, so the second call
    // continues from the sum of the four type bytes.
    const auto crc = static_cast<uint32_t>(crc32(crc32(0, reinterpret_cast<const Bytef*>(type), 4), data.data(),
                                                 static_cast<uInt>(data.size())));
    const Bytes b = PackBE32(static_cast<int32_t>(crc));
    c.insert(c.end(), b.begin(), b.end());
    return c;
}

// Our PNG of the picture with its IDAT data replaced (one IDAT chunk, CRC made to match).
Bytes WithIdat(const Bytes& png, const std::function<void(Bytes&)>& change) {
    // Our encoder writes signature, IHDR (25 bytes), PLTE for palette pictures, one IDAT, IEND.
    size_t at = 8;
    Bytes out(png.begin(), png.begin() + 8);
    // Walks chunk by chunk; one takes 12 + length bytes, for its length, type and CRC fields plus
    // the data. The IHDR has 13 data bytes, which gives the 25 named above. There is no bounds
    // check, so the input must be a complete PNG that ends in IEND.
    for (;;) {
        const uint32_t length = static_cast<uint32_t>(png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]);
        const std::string type(png.begin() + static_cast<long>(at) + 4, png.begin() + static_cast<long>(at) + 8);
        if (type == "IDAT") {
            Bytes data(png.begin() + static_cast<long>(at) + 8, png.begin() + static_cast<long>(at + 8 + length));
            change(data);
            // With length and CRC recomputed, the chunk is well formed again and the change is met
            // only when the data is decompressed. With the old CRC the structure check would
            // refuse the file first, at another offset.
            const Bytes c = Chunk("IDAT", data);
            out.insert(out.end(), c.begin(), c.end());
        } else {
            out.insert(out.end(), png.begin() + static_cast<long>(at), png.begin() + static_cast<long>(at + 12 + length));
        }
        at += 12 + length;
        // Tested after the chunk was copied, so that IEND itself is part of the result.
        if (type == "IEND") break;
    }
    return out;
}

TEST(ClockFileDesign, RefusesPngStreamsThatDoNotDecodeAtTheirOffset) {
    ClockDesign d;
    LoadPart(d, Background, 40, 30, 24);
    const Bytes png = EncodePartAsPng(d, Background);
    struct Case {
        const char* label;
        Bytes png;
        const char* text;  // the start of the reason
    };
    // Filling from byte 2 leaves the two-byte zlib header intact, so the fault lies in the
    // compressed data proper. 4000 x 4000 is 16,000,000 pixels, under the limit of 16,777,216, so
    // that case gets past the size check and is refused because its data is too short for such a
    // picture.
    const Case cases[] = {
        {"compressed data cut short", WithIdat(png, [](Bytes& b) { b.resize(b.size() / 2); }),
         "Background part's PNG: PictureDamaged value=PNG"},
        {"compressed data damaged", WithIdat(png, [](Bytes& b) { std::fill(b.begin() + 2, b.end(), uint8_t{0x5A}); }),
         "Background part's PNG: PictureDamaged value=PNG"},
        {"a picture far larger than its compressed data", WithIdat(test::WithPngSize(png, 4000, 4000), [](Bytes&) {}),
         "Background part's PNG: PictureFileTooShort number=4000 second=4000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The records' numbers follow the PNG's header, as the reader demands.
        ClockDesign sized;
        LoadPart(sized, Background, 40, 30, 24);
        Bytes file = WithBackgroundPng(sized, c.png);
        // Only the third case declares a size other than 40 x 30. Without the patch its file would
        // be refused because the records disagree with the PNG, before decoding is tried.
        if (std::string(c.label).find("larger") != std::string::npos) {
            // Background width and height, glyph width and height as the header says.
            const Bytes size = PackBE32(4000);
            for (const int64_t at : {120, 124, 151 + 20 + 12, 151 + 20 + 16})
                std::copy(size.begin(), size.end(), file.begin() + at);
        }
        try {
            (void)ReadClockDesign(file);
            ADD_FAILURE() << "not refused";
        } catch (const EClockFileError& e) {
            // A stream that fails in decoding is reported at its first byte, 151 + 20 + 24 = 195,
            // and not at the chunk where the decoder gave up.
            EXPECT_EQ(e.Offset(), kBackgroundPngOffset);
            // rfind with position 0 can match only at the very start, so a result of 0 means that
            // the message begins with this text; what follows it is left open.
            EXPECT_EQ(e.Message().rfind("offset " + std::to_string(kBackgroundPngOffset) + ": " + c.text, 0), 0u)
                << e.Message();
        }
    }
}

// A header that declares more pixels than a part may have is refused at its width, before the
// decoder sees it.
TEST(ClockFileDesign, RefusesAHugeDeclaredSizeAtTheHeader) {
    ClockDesign d;
    LoadPart(d, TimeDigits, 22, 3, 24);
    // Far over, and just over the pixels of a picture used as it is (parts are never fitted).
    for (const auto& [width, height] : {std::pair{100000, 100000}, std::pair{4099, 4096}}) {
        // 4099 x 4096 is 16,789,504 pixels, 12,288 over the limit of 4096 x 4096. The compressed
        // data is still that of the 22 x 3 picture, so the refusal has to come from the header
        // alone.
        const Bytes png = test::WithPngSize(EncodePartAsPng(d, TimeDigits), width, height);
        Bytes file = BuildClockFile(d, "huge.scl", [&](const ClockDesign& design, PartSlot slot) {
            return slot == TimeDigits ? png : EncodePartAsPng(design, slot);
        });
        // The record's glyph width and height as the header says.
        const int64_t record = ReadClockFile(BuildClockFile(d, "huge.scl")).groups[1].offset + 20;
        // Integer division drops the columns that fill no glyph: 4099 / 11 = 372, with 7 left
        // over. The record must agree with the PNG's header in this way, or the mismatch would be
        // reported in place of the size.
        const Bytes gw = PackBE32(width / 11), gh = PackBE32(height);
        std::copy(gw.begin(), gw.end(), file.begin() + record + 12);
        std::copy(gh.begin(), gh.end(), file.begin() + record + 16);
        // 24 bytes of part record come before the PNG, and in it 8 bytes of signature, 4 of length
        // and 4 of type come before the IHDR's width, the field the error has to point at.
        const int64_t at = record + 24 + 16;
        test::ExpectError<EClockFileError>([&] { (void)ReadClockDesign(file); },
                                           "offset " + std::to_string(at) + ": TimeDigits part's PNG of " +
                                               std::to_string(width) + " x " + std::to_string(height) +
                                               " pixels is larger than the 16777216 pixels a part may have");
    }
}

// ---- Opening a file ----

TEST(ClockFileDesign, OpenedFileCountsEveryPartAsLoadedFromIt) {
    test::ScratchDir dir;
    ClockDesign d;
    LoadPart(d, Background, 6, 6, 8, 9);
    d.Date.x = 6;
    const std::string name = dir / "朝.scl";
    WriteClockFile(d, name);
    const ClockDesign opened = OpenClockFile(name);
    // Only the background was loaded from a picture, yet all slots name the clock file: after
    // opening, the parts' source is that file, whatever they were made from.
    for (const PartSlotInfo& s : kPartSlots) EXPECT_EQ(opened.Part(s.slot).file, name);
    EXPECT_EQ(opened.Date.x, 6);
    EXPECT_EQ(BuildClockFile(opened, name), test::ReadFile(name));
}

TEST(ClockFileDesign, OpenNamesTheFileAndSaysWhy) {
    test::ScratchDir dir;
    const std::string missing = dir / "missing.scl";
    try {
        (void)OpenClockFile(missing);
        ADD_FAILURE() << "opened";
    } catch (const EFOpenError& e) {
        // The whole failure record is compared, not its wording: kind, file and system error code,
        // here ENOENT for a file that does not exist.
        EXPECT_EQ(e.Data(), FileFailure(FailureKind::CannotOpen, missing, ENOENT));
    }
    try {
        (void)OpenClockFile(dir.Path().string());
        ADD_FAILURE() << "opened";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Data(), FileFailure(FailureKind::NotRegularFile, dir.Path().string(), 0));
    }

    ClockDesign d;
    Bytes file = BuildClockFile(d, "x.scl");
    file[kBackgroundPngOffset + 29] ^= 1;  // IHDR CRC
    const std::string damaged = dir / "damaged.scl";
    test::WriteFile(damaged, file);
    // Keeps the failure that reading the bare bytes gives. OpenClockFile must report the same one
    // as the cause inside its own failure, which adds the file's name, and must pass the offset on
    // unchanged.
    std::optional<Failure> reason;
    try {
        (void)ReadClockDesign(file);
    } catch (const EClockFileError& e) {
        reason = e.Data();
        EXPECT_EQ(e.Message().rfind("offset " + std::to_string(kBackgroundPngOffset + 29) + ": ", 0), 0u)
            << e.Message();
    }
    ASSERT_TRUE(reason);
    EXPECT_EQ(reason->kind, FailureKind::ClockFileDamaged);
    EXPECT_EQ(reason->offset, kBackgroundPngOffset + 29);
    try {
        (void)OpenClockFile(damaged);
        ADD_FAILURE() << "not refused";
    } catch (const EFileReadError& e) {
        EXPECT_EQ(e.Data(), FileFailure(FailureKind::CannotReadFile, damaged, *reason));
        EXPECT_EQ(e.Offset(), kBackgroundPngOffset + 29);
    }
    // Inspecting reads the structure only; a file cut short is refused with the file named.
    const std::string cut = dir / "cut.scl";
    // The IHDR CRC changed above lies at 195 + 29 = 224, beyond these 100 bytes, so the cut is the
    // only fault this file can be refused for.
    test::WriteFile(cut, Bytes(file.begin(), file.begin() + 100));
    try {
        (void)InspectClockFile(cut);
        ADD_FAILURE() << "not refused";
    } catch (const EFileReadError& e) {
        EXPECT_EQ(e.Data().kind, FailureKind::CannotReadFile);
        EXPECT_EQ(e.Data().file, cut);
        ASSERT_TRUE(e.Data().cause);
        EXPECT_EQ(e.Data().cause->kind, FailureKind::ClockFileCut);
        // The cause carries the number of bytes that are there, 100, and the exception repeats the
        // cause's offset, so a caller can show the place without unpacking the cause.
        EXPECT_EQ(e.Data().cause->number, 100);
        EXPECT_EQ(e.Offset(), e.Data().cause->offset);
        EXPECT_GE(e.Offset(), 0);
    }
}

}  // namespace
}  // namespace qv

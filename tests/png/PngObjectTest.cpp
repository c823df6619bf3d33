// The PNG object: defaults, chunk list from a bitmap, transparency, reassignment and copying,
// the output translation, failures, and the module's registrations.

#include <gtest/gtest.h>

#include <functional>

#include "platform/Memory.h"
#include "platform/Streams.h"
#include "png/pngimage.h"
#include "png/pnglang.h"
#include "tests/png/PngTestSupport.h"
#include "tests/support/PngDecode.h"

namespace qv::test {
namespace {

// Gives class name and type code in list order, so one comparison checks the order of the chunks
// as well as their presence.
std::vector<std::string> ClassNames(const TPNGObject& png) {
    std::vector<std::string> names;
    for (const auto& chunk : png.Chunks()) names.push_back(chunk->ClassName() + ":" + chunk->TypeCode());
    return names;
}

// Returns the message of an E or of a type derived from it. An exception of another type passes
// through and fails the test, and the fixed text at the end makes a missing exception visible in
// the comparison.
template <class E>
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const E& e) {
        return e.Message();
    }
    return "(nothing raised)";
}

TEST(PngObject, StartsEmptyWithTheDefaultSettings) {
    TPNGObject png;
    EXPECT_EQ(png.FilterSet, pfSub);
    // The number matters as well as the name, because filters are bits that callers combine with
    // |, as in pfUp | pfPaeth further down.
    EXPECT_EQ(png.FilterSet, 2);
    EXPECT_EQ(png.CompressionLevel, 7);
    EXPECT_EQ(png.InterlaceMethod, 0);
    EXPECT_EQ(png.MaxIdatSize(), 65535u);
    EXPECT_TRUE(png.Chunks().empty());
    EXPECT_TRUE(png.GetEmpty());
    EXPECT_EQ(png.GetWidth(), 0);
    // The table is zero until a bitmap is assigned. After Assign it is the identity, which the
    // next test checks.
    EXPECT_EQ(png.OutputTranslation(), (std::array<uint8_t, 256>{}));
}

// ---- Chunk list and header from each bitmap format ----

struct FormatCase {
    const char* name;
    TPixelFormat format;
    // In PNG, colour type 3 is indexed colour and 2 is RGB; bitDepth counts the bits per index or
    // per colour component.
    uint8_t colorType, bitDepth;
    int32_t paletteCount;  // 0: no PLTE chunk
};
// GoogleTest picks up this overload by its name and prints the case name instead of the raw bytes
// of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }


class PngFromBitmap : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PngFromBitmap, BuildsHeaderPaletteAndChunkList) {
    const FormatCase& c = GetParam();
    auto bitmap = MakeNoiseBitmap(c.format, 3, 2, 11);
    bitmap->TransparentColor = clBlack;  // not flagged transparent: no tRNS whatever the colour
    TPNGObject png;
    png.Assign(*bitmap);

    std::vector<std::string> expected = {"TChunkIHDR:IHDR"};
    if (c.paletteCount > 0) expected.push_back("TChunkPLTE:PLTE");
    // PLTE has to come before IDAT, so these two are appended after the optional palette chunk.
    expected.insert(expected.end(), {"TChunkIDAT:IDAT", "TChunkIEND:IEND"});
    EXPECT_EQ(ClassNames(png), expected);

    const TChunkIHDR* header = png.Header();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->Width, 3u);
    EXPECT_EQ(header->Height, 2u);
    EXPECT_EQ(header->ColorType, c.colorType);
    EXPECT_EQ(header->BitDepth, c.bitDepth);
    EXPECT_EQ(header->CompressionMethod + header->FilterMethod + header->InterlaceMethod, 0);
    EXPECT_EQ(png.GetWidth(), 3);
    EXPECT_EQ(png.GetHeight(), 2);
    EXPECT_FALSE(png.GetEmpty());
    // The colour table read back with the pixels is the bitmap's.
    for (size_t i = 0; i < bitmap->ColorTable().size(); ++i)
        EXPECT_EQ(header->BitmapInfo().bmiColors[i].rgbRed, bitmap->ColorTable()[i].rgbRed) << i;
    const auto* palette = png.ChunkList().FindChunk<TChunkPLTE>();
    // FindChunk gives null when the list has no PLTE, which counts as 0 entries here.
    EXPECT_EQ(palette ? palette->PaletteCount : 0, c.paletteCount);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(png.OutputTranslation()[static_cast<size_t>(i)], i);
}

// pf32bit is expected as colour type 2 with 8 bits, so the fourth byte of a pixel is dropped and
// not written as alpha.
INSTANTIATE_TEST_SUITE_P(
    Formats, PngFromBitmap,
    ::testing::Values(FormatCase{"Mono", TPixelFormat::pf1bit, 3, 1, 2},
                      FormatCase{"Nibble", TPixelFormat::pf4bit, 3, 4, 16},
                      FormatCase{"Byte", TPixelFormat::pf8bit, 3, 8, 256},
                      FormatCase{"Rgb", TPixelFormat::pf24bit, 2, 8, 0},
                      FormatCase{"Rgbx", TPixelFormat::pf32bit, 2, 8, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Transparency ----

struct TransparencyCase {
    const char* name;
    TPixelFormat format;
    TColor color;
    std::vector<int> colorAt;  // palette entries (or, for truecolour, pixels) set to the colour
    // For indexed images this holds one alpha byte per palette entry from 0 on, and entries past
    // its end count as opaque. For truecolour it holds red, green and blue as 16-bit big-endian
    // values, so 0x12 becomes 0, 0x12.
    Bytes body;                // expected tRNS body
    int transparentIndex;      // the palette entry that decodes transparent (-1: by colour)
};
void PrintTo(const TransparencyCase& c, std::ostream* os) { *os << c.name; }


class PngTransparency : public ::testing::TestWithParam<TransparencyCase> {};

TEST_P(PngTransparency, WritesTheTransparencyOfTheColour) {
    const TransparencyCase& c = GetParam();
    auto bitmap = MakeNoiseBitmap(c.format, 6, 5, 23);
    auto& table = bitmap->ColorTable();
    for (size_t i = 0; i < table.size(); ++i)  // distinct entries, none equal to the colour
        table[i] = TRGBQuad{static_cast<uint8_t>(i), 0x80, static_cast<uint8_t>(255 - i), 0};
    // TRGBQuad lists blue first, so the parts of the colour go in reverse order. The table filled
    // above has green 0x80 throughout, and the colours of the indexed cases have other greens,
    // which rules out accidental matches.
    const TRGBQuad entry{GetBValue(c.color), GetGValue(c.color), GetRValue(c.color), 0};
    for (int at : c.colorAt) {
        if (table.empty()) {
            // Turns a pixel number into row and column: 7 at width 6 is row 1, column 1, byte
            // offset 3. The factor 3 fits the 24-bit format, the one case here without a colour
            // table.
            uint8_t* p = bitmap->ScanLine(at / bitmap->GetWidth()) + (at % bitmap->GetWidth()) * 3;
            p[0] = entry.rgbBlue, p[1] = entry.rgbGreen, p[2] = entry.rgbRed;
        } else {
            table[static_cast<size_t>(at)] = entry;
        }
    }

    TPNGObject png;
    png.AssignBitmapHandle(*bitmap, true, c.color);
    const Bytes bytes = Encode(png);
    const std::vector<Chunk> chunks = ParseChunks(bytes);
    // tRNS must follow PLTE, whose entries it refers to, and must precede the pixel data in IDAT.
    EXPECT_EQ(ChunkOrder(chunks), table.empty() ? "IHDR tRNS IDAT IEND" : "IHDR PLTE tRNS IDAT IEND");
    const Chunk* trns = FindChunk(chunks, "tRNS");
    ASSERT_NE(trns, nullptr);
    EXPECT_EQ(trns->body, c.body);
    EXPECT_TRUE(png.ChunkList().FindChunk<TChunktRNS>()->SingleColor);

    // Assign takes the flag and the colour from the bitmap.
    bitmap->Transparent = true;
    bitmap->TransparentColor = c.color;
    TPNGObject viaAssign;
    viaAssign.Assign(*bitmap);
    EXPECT_EQ(Encode(viaAssign), bytes);

    // libpng sees exactly the pixels of the transparent entry (or colour) as transparent.
    const DecodedPng decoded = DecodePng(bytes);
    ASSERT_TRUE(decoded.ok) << decoded.message;
    const std::vector<TColor> colors = PixelColours(*bitmap);
    for (size_t i = 0; i < colors.size(); ++i) {
        // The decoder's rgb holds three bytes per pixel and alpha holds one, both in the same
        // pixel order as colors.
        const uint8_t* p = &decoded.rgb[i * 3];
        EXPECT_EQ(RGB(p[0], p[1], p[2]), colors[i]) << "pixel " << i;
        bool transparent = colors[i] == c.color;
        if (c.transparentIndex >= 0) {
            // The expected pixels are found through the entry and not through c.color: in
            // MonoNotInPalette the colour is in no entry, yet pixels that use entry 0 must decode
            // as transparent.
            const TRGBQuad& e = table[static_cast<size_t>(c.transparentIndex)];
            transparent = colors[i] == RGB(e.rgbRed, e.rgbGreen, e.rgbBlue);
        }
        EXPECT_EQ(decoded.alpha[i], transparent ? 0 : 255) << "pixel " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Colours, PngTransparency,
    ::testing::Values(
        // First occurrence at entry 5 (again at 9): five opaque entries, then 0.
        TransparencyCase{"IndexedEntry5", TPixelFormat::pf8bit, RGB(250, 1, 2), {5, 9},
                         {255, 255, 255, 255, 255, 0}, 5},
        TransparencyCase{"IndexedEntry0", TPixelFormat::pf4bit, RGB(9, 8, 7), {0}, {0}, 0},
        // Not in the palette: entry 0 is the transparent one.
        TransparencyCase{"MonoNotInPalette", TPixelFormat::pf1bit, RGB(10, 20, 30), {}, {0}, 0},
        TransparencyCase{"Truecolour", TPixelFormat::pf24bit, RGB(0x12, 0x34, 0x56), {0, 7},
                         {0, 0x12, 0, 0x34, 0, 0x56}, -1}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Reassignment, copying, output translation ----

TEST(PngObject, SecondAssignmentLeavesOnlyTheSecondImage) {
    auto first = MakeNoiseBitmap(TPixelFormat::pf24bit, 4, 4, 1);
    auto second = MakeNoiseBitmap(TPixelFormat::pf1bit, 9, 2, 2);
    // Gives the first image a tRNS chunk, which would show up in the list below if the second
    // assignment left it behind.
    first->Transparent = true;
    TPNGObject png;
    png.Assign(*first);
    png.Assign(*second);
    EXPECT_EQ(ClassNames(png), (std::vector<std::string>{"TChunkIHDR:IHDR", "TChunkPLTE:PLTE",
                                                         "TChunkIDAT:IDAT", "TChunkIEND:IEND"}));
    // Comparing whole encodings also catches leftovers that the chunk names do not show, such as
    // old dimensions or palette colours.
    EXPECT_EQ(Encode(png), EncodeBitmap(*second));
}

TEST(PngObject, AssigningAnotherPngObjectCopiesSettingsAndChunks) {
    auto bitmap = MakeNoiseBitmap(TPixelFormat::pf8bit, 30, 20, 5);
    TPNGObject source;
    // Neither this set nor the level below is the default (pfSub and 7), so a setting that was not
    // copied is noticed.
    source.FilterSet = pfUp | pfPaeth;
    source.CompressionLevel = 9;
    source.AssignBitmapHandle(*bitmap, true, RGB(1, 2, 3));

    TPNGObject copy;
    copy.Assign(source);
    EXPECT_EQ(copy.FilterSet, source.FilterSet);
    EXPECT_EQ(copy.CompressionLevel, 9);
    EXPECT_EQ(ClassNames(copy), ClassNames(source));
    // Taken before source is given another image. The bytes depend on the settings, the
    // transparency and the pixels, so the final comparison covers them together.
    const Bytes bytes = Encode(source);
    source.Assign(*MakeNoiseBitmap(TPixelFormat::pf1bit, 2, 2, 6));  // the copy owns its pixels
    EXPECT_EQ(Encode(copy), bytes);
}

struct TranslationCase {
    const char* name;
    TPixelFormat format;
    uint8_t filterSet;
};
void PrintTo(const TranslationCase& c, std::ostream* os) { *os << c.name; }


class PngOutputTranslation : public ::testing::TestWithParam<TranslationCase> {};

TEST_P(PngOutputTranslation, MapsEveryWrittenColourComponent) {
    const TranslationCase& c = GetParam();
    auto bitmap = MakeNoiseBitmap(c.format, 5, 4, 17);
    TPNGObject png;
    png.FilterSet = c.filterSet;
    png.Assign(*bitmap);
    // Done after Assign, which fills the table with the identity. The reversed table maps 0x12 to
    // 0xED, for example.
    for (size_t i = 0; i < 256; ++i) png.OutputTranslation()[i] = static_cast<uint8_t>(255 - i);

    const DecodedPng decoded = DecodePng(Encode(png));
    ASSERT_TRUE(decoded.ok) << decoded.message;
    const std::vector<TColor> colors = PixelColours(*bitmap);
    for (size_t i = 0; i < colors.size(); ++i) {
        const uint8_t* p = &decoded.rgb[i * 3];
        // XOR with 0xFFFFFF turns each component v into 255 - v, just as the table does. In the
        // palette case this needs the PLTE colours to be mapped and the pixel indices to be left
        // alone.
        EXPECT_EQ(RGB(p[0], p[1], p[2]), colors[i] ^ 0xFFFFFFu) << "pixel " << i;
    }
}

// The cases cover a palette, truecolour with a single filter, and truecolour with two filters to
// choose from.
INSTANTIATE_TEST_SUITE_P(
    Paths, PngOutputTranslation,
    ::testing::Values(TranslationCase{"Palette", TPixelFormat::pf8bit, pfSub},
                      TranslationCase{"TruecolourSub", TPixelFormat::pf24bit, pfSub},
                      TranslationCase{"TruecolourChoice", TPixelFormat::pf24bit, pfSub | pfUp}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Failures ----

TEST(PngObject, FailedAssignmentsLeaveThePreviousImage) {
    auto bitmap = MakeNoiseBitmap(TPixelFormat::pf24bit, 4, 3, 8);
    TPNGObject png;
    png.Assign(*bitmap);
    // The reference for the three failures below. Each must leave these bytes unchanged, so Assign
    // may give up the old image only once the new one is complete.
    const Bytes before = Encode(png);

    // A 32-bit bitmap needs a converted buffer of its own (bitmaps already in the buffer's
    // layout are shared, not copied).
    auto next = MakeNoiseBitmap(TPixelFormat::pf32bit, 4, 3, 9);
    SetMapFailureCountdown(1);  // the pixel buffer cannot be made
    EXPECT_EQ(MessageOf<EOutOfMemory>([&] { png.Assign(*next); }), EOutOfMemory().Message());
    // Clears the countdown so that a failure still pending cannot hit a later mapping.
    SetMapFailureCountdown(0);
    EXPECT_EQ(Encode(png), before);

    TBitmap empty;
    EXPECT_EQ(MessageOf<EPngError>([&] { png.Assign(empty); }), kPngEmptyBitmapText);
    EXPECT_EQ(Encode(png), before);

    // A TPersistent that is neither a bitmap nor a PNG object, so Assign has no conversion for it
    // and must raise.
    struct Other : TPersistent {
        std::string ClassName() const override { return "TOther"; }
    } other;
    EXPECT_THROW(png.Assign(other), EConvertError);
    EXPECT_EQ(Encode(png), before);
}

TEST(PngObject, CompressorThatCannotStartRaisesInsteadOfWriting) {
    auto bitmap = MakeNoiseBitmap(TPixelFormat::pf8bit, 4, 4, 4);
    TPNGObject png;
    png.Assign(*bitmap);
    png.CompressionLevel = 10;  // zlib refuses levels above 9
    TMemoryStream stream;
    EXPECT_EQ(MessageOf<EPngError>([&] { png.SaveToStream(stream); }), kPngZlibInitText);
    // IHDR and PLTE are already in the stream when the compressor is started, so a caller that
    // catches this exception is left with a partial file.
    EXPECT_EQ(ChunkOrder(ParseChunks(stream.Data())), "IHDR PLTE");
}

TEST(PngObject, UnsupportedOperationsRaise) {
    auto bitmap = MakeNoiseBitmap(TPixelFormat::pf24bit, 2, 2, 4);
    TPNGObject png;
    png.Assign(*bitmap);
    // Assign has already succeeded by now; the setting is checked on saving, before the first byte
    // goes out. The stream therefore stays empty, unlike in the compressor test above.
    png.InterlaceMethod = 1;
    TMemoryStream stream;
    EXPECT_EQ(MessageOf<EPngUnsupported>([&] { png.SaveToStream(stream); }),
              kPngInterlaceNotSupportedText);
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(MessageOf<EPngError>([&] { png.LoadFromStream(stream); }), kPngLoadNotSupportedText);
}

}  // namespace
}  // namespace qv::test

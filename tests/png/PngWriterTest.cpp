// The PNG stream writer: framing, CRCs, header and palette bytes, IDAT splitting, the
// decompressed rows with their filters, and decoding by libpng.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <numeric>

#include "png/pngimage.h"
#include "tests/png/PngTestSupport.h"
#include "tests/support/PngDecode.h"

namespace qv::test {
namespace {

const Bytes kIend = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

uint32_t ZlibCrc(const Chunk& chunk) {
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.type.data()), 4);
    if (!chunk.body.empty())  // zlib answers 0 for a null buffer
        crc = crc32(crc, chunk.body.data(), static_cast<uInt>(chunk.body.size()));
    return static_cast<uint32_t>(crc);
}

std::vector<size_t> IdatSizes(const std::vector<Chunk>& chunks) {
    std::vector<size_t> sizes;
    for (const Chunk& chunk : chunks)
        if (chunk.type == "IDAT") sizes.push_back(chunk.body.size());
    return sizes;
}

// libpng decodes the stream to exactly the bitmap's colours, every pixel opaque.
void ExpectDecodesToBitmap(const Bytes& png, const TBitmap& bitmap) {
    const DecodedPng decoded = DecodePng(png);
    ASSERT_TRUE(decoded.ok) << decoded.message;
    ASSERT_EQ(decoded.width, static_cast<uint32_t>(bitmap.GetWidth()));
    ASSERT_EQ(decoded.height, static_cast<uint32_t>(bitmap.GetHeight()));
    const std::vector<TColor> colors = PixelColours(bitmap);
    for (size_t i = 0; i < colors.size(); ++i) {
        const uint8_t* p = &decoded.rgb[i * 3];
        ASSERT_EQ(RGB(p[0], p[1], p[2]), colors[i]) << "pixel " << i;
        ASSERT_EQ(decoded.alpha[i], 255) << "pixel " << i;
    }
    // An indexed bitmap stays indexed at its depth, each pixel keeping its index.
    const int bits = BitsPerPixel(bitmap.PixelFormat());
    if (bits > 8) return;
    EXPECT_EQ(decoded.colorType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(decoded.bitDepth, bits);
    EXPECT_EQ(decoded.indices, PixelIndices(bitmap));
}

// ---- Every bitmap format and several sizes, byte by byte and through libpng ----

struct RoundTripCase {
    const char* name;
    TPixelFormat format;
    int32_t width, height;
    size_t minIdatChunks;
};
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }


class PngRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(PngRoundTrip, WritesAStandardStreamOfTheBitmap) {
    const RoundTripCase& c = GetParam();
    auto bitmap = MakeNoiseBitmap(c.format, c.width, c.height, 7);
    const int bits = BitsPerPixel(c.format);
    const bool indexed = bits <= 8;

    const Bytes png = EncodeBitmap(*bitmap);
    EXPECT_EQ(png, EncodeBitmap(*bitmap)) << "two saves of the same bitmap differ";
    const std::vector<Chunk> chunks = ParseChunks(png);
    ASSERT_FALSE(chunks.empty());

    EXPECT_EQ(ChunkOrder(chunks), indexed ? "IHDR PLTE IDAT IEND" : "IHDR IDAT IEND");
    for (const Chunk& chunk : chunks) EXPECT_EQ(chunk.crc, ZlibCrc(chunk)) << chunk.type;
    EXPECT_EQ(chunks.back().raw, kIend);

    const Bytes ihdr = {0, 0, static_cast<uint8_t>(c.width >> 8), static_cast<uint8_t>(c.width),
                        0, 0, static_cast<uint8_t>(c.height >> 8), static_cast<uint8_t>(c.height),
                        static_cast<uint8_t>(indexed ? bits : 8), static_cast<uint8_t>(indexed ? 3 : 2),
                        0, 0, 0};
    EXPECT_EQ(chunks[0].body, ihdr);

    if (indexed) {
        Bytes palette;
        for (const TRGBQuad& e : bitmap->ColorTable())
            palette.insert(palette.end(), {e.rgbRed, e.rgbGreen, e.rgbBlue});
        ASSERT_EQ(palette.size(), size_t{3} << bits);
        EXPECT_EQ(FindChunk(chunks, "PLTE")->body, palette);
    }

    // Every IDAT but the last is one full output buffer; none is empty.
    const std::vector<size_t> sizes = IdatSizes(chunks);
    ASSERT_GE(sizes.size(), c.minIdatChunks);
    for (size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 65535u);
    EXPECT_GE(sizes.back(), 1u);
    EXPECT_LE(sizes.back(), 65535u);

    const Rows rows = Unfilter(InflateIdat(chunks), RowLength(*bitmap), FilterOffset(*bitmap),
                               static_cast<size_t>(c.height));
    EXPECT_EQ(rows.filterTypes, Bytes(static_cast<size_t>(c.height), 1)) << "default filter is Sub";
    EXPECT_EQ(rows.raw, SampleRows(*bitmap));

    ExpectDecodesToBitmap(png, *bitmap);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PngRoundTrip,
    ::testing::Values(RoundTripCase{"Mono1x1", TPixelFormat::pf1bit, 1, 1, 1},
                      RoundTripCase{"Mono10x3", TPixelFormat::pf1bit, 10, 3, 1},
                      RoundTripCase{"Mono33x7", TPixelFormat::pf1bit, 33, 7, 1},
                      RoundTripCase{"Nibble5x4", TPixelFormat::pf4bit, 5, 4, 1},
                      RoundTripCase{"Nibble17x2", TPixelFormat::pf4bit, 17, 2, 1},
                      RoundTripCase{"Byte1x1", TPixelFormat::pf8bit, 1, 1, 1},
                      RoundTripCase{"Byte13x9", TPixelFormat::pf8bit, 13, 9, 1},
                      RoundTripCase{"Byte700x200Noise", TPixelFormat::pf8bit, 700, 200, 3},
                      RoundTripCase{"Rgb1x1", TPixelFormat::pf24bit, 1, 1, 1},
                      RoundTripCase{"Rgb7x5", TPixelFormat::pf24bit, 7, 5, 1},
                      RoundTripCase{"Rgb301x301Noise", TPixelFormat::pf24bit, 301, 301, 5},
                      RoundTripCase{"Rgbx3x3", TPixelFormat::pf32bit, 3, 3, 1},
                      RoundTripCase{"Rgbx6x2", TPixelFormat::pf32bit, 6, 2, 1}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- The Sub filter on worked rows: exact decompressed bytes ----

struct SubCase {
    const char* name;
    TPixelFormat format;
    int32_t width;
    std::vector<Bytes> stored;  // rows as stored in the bitmap (24-bit: blue, green, red)
    Bytes data;                 // the whole decompressed image data
};
void PrintTo(const SubCase& c, std::ostream* os) { *os << c.name; }


class PngSubRows : public ::testing::TestWithParam<SubCase> {};

TEST_P(PngSubRows, DecompressToFilterTypeOneAndDifferences) {
    const SubCase& c = GetParam();
    auto bitmap = MakeBitmapFromRows(c.format, c.width, c.stored);
    EXPECT_EQ(InflateIdat(ParseChunks(EncodeBitmap(*bitmap))), c.data);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, PngSubRows,
    ::testing::Values(
        // (r1, g1, b1), (r2, g2, b2) -> 1, r1, g1, b1, r2 - r1, g2 - g1, b2 - b1.
        SubCase{"Truecolour2px", TPixelFormat::pf24bit, 2,
                {{30, 200, 10, 40, 250, 5}, {0, 0, 255, 1, 1, 0}},
                {1, 10, 200, 30, 251, 50, 10, 1, 255, 0, 0, 1, 1, 1}},
        // 1-bit, 10 pixels: two packed bytes, filter offset 1.
        SubCase{"Mono10px", TPixelFormat::pf1bit, 10, {{0xB3, 0x40}, {0x00, 0xC0}},
                {1, 0xB3, 0x8D, 1, 0x00, 0xC0}},
        SubCase{"Byte1x1", TPixelFormat::pf8bit, 1, {{7}}, {1, 7}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(PngWriter, ObjectWithoutChunksWritesOnlyTheSignature) {
    TPNGObject png;
    EXPECT_EQ(Encode(png), Bytes(kPngSignature.begin(), kPngSignature.end()));
}

// ---- Filter choice with other filter sets ----

Bytes Triangular(size_t n) {
    Bytes row(n);
    for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(i * (i + 1) / 2);
    return row;
}

Bytes Ramp(size_t n, uint8_t start) {
    Bytes row(n);
    std::iota(row.begin(), row.end(), start);
    return row;
}

Bytes Noise(size_t n, uint32_t seed) {
    Bytes row(n);
    for (auto& b : row) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return row;
}

std::vector<Bytes> NoiseRows(size_t n, size_t count) {
    std::vector<Bytes> rows;
    for (size_t i = 0; i < count; ++i) rows.push_back(Noise(n, static_cast<uint32_t>(i + 1)));
    return rows;
}

struct FilterCase {
    const char* name;
    uint8_t filterSet;
    TPixelFormat format;
    int32_t width;
    std::vector<Bytes> stored;
    Bytes types;  // expected filter type of each row; empty: any
};
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }


class PngFilterChoice : public ::testing::TestWithParam<FilterCase> {};

TEST_P(PngFilterChoice, ChoosesTheFilterOfEachRowAndDecodes) {
    const FilterCase& c = GetParam();
    auto bitmap = MakeBitmapFromRows(c.format, c.width, c.stored);
    const Bytes png = EncodeBitmap(*bitmap, c.filterSet);
    const Rows rows = Unfilter(InflateIdat(ParseChunks(png)), RowLength(*bitmap),
                               FilterOffset(*bitmap), c.stored.size());
    if (!c.types.empty()) {
        EXPECT_EQ(rows.filterTypes, c.types);
    }
    EXPECT_EQ(rows.raw, SampleRows(*bitmap));
    ExpectDecodesToBitmap(png, *bitmap);
}

constexpr uint8_t kAllFilters = pfNone | pfSub | pfUp | pfAverage | pfPaeth;

INSTANTIATE_TEST_SUITE_P(
    Sets, PngFilterChoice,
    ::testing::Values(
        // Rows shorter than 3 bytes score 0 for every filter: None.
        FilterCase{"ShortRowsAllFilters", kAllFilters, TPixelFormat::pf8bit, 2, NoiseRows(2, 3),
                   {0, 0, 0}},
        FilterCase{"ShortMonoRowsSubUpPaeth", pfSub | pfUp | pfPaeth, TPixelFormat::pf1bit, 10,
                   NoiseRows(2, 3), {0, 0, 0}},
        // First row: nothing scores, so None although it is not in the set; the repeated rows
        // make the Up candidate all zeros.
        FilterCase{"UpWinsOnRepeatedRows", pfSub | pfUp, TPixelFormat::pf8bit, 12,
                   {Triangular(12), Triangular(12), Triangular(12)}, {0, 2, 2}},
        FilterCase{"SubWinsOnRamps", pfNone | pfSub, TPixelFormat::pf8bit, 12,
                   {Ramp(12, 0), Ramp(12, 7)}, {1, 1}},
        // Second row: Sub and Up score the same; the earlier type stays.
        FilterCase{"TieKeepsEarlierType", pfSub | pfUp, TPixelFormat::pf8bit, 12,
                   {Ramp(12, 0), Ramp(12, 0)}, {1, 1}},
        FilterCase{"UpAlone", pfUp, TPixelFormat::pf4bit, 7, NoiseRows(4, 4), {2, 2, 2, 2}},
        FilterCase{"AverageAlone", pfAverage, TPixelFormat::pf24bit, 9, NoiseRows(27, 4),
                   {3, 3, 3, 3}},
        FilterCase{"PaethAlone", pfPaeth, TPixelFormat::pf24bit, 9, NoiseRows(27, 4),
                   {4, 4, 4, 4}},
        FilterCase{"NoneAlone", pfNone, TPixelFormat::pf8bit, 5, NoiseRows(5, 3), {0, 0, 0}},
        FilterCase{"EmptySet", 0, TPixelFormat::pf24bit, 4, NoiseRows(12, 3), {0, 0, 0}},
        FilterCase{"AllFiltersTruecolour", kAllFilters, TPixelFormat::pf24bit, 21,
                   {Ramp(63, 0), Noise(63, 5), Ramp(63, 9), Ramp(63, 9), Triangular(63)}, {}},
        FilterCase{"AllFiltersIndexed", kAllFilters, TPixelFormat::pf8bit, 40, NoiseRows(40, 6),
                   {}}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- IDAT splitting at the output buffer size ----

// At level 0 the zlib stream grows with the image data byte by byte (plus block headers), so
// a one-row picture of a suitable width gives a zlib stream of exactly 65535 or 65536 bytes.
TEST(PngWriter, ZlibStreamOfOneBufferAndOneByteMoreSplitsAtTheBuffer) {
    std::vector<size_t> exact, oneMore;
    for (int32_t width = 65400; width < 65700 && (exact.empty() || oneMore.empty()); ++width) {
        auto bitmap = MakeNoiseBitmap(TPixelFormat::pf8bit, width, 1, 3);
        const Bytes png = EncodeBitmap(*bitmap, pfSub, 0);
        const std::vector<size_t> sizes = IdatSizes(ParseChunks(png));
        const size_t total = std::accumulate(sizes.begin(), sizes.end(), size_t{0});
        if (total == 65535 && exact.empty()) {
            exact = sizes;
            ExpectDecodesToBitmap(png, *bitmap);
        }
        if (total == 65536 && oneMore.empty()) {
            oneMore = sizes;
            ExpectDecodesToBitmap(png, *bitmap);
        }
    }
    EXPECT_EQ(exact, (std::vector<size_t>{65535}));
    EXPECT_EQ(oneMore, (std::vector<size_t>{65535, 1}));
}

// ---- CRC register and checked writes ----

TEST(PngCrc, RegisterFormMatchesTheStandardValues) {
    const std::string check = "123456789";
    const auto* data = reinterpret_cast<const uint8_t*>(check.data());
    // The standard check value of CRC-32, and entry 1 of its byte table.
    EXPECT_EQ(PngUpdateCrc(0xFFFFFFFFu, data, check.size()) ^ 0xFFFFFFFFu, 0xCBF43926u);
    const uint8_t one = 1;
    EXPECT_EQ(PngUpdateCrc(0, &one, 1), 0x77073096u);
    EXPECT_EQ(PngUpdateCrc(0x12345678u, data, 0), 0x12345678u);
    // Running over two pieces equals running over the whole, from any register value.
    for (const uint32_t start : {0u, 0xFFFFFFFFu, 0x12345678u})
        EXPECT_EQ(PngUpdateCrc(PngUpdateCrc(start, data, 4), data + 4, 5),
                  PngUpdateCrc(start, data, 9));
    const Bytes body = {'a', 'b', 'c'};
    EXPECT_EQ(PngChunkCrc("tEXt", body.data(), body.size()),
              ZlibCrc(Chunk{"tEXt", body, 0, {}}));
}

// Takes at most `capacity` bytes in all; a write beyond that moves fewer bytes than asked.
class FullStream : public TMemoryStream {
public:
    explicit FullStream(int64_t capacity) : capacity_(capacity) {}
    int64_t Write(const void* buffer, int64_t count) override {
        const int64_t n = std::min(count, capacity_ - Size());
        return n > 0 ? TMemoryStream::Write(buffer, n) : 0;
    }

private:
    int64_t capacity_;
};

TEST(PngWriter, AStreamThatTakesFewerBytesRaisesTheWriteErrorAtEveryPoint) {
    auto bitmap = MakeNoiseBitmap(TPixelFormat::pf8bit, 300, 200, 5);
    TPNGObject png;
    png.Assign(*bitmap);
    const Bytes whole = Encode(png);
    ASSERT_GT(whole.size(), 60000u);  // several IDAT chunks
    for (const size_t cut : {size_t{0}, size_t{7}, size_t{8}, size_t{12}, size_t{33}, size_t{40},
                             whole.size() / 2, whole.size() - 12, whole.size() - 1}) {
        FullStream stream(static_cast<int64_t>(cut));
        try {
            png.SaveToStream(stream);
            ADD_FAILURE() << "no error with room for " << cut << " bytes";
        } catch (const EWriteError& e) {
            EXPECT_EQ(e.Data(), Failure(FailureKind::WriteError));
        }
        EXPECT_EQ(stream.Data(), Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
    }
    FullStream roomy(static_cast<int64_t>(whole.size()));
    png.SaveToStream(roomy);
    EXPECT_EQ(roomy.Data(), whole);
}

}  // namespace
}  // namespace qv::test

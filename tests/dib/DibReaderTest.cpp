// The BMP reader: its checks in their order, the header forms, the colour area, the pixel
// block and the 16/32-bit conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "dib/NkDIB.h"
#include "dib/NkInternalDIB.h"
#include "platform/Budgets.h"
#include "platform/Exceptions.h"
#include "platform/Memory.h"
#include "tests/support/ExpectError.h"
#include "tests/support/TestBmp.h"

namespace qv {
namespace {

using test::Bmp;
using test::ExpectError;
using test::GreyTable;
using test::LoadBmp;
using test::PackRows;
using test::Set32;

constexpr const char* kFileType = "TNkInternalDIB.LoadFromFile: File type is invalid";
constexpr const char* kHeaderSize = "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size";
constexpr const char* kBitCout = "TNkInternalDIB.LoadFromStream: Invalid BitCout";
constexpr const char* kBitCount = "TNkInternalDIB.LoadFromStream: Invalid BitCount";
constexpr const char* kOffBits = "TNkInternalDIB.LoadFromFile: bfOffBits is too small";
constexpr const char* kWidthHeight = "TNkInternalDIB.LoadFromStream: Invalid Width or Height";
constexpr const char* kMapping = "GetMemory: Cannot Make File Mapping Object";
constexpr const char* kView = "GetMemory: Cannot Make View of File Map";
constexpr const char* kMasks = "TNkInternalDIB.LoadFromStream: Invalid Masks";

// A good 2 x 2 24-bit picture to start from.
Bmp Rgb24() {
    return Bmp{.width = 2, .height = 2, .pixels = PackRows(2, 2, 24, [](int x, int y) {
                   return static_cast<uint32_t>(0x102030 * (1 + x + 2 * y));
               })};
}
Bmp Rgb16(uint32_t compression, std::vector<uint32_t> masks) {
    return Bmp{.width = 3, .height = 2, .bitCount = 16, .compression = compression, .masks = std::move(masks),
               .pixels = PackRows(3, 2, 16, [](int x, int) { return 0x7FFFu >> x; })};
}
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t keep) {
    bytes.resize(keep);
    return bytes;
}

enum class Kind { FileType, InvalidDIB, OutOfResources, Read };
enum class Alloc {
    None,       // the reader must fail before it allocates a pixel block
    Allocates,  // the failure comes after the block was allocated
    MapFails,   // the block's mapping fails
};

struct ReadCase {
    std::string name;
    std::function<std::vector<uint8_t>()> file;
    Kind kind;
    std::string message;
    Alloc alloc = Alloc::None;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

std::vector<ReadCase> Cases() {
    std::vector<ReadCase> cases;
    auto add = [&](std::string name, std::function<std::vector<uint8_t>()> file, Kind kind, std::string message,
                   Alloc alloc = Alloc::None) {
        cases.push_back(ReadCase{std::move(name), std::move(file), kind, std::move(message), alloc});
    };
    const std::string read = EReadError().Message();

    // 1. File type, before everything else.
    add("TypeBA", [] { Bmp b = Rgb24(); b.type = 0x4142; b.headerSize = 108; return b.Build(); }, Kind::FileType, kFileType);
    add("PngFile", [] {
        std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        png.resize(64, 0);
        return png;
    }, Kind::FileType, kFileType);
    add("IconFile", [] { return std::vector<uint8_t>{0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0}; },
        Kind::FileType, kFileType);
    add("Empty", [] { return std::vector<uint8_t>{}; }, Kind::Read, read);
    add("CutInFileHeader", [] { return Cut(Rgb24().Build(), 10); }, Kind::Read, read);
    add("CutBeforeHeaderSize", [] { return Cut(Rgb24().Build(), 14); }, Kind::Read, read);

    // 2. Header size, before the bit count.
    for (uint32_t size : {0u, 16u, 52u, 64u, 100u, 128u}) {
        add("HeaderSize" + std::to_string(size), [size] {
            Bmp b = Rgb24(); b.headerSize = size; b.bitCount = 2; return b.Build();
        }, Kind::InvalidDIB, kHeaderSize);
    }
    // The later headers are taken and go on to the bit count check.
    for (uint32_t size : {56u, 108u, 124u}) {
        add("LaterHeaderBitCount" + std::to_string(size), [size] {
            Bmp b = Rgb24(); b.headerSize = size; b.bitCount = 2; return b.Build();
        }, Kind::InvalidDIB, kBitCout);
        add("CutInLaterHeader" + std::to_string(size), [size] {
            Bmp b = Rgb24(); b.headerSize = size; return Cut(b.Build(), 14 + size - 1);
        }, Kind::Read, read);
        add("LaterHeaderOffBitsInsideHeader" + std::to_string(size), [size] {
            Bmp b = Rgb24(); b.headerSize = size; b.bfOffBits = 14 + size - 1; return b.Build();
        }, Kind::InvalidDIB, kOffBits);
    }
    add("CutInInfoHeader", [] { return Cut(Rgb24().Build(), 30); }, Kind::Read, read);
    add("CutInCoreHeader", [] { Bmp b = Rgb24(); b.headerSize = 12; return Cut(b.Build(), 22); }, Kind::Read, read);

    // 3. Bit count, before the colour area, bfOffBits and the size.
    for (uint16_t bits : std::initializer_list<uint16_t>{0, 2, 3, 48, 64, 30000}) {
        add("InfoBitCount" + std::to_string(bits), [bits] {
            Bmp b = Rgb24(); b.bitCount = bits; b.width = 0; b.bfOffBits = 0; return b.Build();
        }, Kind::InvalidDIB, kBitCout);
    }
    for (uint16_t bits : std::initializer_list<uint16_t>{0, 2, 16, 32}) {
        add("CoreBitCount" + std::to_string(bits), [bits] {
            Bmp b = Rgb24(); b.headerSize = 12; b.bitCount = bits; b.width = 0; b.bfOffBits = 0; return b.Build();
        }, Kind::InvalidDIB, kBitCount);
    }

    // 4. The colour area is read before bfOffBits is checked.
    add("CutInColorTable", [] {
        Bmp b{.width = 2, .height = 2, .bitCount = 8, .colors = GreyTable(100)};
        b.bfOffBits = 0;
        return b.Build();
    }, Kind::Read, read);
    add("CutInMasks", [] { return Cut(Rgb16(3, {0xF800, 0x07E0, 0x001F}).Build(), 60); }, Kind::Read, read);
    add("CutInCoreTable", [] {
        Bmp b{.headerSize = 12, .width = 2, .height = 2, .bitCount = 8, .colors = GreyTable(200)};
        return b.Build();
    }, Kind::Read, read);

    // 5. bfOffBits, before width and height.
    add("OffBitsInsideDefaultTable", [] {
        // 8 bits with biClrUsed 0 counts 256 entries; the file has room for 16 only.
        Bmp b{.width = 0, .height = 2, .bitCount = 8, .colors = GreyTable(16),
              .pixels = std::vector<uint8_t>(1200, 0)};
        return b.Build();
    }, Kind::InvalidDIB, kOffBits);
    add("OffBitsInsideMasks", [] {
        Bmp b = Rgb16(3, {0xF800, 0x07E0, 0x001F}); b.bfOffBits = 14 + 40 + 8; return b.Build();
    }, Kind::InvalidDIB, kOffBits);
    add("OffBitsInsideHeader", [] { Bmp b = Rgb24(); b.bfOffBits = 53; return b.Build(); }, Kind::InvalidDIB, kOffBits);
    add("OffBitsInsideCoreTable", [] {
        Bmp b{.headerSize = 12, .width = 2, .height = 2, .bitCount = 8, .colors = GreyTable(256),
              .pixels = std::vector<uint8_t>(8, 0)};
        b.bfOffBits = 14 + 12 + 3 * 256 - 1;
        return b.Build();
    }, Kind::InvalidDIB, kOffBits);
    add("ClrUsedAllOnes", [] {
        // (2^32 - 1) entries: 256 are read, the rest skipped; the check uses the full count.
        Bmp b{.width = 2, .height = 2, .bitCount = 8, .clrUsed = 0xFFFFFFFF, .colors = GreyTable(256),
              .pixels = std::vector<uint8_t>(8, 0)};
        return b.Build();
    }, Kind::InvalidDIB, kOffBits);
    add("ClrUsedAllOnesBitFields", [] {
        Bmp b = Rgb16(3, {0xF800, 0x07E0, 0x001F}); b.clrUsed = 0xFFFFFFFF;
        b.colors = GreyTable(256); return b.Build();
    }, Kind::InvalidDIB, kOffBits);

    // 6. Width and height, before the pixel block.
    struct Size { const char* name; int32_t w, h; };
    for (auto [label, w, h] : {Size{"Width0", 0, 2}, Size{"WidthNegative", -127, 2}, Size{"Height0", 2, 0},
                               Size{"WidthMin", INT32_MIN, 2}, Size{"HeightMin", 2, INT32_MIN}}) {
        add(label, [w = w, h = h] {
            Bmp b = Rgb24(); b.width = w; b.height = h; b.bfSize = 54; return b.Build();
        }, Kind::InvalidDIB, kWidthHeight);
    }
    add("CoreWidthZero", [] {
        Bmp b{.headerSize = 12, .width = 0, .height = 2, .bitCount = 24}; return b.Build();
    }, Kind::InvalidDIB, kWidthHeight);
    add("Width0Bits32", [] { Bmp b = Rgb16(0, {}); b.bitCount = 32; b.width = 0; return b.Build(); },
        Kind::InvalidDIB, kWidthHeight);

    // 7. The pixel block's size and memory.
    add("BfSizeEqualsOffBits", [] { Bmp b = Rgb24(); b.bfSize = 54; return b.Build(); }, Kind::OutOfResources, kMapping);
    add("BfSizeBelowOffBits", [] { Bmp b = Rgb24(); b.bfSize = 20; return b.Build(); }, Kind::OutOfResources, kMapping);
    add("CoreBfSizeBelowOffBits", [] {
        Bmp b = Rgb24(); b.headerSize = 12; b.bfSize = 26; return b.Build();
    }, Kind::OutOfResources, kMapping);
    add("BitsSizeWrapsNegative", [] {
        Bmp b = Rgb24(); b.bfSize = 0x80000000u + 54; return b.Build();
    }, Kind::OutOfResources, kMapping);
    add("MapFails24", [] { return Rgb24().Build(); }, Kind::OutOfResources, kView, Alloc::MapFails);
    add("MapFails16", [] { return Rgb16(0, {}).Build(); }, Kind::OutOfResources, kView, Alloc::MapFails);

    // 8. Masks of 16- and 32-bit pictures, tested after the block was allocated.
    add("MaskRedZero16", [] { return Rgb16(3, {0, 0x07E0, 0x001F}).Build(); }, Kind::InvalidDIB, kMasks, Alloc::Allocates);
    add("MaskGreenZero32", [] {
        Bmp b = Rgb16(3, {0xFF0000, 0, 0xFF}); b.bitCount = 32;
        b.pixels = PackRows(3, 2, 32, [](int, int) { return 0u; });
        return b.Build();
    }, Kind::InvalidDIB, kMasks, Alloc::Allocates);
    add("MasksFromMissingTable", [] {
        // Compression 1 with 16 bits takes its masks from a colour table that the file lacks.
        return Rgb16(1, {}).Build();
    }, Kind::InvalidDIB, kMasks, Alloc::Allocates);
    add("AlphaBitFieldsZeroMasks", [] {
        Bmp b = Rgb16(6, {0, 0, 0, 0}); b.bitCount = 32;
        b.pixels = PackRows(3, 2, 32, [](int, int) { return 0u; });
        return b.Build();
    }, Kind::InvalidDIB, kMasks, Alloc::Allocates);
    add("AlphaBitFieldsWithoutMasks", [] {
        // The four masks that follow a 40-byte header are missing: they would reach into the
        // pixels, which bfOffBits says start right after the header.
        Bmp b = Rgb16(6, {}); b.bitCount = 32; b.pixels = PackRows(3, 2, 32, [](int, int) { return 0u; });
        return b.Build();
    }, Kind::InvalidDIB, kOffBits);
    add("LaterHeaderZeroMask", [] {
        Bmp b = Rgb16(3, {}); b.headerSize = 124; b.headerMasks = {0xF800, 0, 0x1F}; return b.Build();
    }, Kind::InvalidDIB, kMasks, Alloc::Allocates);

    // 9. The stream ends inside the pixels: refused before any block is allocated.
    add("CutInPixels24", [] { auto f = Rgb24().Build(); return Cut(f, f.size() - 1); }, Kind::Read, read);
    add("CutInRows16", [] { auto f = Rgb16(0, {}).Build(); return Cut(f, f.size() - 1); }, Kind::Read, read);
    add("CutInRowsWithZeroMasks", [] {
        // Too short and zero masks: the rows that cannot be read are reported, as the block
        // that would hold them is never allocated.
        auto f = Rgb16(3, {0, 0, 0}).Build(); return Cut(f, f.size() - 1);
    }, Kind::Read, read);
    add("BfSizeFarBeyondTheFile", [] { Bmp b = Rgb24(); b.bfSize = 0x7FFFFFFF; return b.Build(); }, Kind::Read, read);
    // Pictures over the pixels of a picture used as it is: refused from the header, before the
    // stream is asked for their rows and before anything is allocated.
    const auto tooLarge = [](int64_t width, int64_t height) {
        return Summary(PictureTooLargeFailure(width, height, budget::kMaxPartPixels));
    };
    add("Huge32BitPicture", [] {
        Bmp b = Rgb16(0, {}); b.bitCount = 32; b.width = INT32_MAX; b.height = INT32_MAX; return b.Build();
    }, Kind::InvalidDIB, tooLarge(INT32_MAX, INT32_MAX));
    add("Huge16BitTopDown", [] {
        Bmp b = Rgb16(3, {0xF800, 0x07E0, 0x001F}); b.width = 0x40000000; b.height = -0x7FFFFFFF; return b.Build();
    }, Kind::InvalidDIB, tooLarge(0x40000000, 0x7FFFFFFF));
    add("Huge16BitWithZeroMasks", [] {
        Bmp b = Rgb16(3, {0, 0, 0}); b.width = 100000; b.height = 100000; return b.Build();
    }, Kind::InvalidDIB, tooLarge(100000, 100000));
    add("SkipBeyondTheFile", [] {
        Bmp b = Rgb24(); b.bfOffBits = 0x7FFFFFF0; b.bfSize = 0x7FFFFFFF; return b.Build();
    }, Kind::Read, read);
    return cases;
}

class ReaderFailure : public ::testing::TestWithParam<ReadCase> {};

void ExpectKind(const ReadCase& c, const std::function<void()>& load) {
    switch (c.kind) {
        case Kind::FileType: ExpectError<ENkDIBInvalidDIBFile>(load, c.message); break;
        case Kind::InvalidDIB: ExpectError<ENkDIBInvalidDIB>(load, c.message); break;
        case Kind::OutOfResources: ExpectError<EOutOfResources>(load, c.message); break;
        case Kind::Read: ExpectError<EReadError>(load, c.message); break;
    }
}

TEST_P(ReaderFailure, RaisesItsMessageWithoutTouchingTheStorage) {
    const ReadCase& c = GetParam();
    const std::vector<uint8_t> file = c.file();

    // The storage: with the mapping hook armed, any allocation that should not happen turns
    // into "Cannot Make View of File Map" and fails the comparison.
    TNkInternalDIB storage(true);
    const uint8_t* before = storage.Dib.Bits();
    if (c.alloc != Alloc::Allocates) SetMapFailureCountdown(1);
    ExpectKind(c, [&] {
        TReadOnlyMemoryStream stream(file.data(), static_cast<int64_t>(file.size()));
        storage.LoadFromStream(stream);
    });
    SetMapFailureCountdown(0);
    EXPECT_EQ(storage.Dib.Bits(), before);
    EXPECT_EQ(storage.Width, 1);
    EXPECT_EQ(storage.Dib.Header.biBitCount, 8);

    // The picture keeps its old storage and content.
    TNkDIB dib;
    LoadBmp(dib, Rgb24().Build());
    const TNkInternalDIB* old = dib.InternalDIB();
    const int changes = dib.ChangeCount();
    if (c.alloc == Alloc::MapFails) SetMapFailureCountdown(2);  // the new storage's block first
    ExpectKind(c, [&] { LoadBmp(dib, file); });
    SetMapFailureCountdown(0);
    EXPECT_EQ(dib.InternalDIB(), old);
    EXPECT_EQ(dib.ChangeCount(), changes);
    EXPECT_EQ(dib.GetWidth(), 2);
    EXPECT_EQ(dib.GetPixels(1, 1), 0x102030u * 4);
}

INSTANTIATE_TEST_SUITE_P(InCheckOrder, ReaderFailure, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ReadCase>& p) { return p.param.name; });

// ---- Successful loads ----

TNkDIB& Load(TNkDIB& dib, const Bmp& bmp) {
    LoadBmp(dib, bmp.Build());
    return dib;
}

TEST(DibReader, Rgb24KeepsTheWholeBlockAsTheFileSizesIt) {
    Bmp b = Rgb24();
    b.pixels.insert(b.pixels.end(), {1, 2, 3, 4, 5});  // trailing bytes after the rows
    b.sizeImage = 99;
    TNkDIB dib;
    Load(dib, b);
    EXPECT_EQ(dib.Header().biClrUsed, 0u);
    EXPECT_EQ(dib.Header().biSizeImage, 99u);
    ASSERT_EQ(dib.BitsSize(), 21);
    EXPECT_EQ(std::memcmp(dib.Bits(), b.pixels.data(), 21), 0);
    EXPECT_EQ(dib.GetPixelFormat(), Dib24Bit);
    EXPECT_FALSE(dib.GetPalette());
}

TEST(DibReader, ReadsFromTheCurrentPositionAndStopsAtTheBlocksEnd) {
    const std::vector<uint8_t> bmp = Rgb24().Build();
    std::vector<uint8_t> bytes = {'x', 'y', 'z'};
    bytes.insert(bytes.end(), bmp.begin(), bmp.end());
    bytes.insert(bytes.end(), {'t', 'a', 'i', 'l'});
    TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(3);
    TNkDIB dib;
    dib.LoadFromStream(stream);
    EXPECT_EQ(stream.Position(), 3 + static_cast<int64_t>(bmp.size()));
    EXPECT_EQ(dib.GetPixels(0, 0), 0x102030u);
}

TEST(DibReader, SkipsTheGapBeforeThePixels) {
    Bmp b{.width = 2, .height = 1, .bitCount = 8, .clrUsed = 2, .colors = GreyTable(2), .gap = 7,
          .pixels = {1, 0, 0, 0}};
    TNkDIB dib;
    Load(dib, b);
    EXPECT_EQ(dib.GetPixels(0, 0), 1u);
    EXPECT_EQ(dib.BitsSize(), 4);
}

TEST(DibReader, EightBitsWithoutCountHaveTheFullTable) {
    Bmp b{.width = 1, .height = 1, .bitCount = 8, .colors = GreyTable(256), .pixels = {200, 0, 0, 0}};
    TNkDIB dib;
    Load(dib, b);
    EXPECT_EQ(dib.Header().biClrUsed, 256u);
    EXPECT_EQ(dib.Colors()[255].rgbRed, 255);
    EXPECT_EQ(dib.GetPalette()->entries.size(), 256u);
}

TEST(DibReader, MoreThan256ColoursKeep256AndSkipTheRest) {
    std::vector<uint32_t> colors(300);
    for (uint32_t i = 0; i < 300; ++i) colors[i] = i < 256 ? i * 0x010101 : 0x0000FF;
    Bmp b{.width = 1, .height = 1, .bitCount = 8, .clrUsed = 300, .colors = colors, .pixels = {9, 0, 0, 0}};
    TNkDIB dib;
    Load(dib, b);
    EXPECT_EQ(dib.Header().biClrUsed, 256u);
    EXPECT_EQ(dib.Colors()[255].rgbBlue, 255);
    EXPECT_EQ(dib.Colors()[255].rgbRed, 255);
    EXPECT_EQ(dib.GetPixels(0, 0), 9u);  // the 44 extra entries were skipped
}

TEST(DibReader, RleDataStaysCompressed) {
    struct Case { uint16_t bits; uint32_t compression; TNkDIBPixelFormat format; std::vector<uint8_t> data; };
    for (const Case& c : {Case{8, 1, Dib8BitRLE, {3, 1, 0, 0, 2, 2, 0, 1}},
                          Case{4, 2, Dib4BitRLE, {3, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1}}}) {
        Bmp b{.width = 3, .height = 2, .bitCount = c.bits, .compression = c.compression, .colors = GreyTable(4),
              .pixels = c.data};
        b.clrUsed = 4;
        TNkDIB dib;
        Load(dib, b);
        EXPECT_EQ(dib.Header().biCompression, c.compression);
        EXPECT_EQ(dib.GetPixelFormat(), c.format);
        ASSERT_EQ(dib.BitsSize(), static_cast<int64_t>(c.data.size()));
        EXPECT_EQ(std::memcmp(dib.Bits(), c.data.data(), c.data.size()), 0);
    }
}

TEST(DibReader, TopDownPictureKeepsItsSign) {
    Bmp b = Rgb24();
    b.height = -2;
    b.pixels = PackRows(2, 2, 24, [](int x, int y) { return uint32_t(0x10 * (1 + x + 2 * y)); }, true);
    TNkDIB dib;
    Load(dib, b);
    EXPECT_EQ(dib.Header().biHeight, -2);
    EXPECT_EQ(dib.GetHeight(), 2);
    EXPECT_EQ(dib.GetPixels(0, 0), 0x10u);
    EXPECT_EQ(dib.GetPixels(1, 1), 0x40u);
}

TEST(DibReader, ZeroResolutionsBecome3780AndPlanesStayAsRead) {
    Bmp b = Rgb24();
    b.xPelsPerMeter = 0;
    b.yPelsPerMeter = 0;
    b.planes = 7;
    b.clrImportant = 5;
    TNkDIB dib;
    Load(dib, b);
    EXPECT_EQ(dib.Header().biXPelsPerMeter, 3780);
    EXPECT_EQ(dib.Header().biYPelsPerMeter, 3780);
    EXPECT_EQ(dib.Header().biPlanes, 7);
    EXPECT_EQ(dib.Header().biClrImportant, 5u);
    b.xPelsPerMeter = 1000;
    b.yPelsPerMeter = -3;
    Load(dib, b);
    EXPECT_EQ(dib.Header().biXPelsPerMeter, 1000);
    EXPECT_EQ(dib.Header().biYPelsPerMeter, -3);
}

// ---- Later headers (56, 108 and 124 bytes) and alpha ----

// A 3 x 2 picture of 32-bit pixels 0xAARRGGBB in the common byte order; alpha[y][x].
constexpr uint32_t kArgb[2][3] = {{0xFF102030, 0x80405060, 0x7F708090},
                                  {0x00A0B0C0, 0x01D0E0F0, 0xFE010203}};

TEST(DibReader, LaterHeadersTakeTheirMasksAndIgnoreColourSpaceAndProfile) {
    for (uint32_t size : {56u, 108u, 124u}) {
        SCOPED_TRACE(size);
        // 5-6-5 from the header's masks.
        Bmp b = Rgb16(3, {});
        b.headerSize = size;
        b.headerMasks = {0xF800, 0x07E0, 0x001F, 0};
        std::vector<uint8_t> f = b.Build();
        if (size == 124) {
            // Profile data offset and size pointing far outside the file, never read.
            Set32(f, 14 + 112, 0xFFFFFF00u);
            Set32(f, 14 + 116, 0x7FFFFFFFu);
        }
        if (size >= 108) Set32(f, 14 + 56, 0x73524742u);  // colour space type "sRGB"
        TNkDIB dib;
        LoadBmp(dib, f);
        EXPECT_EQ(dib.Header().biSize, 40u);
        EXPECT_EQ(dib.Header().biBitCount, 24);
        EXPECT_EQ(dib.Header().biCompression, 0u);
        // 0x7FFF: red 0x0F of 5 bits, green 0x3F of 6 bits, blue 0x1F.
        EXPECT_EQ(dib.GetPixels(0, 0), RGB(0x0F * 8 * 255 / 248, 255, 255));
        EXPECT_TRUE(dib.Alpha().empty());

        // A palette picture: the colour table follows the header.
        Bmp p{.headerSize = size, .width = 2, .height = 1, .bitCount = 8, .clrUsed = 2,
              .colors = {0x0000FF, 0x00FF00}, .pixels = {1, 0, 0, 0}};
        LoadBmp(dib, p.Build());
        EXPECT_EQ(dib.Header().biClrUsed, 2u);
        EXPECT_EQ(dib.Colors()[1].rgbGreen, 255);
        EXPECT_EQ(dib.GetPixels(0, 0), 1u);
    }
}

TEST(DibReader, AlphaMaskGivesAnAlphaPlaneTopRowFirst) {
    struct Case { const char* name; uint32_t headerSize; uint32_t compression; bool topDown; };
    for (const Case& c : {Case{"v5 bit fields", 124, 3, false}, Case{"v3 bit fields top-down", 56, 3, true},
                          Case{"v4 alpha bit fields", 108, 6, false},
                          Case{"40-byte header, alpha bit fields", 40, 6, false}}) {
        SCOPED_TRACE(c.name);
        Bmp b{.headerSize = c.headerSize, .width = 3, .height = c.topDown ? -2 : 2, .bitCount = 32,
              .compression = c.compression,
              .pixels = PackRows(3, 2, 32, [](int x, int y) { return kArgb[y][x]; }, c.topDown)};
        const std::vector<uint32_t> masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
        (c.headerSize == 40 ? b.masks : b.headerMasks) = masks;
        TNkDIB dib;
        LoadBmp(dib, b.Build());
        ASSERT_EQ(dib.Alpha().size(), 6u);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                EXPECT_EQ(dib.Alpha()[static_cast<size_t>(y * 3 + x)], kArgb[y][x] >> 24) << x << "," << y;
                const uint32_t v = kArgb[y][x];
                EXPECT_EQ(dib.GetPixels(x, y), RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF));
            }
        }
    }
}

TEST(DibReader, NoAlphaWithoutAnAlphaMaskOrWhenEveryAlphaIsZero) {
    // Three masks after a 40-byte header: the top byte is not alpha.
    Bmp three{.width = 3, .height = 2, .bitCount = 32, .compression = 3, .masks = {0xFF0000, 0xFF00, 0xFF},
              .pixels = PackRows(3, 2, 32, [](int x, int y) { return kArgb[y][x]; })};
    TNkDIB dib;
    LoadBmp(dib, three.Build());
    EXPECT_TRUE(dib.Alpha().empty());
    // An alpha mask whose every value is 0 counts as opaque.
    Bmp zero{.headerSize = 124, .width = 3, .height = 2, .bitCount = 32, .compression = 3,
             .headerMasks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000u},
             .pixels = PackRows(3, 2, 32, [](int x, int y) { return kArgb[y][x] & 0xFFFFFF; })};
    LoadBmp(dib, zero.Build());
    EXPECT_TRUE(dib.Alpha().empty());
    EXPECT_EQ(dib.GetPixels(2, 1), RGB(0x01, 0x02, 0x03));
    // Uncompressed 32 bits in a later header: the fourth byte is not alpha either.
    zero.compression = 0;
    zero.pixels = PackRows(3, 2, 32, [](int x, int y) { return kArgb[y][x]; });
    LoadBmp(dib, zero.Build());
    EXPECT_TRUE(dib.Alpha().empty());
    // A 4-bit alpha in 16 bits (4-4-4-4) is scaled as the colours are.
    Bmp a16{.headerSize = 124, .width = 1, .height = 1, .bitCount = 16, .compression = 3,
            .headerMasks = {0x0F00, 0x00F0, 0x000F, 0xF000}, .pixels = {0x21, 0x83, 0, 0}};
    LoadBmp(dib, a16.Build());
    ASSERT_EQ(dib.Alpha().size(), 1u);
    EXPECT_EQ(dib.Alpha()[0], 8 * 16 * 255 / 240);
    EXPECT_EQ(dib.GetPixels(0, 0), RGB(3 * 16 * 255 / 240, 2 * 16 * 255 / 240, 1 * 16 * 255 / 240));
}

TEST(DibReader, CoreHeaderBecomesTheInfoForm) {
    // 24 bits: no colour table.
    Bmp b24{.headerSize = 12, .width = 2, .height = 2, .planes = 3, .bitCount = 24, .pixels = Rgb24().pixels};
    TNkDIB dib;
    Load(dib, b24);
    EXPECT_EQ(dib.Header().biClrUsed, 0u);
    EXPECT_EQ(dib.Header().biPlanes, 3);
    EXPECT_EQ(dib.GetPixels(1, 1), 0x102030u * 4);

    // 8 bits: 256 three-byte entries become four-byte entries with a zero fourth byte.
    std::vector<uint32_t> colors(256);
    for (uint32_t i = 0; i < 256; ++i) colors[i] = (i << 16) | ((255 - i) << 8) | (i ^ 0x5A);
    Bmp b8{.headerSize = 12, .width = 0xFFFF, .height = 1, .bitCount = 8, .colors = colors,
           .pixels = std::vector<uint8_t>(0x10000, 0)};
    Load(dib, b8);
    const TBitmapInfoHeader& h = dib.Header();
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 0xFFFF);  // taken as unsigned
    EXPECT_EQ(h.biHeight, 1);      // always bottom-up
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biSizeImage, 0u);
    EXPECT_EQ(h.biXPelsPerMeter, 3780);
    EXPECT_EQ(h.biYPelsPerMeter, 3780);
    EXPECT_EQ(h.biClrUsed, 256u);
    EXPECT_EQ(h.biClrImportant, 0u);
    for (uint32_t i = 0; i < 256; ++i) {
        const TRGBQuad& q = dib.Colors()[i];
        EXPECT_EQ(q.rgbRed, i ^ 0x5A);
        EXPECT_EQ(q.rgbGreen, 255 - i);
        EXPECT_EQ(q.rgbBlue, i);
        EXPECT_EQ(q.rgbReserved, 0);
    }
}

TEST(DibReader, ShortPixelBlockLoadsAndItsMissingRowsReadAsZero) {
    // 8 bits, 3 x 4, stride 4: the block holds the two bottom rows and half of the third.
    Bmp b{.width = 3, .height = 4, .bitCount = 8, .clrUsed = 3, .colors = {0x0000FF, 0x00FF00, 0xFF0000},
          .pixels = PackRows(3, 4, 8, [](int, int) { return 2u; })};
    b.pixels.resize(10);
    TNkDIB dib;
    Load(dib, b);
    ASSERT_EQ(dib.BitsSize(), 10);
    TBitmap bitmap;
    bitmap.Assign(dib);
    TBitmap drawn;
    drawn.SetSize(3, 4);
    dib.Draw(drawn.Canvas(), Rect(0, 0, 3, 4));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 3; ++x) {
            const bool covered = y >= 2;
            EXPECT_EQ(dib.GetPixels(x, y), covered ? 2u : 0u) << x << "," << y;
            EXPECT_EQ(bitmap.Canvas().GetPixel(x, y), covered ? 0xFF0000u : 0x0000FFu);
            EXPECT_EQ(drawn.Canvas().GetPixel(x, y), covered ? 0xFF0000u : 0x0000FFu);
        }
    }
    // 24 bits whose block ends inside the top row.
    Bmp c = Rgb24();
    c.pixels.resize(12);
    Load(dib, c);
    EXPECT_EQ(dib.GetPixels(0, 1), 0x102030u * 3);
    EXPECT_EQ(dib.GetPixels(0, 0), 0u);
    EXPECT_EQ(dib.GetPixels(1, 0), 0u);
}

TEST(DibReader, HugePictureFromASmallFileIsRefusedBeforeItsBlock) {
    // (2^31 - 1) x (2^31 - 1) pixels of 1 bit in an 8-byte block: over the pixels a picture used
    // as it is may have, refused from its header; the storage stays as it was.
    Bmp b{.width = INT32_MAX, .height = -INT32_MAX, .bitCount = 1, .colors = {0x0000FF, 0xFFFFFF},
          .pixels = std::vector<uint8_t>(8, 0xFF)};
    TNkDIB dib;
    try {
        Load(dib, b);
        ADD_FAILURE() << "loaded";
    } catch (const ENkDIBInvalidDIB& e) {
        EXPECT_EQ(e.Data(), PictureTooLargeFailure(INT32_MAX, INT32_MAX, budget::kMaxPartPixels));
    }
    EXPECT_EQ(dib.GetWidth(), 1);
    EXPECT_EQ(dib.GetHeight(), 1);
}

// ---- 16- and 32-bit conversion ----

struct ConvertCase {
    const char* name;
    uint16_t bits;
    uint32_t compression;
    std::vector<uint32_t> masks;
    uint32_t pixel;
    uint32_t color;  // 0x00BBGGRR
};

class Conversion : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(Conversion, ScalesEachChannelByItsMask) {
    const ConvertCase& c = GetParam();
    Bmp b{.width = 1, .height = 1, .bitCount = c.bits, .compression = c.compression, .masks = c.masks,
          .pixels = PackRows(1, 1, c.bits, [&](int, int) { return c.pixel; })};
    TNkDIB dib;
    Load(dib, b);
    EXPECT_EQ(dib.GetPixels(0, 0), c.color);
    EXPECT_EQ(dib.Header().biBitCount, 24);
    EXPECT_EQ(dib.Header().biCompression, 0u);
    EXPECT_EQ(dib.BitsSize(), 4);
}

constexpr uint32_t Red(uint32_t v) { return v; }
constexpr uint32_t Green(uint32_t v) { return v << 8; }
constexpr uint32_t Blue(uint32_t v) { return v << 16; }

INSTANTIATE_TEST_SUITE_P(
    Masks, Conversion,
    ::testing::Values(
        // 5-5-5 without bit fields: red 0x7C00 gives shift 7 and top 248.
        ConvertCase{"Red31", 16, 0, {}, 31u << 10, Red(255)},
        ConvertCase{"Red16", 16, 0, {}, 16u << 10, Red(131)},
        ConvertCase{"Red1", 16, 0, {}, 1u << 10, Red(8)},
        ConvertCase{"Green31", 16, 0, {}, 31u << 5, Green(255)},
        ConvertCase{"Blue17", 16, 0, {}, 17u, Blue(139)},
        ConvertCase{"White555", 16, 0, {}, 0x7FFF, 0xFFFFFF},
        ConvertCase{"UnusedBit", 16, 0, {}, 0x8000, 0},
        // 5-6-5 with bit fields: green 0x07E0 gives shift 3 and top 252.
        ConvertCase{"Green63", 16, 3, {0xF800, 0x07E0, 0x001F}, 63u << 5, Green(255)},
        ConvertCase{"Green32", 16, 3, {0xF800, 0x07E0, 0x001F}, 32u << 5, Green(129)},
        ConvertCase{"Red565", 16, 3, {0xF800, 0x07E0, 0x001F}, 0xF800, Red(255)},
        // Two, three and one bits: top 192, 224 and 128.
        ConvertCase{"Tiny", 16, 3, {0x0003, 0x001C, 0x0020}, 0x0001 | (3u << 2) | 0x20, Red(85) | Green(109) | Blue(255)},
        // 32 bits without bit fields: 8-8-8 in the low three bytes.
        ConvertCase{"Rgb32", 32, 0, {}, 0xFF123456, Red(0x12) | Green(0x34) | Blue(0x56)},
        ConvertCase{"Rgb32Swapped", 32, 3, {0xFF000000, 0x00FF0000, 0x0000FF00}, 0xAABBCC00, Red(0xAA) | Green(0xBB) | Blue(0xCC)},
        // Wide masks lose their low bits: 10 bits, 0x200 gives 0x80.
        ConvertCase{"TenBits", 32, 3, {0x3FF00000, 0x000FFC00, 0x000003FF}, (0x3FFu << 20) | (0x200u << 10) | 1u, Red(255) | Green(128)},
        ConvertCase{"AllBits", 32, 3, {0xFFFFFFFF, 0xFF, 0xFF}, 0x80000000, Red(128)},
        ConvertCase{"OneBitEach", 32, 3, {1, 2, 4}, 5, Red(255) | Blue(255)}),
    [](const ::testing::TestParamInfo<ConvertCase>& p) { return p.param.name; });

TEST(DibReader, SixteenAndThirtyTwoBitRowsKeepTheFilesOrder) {
    for (uint16_t bits : std::initializer_list<uint16_t>{16, 32}) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(std::to_string(bits) + (topDown ? " top-down" : " bottom-up"));
            // 5 x 3: the 16-bit rows carry padding (10 bytes of 12), the targets too (15 of 16).
            auto value = [bits](int x, int y) {
                const uint32_t r = static_cast<uint32_t>(x * 7), g = static_cast<uint32_t>(y * 10), b = 31;
                return bits == 16 ? (r << 10) | (g << 5) | b : (r << 16) | (g << 8) | b;
            };
            Bmp b{.width = 5, .height = topDown ? -3 : 3, .bitCount = bits,
                  .pixels = PackRows(5, 3, bits, value, topDown)};
            TNkDIB dib;
            Load(dib, b);
            EXPECT_EQ(dib.Header().biHeight, topDown ? -3 : 3);
            EXPECT_EQ(dib.Header().biSizeImage, 0u);
            EXPECT_EQ(dib.BitsSize(), 16 * 3);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < 5; ++x) {
                    const uint32_t v = value(x, y);
                    const uint32_t expected =
                        bits == 16 ? Red(((v >> 10 & 31) << 3) * 255 / 248) | Green(((v >> 5 & 31) << 3) * 255 / 248) |
                                         Blue(((v & 31) << 3) * 255 / 248)
                                   : Red(v >> 16 & 255) | Green(v >> 8 & 255) | Blue(v & 255);
                    EXPECT_EQ(dib.GetPixels(x, y), expected) << x << "," << y;
                }
                // The padding bytes of each target row are zero.
                const uint8_t* row = dib.Bits() + y * 16;
                EXPECT_EQ(row[15], 0);
            }
        }
    }
}

TEST(DibReader, BitFieldColourTableMovesDownOverTheMasks) {
    Bmp b = Rgb16(3, {0xF800, 0x07E0, 0x001F});
    b.clrUsed = 2;
    b.colors = {0x112233, 0x445566};
    TNkDIB dib;
    Load(dib, b);
    EXPECT_EQ(dib.Header().biClrUsed, 2u);
    EXPECT_EQ(dib.Colors()[0].rgbRed, 0x33);
    EXPECT_EQ(dib.Colors()[0].rgbBlue, 0x11);
    EXPECT_EQ(dib.Colors()[1].rgbGreen, 0x55);
    EXPECT_EQ(dib.Colors()[2].rgbGreen, 0);
    // The optional table gives the 24-bit picture a palette.
    ASSERT_TRUE(dib.GetPalette());
    EXPECT_EQ(dib.GetPalette()->entries.size(), 2u);
}

TEST(DibReader, OtherCompressionTakesItsMasksFromTheColourTable) {
    // Compression 1 with 16 bits: the first three colour entries serve as masks (5-5-5 here).
    Bmp b = Rgb16(1, {0x7C00, 0x03E0, 0x001F});
    b.clrUsed = 3;
    TNkDIB dib;
    Load(dib, b);
    EXPECT_EQ(dib.GetPixels(0, 0), 0xFFFFFFu);
    EXPECT_EQ(dib.GetPixels(2, 0), Red(((0x7FFFu >> 2 >> 10 & 31) << 3) * 255 / 248) |
                                       Green(((0x7FFFu >> 2 >> 5 & 31) << 3) * 255 / 248) |
                                       Blue(((0x7FFFu >> 2 & 31) << 3) * 255 / 248));
    EXPECT_EQ(dib.Header().biClrUsed, 3u);  // the count stays; the table is not moved
}

TEST(DibReader, LoadFromFileOfAMissingFileIsTheOpenError) {
    TNkDIB dib;
    const std::string name = std::string(QV_BINARY_DIR) + "/no-such-picture.bmp";
    EXPECT_THROW(dib.LoadFromFile(name), EFOpenError);
    EXPECT_EQ(dib.GetWidth(), 1);
}

}  // namespace
}  // namespace qv

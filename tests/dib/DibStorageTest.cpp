// The picture's storage: a new picture, CreateDIB, pixel blocks, sharing and registration.
#include <gtest/gtest.h>

#include <cstring>

#include "dib/NkDIB.h"
#include "dib/NkInternalDIB.h"
#include "platform/Exceptions.h"
#include "platform/Memory.h"
#include "tests/support/ExpectError.h"
#include "tests/support/TestBmp.h"

namespace qv {
namespace {

using test::Bmp;
using test::ExpectError;
using test::ExpectFailure;
using test::LoadBmp;
using test::PackRows;

// These tests check the pixel storage of a TNkDIB, both through the picture and directly on the
// TNkInternalDIB behind it. Several pictures can point to one storage, and its RefCount says how
// many: Assign shares it, UniqueDIB splits it off and loading puts a new one in place. Pixel
// blocks come from GetMemory, as a section or as heap memory depending on UseFMO, and go back
// through ReleaseMemory with the same choice. Tests that make a mapping fail arm a countdown
// outside the storage, so they set it back to 0 before they end.
bool AllZero(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) {
        if (b[i] != 0) return false;
    }
    return true;
}

TEST(DibStorage, NewPictureIsOneBlackPixelOfEightBits) {
    TNkDIB dib;
    EXPECT_EQ(dib.GetWidth(), 1);
    EXPECT_EQ(dib.GetHeight(), 1);
    EXPECT_FALSE(dib.GetEmpty());
    const TBitmapInfoHeader& h = dib.Header();
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 1);
    EXPECT_EQ(h.biHeight, 1);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biSizeImage, 0u);
    EXPECT_EQ(h.biXPelsPerMeter, 3780);
    EXPECT_EQ(h.biYPelsPerMeter, 3780);
    EXPECT_EQ(h.biClrUsed, 256u);
    EXPECT_EQ(h.biClrImportant, 0u);
    EXPECT_TRUE(AllZero(dib.Colors(), sizeof(TRGBQuad) * kColorsAreaEntries));
    // One 8-bit pixel takes one byte, and the row is padded to 4. This is an ASSERT because the
    // next line reads four bytes.
    ASSERT_EQ(dib.BitsSize(), 4);
    EXPECT_TRUE(AllZero(dib.Bits(), 4));
    EXPECT_EQ(dib.GetPixels(0, 0), 0u);
    EXPECT_EQ(dib.GetPixelFormat(), Dib8Bit);
    EXPECT_TRUE(dib.GetUseFMO());
    EXPECT_NE(dib.InternalDIB()->Dib.FileMapping(), 0);  // its own section
    EXPECT_EQ(dib.InternalDIB()->RefCount(), 1);
    EXPECT_TRUE(dib.PaletteModified());
    EXPECT_FALSE(dib.InternalDIB()->PaletteChanged);  // handed on to the graphic
    EXPECT_EQ(dib.ClassName(), "TNkDIB");
    EXPECT_EQ(dib.ClipboardFormat(), 8u);

    HPALETTE palette = dib.GetPalette();
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->palVersion, 0x300);
    ASSERT_EQ(palette->entries.size(), 256u);
    for (const TPaletteEntry& e : palette->entries) {
        // The OR of the four bytes is 0 only if each of them is 0.
        EXPECT_EQ(e.peRed | e.peGreen | e.peBlue | e.peFlags, 0);
    }
}

TEST(DibStorage, NewPictureDrawsOneBlackPixelAtItsPlace) {
    TNkDIB dib;
    TBitmap target;
    target.SetSize(3, 3);
    target.Canvas().BrushColor = clWhite;
    // White gives the eight surrounding pixels a known colour, so a pixel drawn too large or in
    // the wrong place shows up.
    target.Canvas().FillRect(Rect(0, 0, 3, 3));
    target.Canvas().Draw(1, 1, dib);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(target.Canvas().GetPixel(x, y), (x == 1 && y == 1) ? clBlack : clWhite) << x << "," << y;
        }
    }
}

struct CreateCase {
    int32_t width, height, bitCount, paletteSize;
    int32_t bitsSize;  // -1: refused
};

class CreateDIBTest : public ::testing::TestWithParam<CreateCase> {};

TEST_P(CreateDIBTest, AllocatesRowsRoundedToWordsOrRefuses) {
    const CreateCase c = GetParam();
    TNkInternalDIB storage(true);
    // The refusal branch compares this address, which shows that bad parameters are rejected
    // before the old block is given up.
    const uint8_t* before = storage.Dib.Bits();
    if (c.bitsSize < 0) {
        ExpectError<ENkDIBInvalidDIBPara>(
            [&] { storage.CreateDIB(c.width, c.height, c.bitCount, c.paletteSize); },
            "TNkInternalDIB.CreateDIB: Invalid Parameters");
        EXPECT_EQ(storage.Dib.Bits(), before);  // unchanged
        EXPECT_EQ(storage.Width, 1);
        return;
    }
    // The success path first gives up the one-pixel block that the storage starts with. The
    // refusal path above leaves it in place to show that it survives.
    storage.ReleaseDIB();
    storage.CreateDIB(c.width, c.height, c.bitCount, c.paletteSize);
    EXPECT_EQ(storage.Dib.BitsSize, c.bitsSize);
    EXPECT_TRUE(AllZero(storage.Dib.Bits(), static_cast<size_t>(c.bitsSize)));
    EXPECT_EQ(storage.Width, c.width);
    // Height holds the magnitude, while the header keeps the sign. INT32_MIN has no positive
    // counterpart in 32 bits, and the last case expects it to be refused.
    EXPECT_EQ(storage.Height, c.height < 0 ? -c.height : c.height);
    EXPECT_EQ(storage.Dib.Header.biHeight, c.height);  // sign kept: negative is top-down
    EXPECT_EQ(storage.Dib.Header.biBitCount, c.bitCount);
    EXPECT_EQ(storage.Dib.Header.biClrUsed, static_cast<uint32_t>(c.paletteSize));
    EXPECT_TRUE(storage.PaletteChanged);
}

// Rows are padded to 4 bytes: 33 pixels of 1 bit need 33 bits, so 8 bytes; 5 pixels of 4 bits need
// 20 bits, so 4 bytes a row and 12 for three rows; 2 pixels of 24 bits need 6 bytes, so 8 a row
// and 16 for two. The colour table does not count towards the size. The refused cases sit just
// outside the limits, such as 257 or -1 colours, or use other bit counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreateDIBTest,
    ::testing::Values(CreateCase{3, -2, 24, 0, 24},  // 9 pixel bytes a row, rounded up to 12
                      CreateCase{1, 1, 8, 256, 4}, CreateCase{33, 1, 1, 2, 8},
                      CreateCase{5, 3, 4, 16, 12}, CreateCase{2, 2, 24, 0, 16},
                      CreateCase{0, 1, 8, 0, -1}, CreateCase{-1, 1, 8, 0, -1},
                      CreateCase{1, 0, 8, 0, -1}, CreateCase{1, 1, 8, 257, -1},
                      CreateCase{1, 1, 8, -1, -1}, CreateCase{1, 1, 16, 0, -1},
                      CreateCase{1, 1, 32, 0, -1}, CreateCase{1, 1, 2, 0, -1},
                      CreateCase{1, INT32_MIN, 8, 0, -1}));

TEST(DibStorage, CreateDIBThatCannotGetMemoryLeavesTheStorage) {
    TNkInternalDIB storage(true);
    const uint8_t* before = storage.Dib.Bits();
    // A countdown of 1 makes the next mapping fail. It is armed after the constructor, whose own
    // block could otherwise take the failure.
    SetMapFailureCountdown(1);
    ExpectError<EOutOfResources>([&] { storage.CreateDIB(4, 4, 8, 0); },
                                 "GetMemory: Cannot Make View of File Map");
    SetMapFailureCountdown(0);
    // The address and the size must both be the old ones: a failed allocation may not leave the
    // storage half changed.
    EXPECT_EQ(storage.Dib.Bits(), before);
    EXPECT_EQ(storage.Dib.BitsSize, 4);
    // A block larger than a section can hold.
    ExpectError<EOutOfResources>([&] { storage.CreateDIB(INT32_MAX, INT32_MAX, 24, 0); },
                                 "GetMemory: Cannot Make File Mapping Object");
    EXPECT_EQ(storage.Dib.Bits(), before);
}

TEST(DibStorage, GetMemoryGivesZeroedBlocksOrRaisesItsTwoMessages) {
    for (bool useFMO : {true, false}) {
        SCOPED_TRACE(useFMO);
        // Zero, a negative size and one byte more than INT32_MAX are refused with the same message
        // for both kinds of memory. The sum is done in 64 bits because it would overflow an
        // int32_t.
        for (int64_t size : {int64_t{0}, int64_t{-1}, int64_t{INT32_MAX} + 1}) {
            ExpectError<EOutOfResources>([&] { GetMemory(size, useFMO); },
                                         "GetMemory: Cannot Make File Mapping Object");
        }
        PixelBlock block = GetMemory(4096, useFMO);
        ASSERT_NE(block.Bytes(), nullptr);
        EXPECT_EQ(block.IsMapping(), useFMO);  // heap memory has no section
        EXPECT_TRUE(AllZero(block.Bytes(), 4096));
        // Writing to the whole block shows that all 4096 bytes are writable, not just readable.
        std::memset(block.Writable(), 0xAB, 4096);
        ReleaseMemory(block, useFMO);
        EXPECT_TRUE(block.Empty());
    }
    SetMapFailureCountdown(1);
    ExpectError<EOutOfResources>([] { GetMemory(16, true); }, "GetMemory: Cannot Make View of File Map");
    SetMapFailureCountdown(0);
}

TEST(DibStorage, ReleaseOfABlockThatIsNoMappingFailsItsAssertion) {
    ExpectError<EAssertionFailed>([] {
        PixelBlock none;
        ReleaseMemory(none, true);
    },
                                  "ReleaseMemory: Failed To Unmap View of File map");
}

TEST(DibStorage, AssignSharesTheStorageAndFreeingOneKeepsItForTheOther) {
    auto source = std::make_unique<TNkDIB>();
    // The two pixels differ, so reading the second one after the source is gone proves that the
    // shared pixels are still intact.
    LoadBmp(*source, Bmp{.width = 2, .height = 1, .pixels = PackRows(2, 1, 24, [](int x, int) {
                                                     return x == 0 ? 0x112233u : 0x445566u;
                                                 })}.Build());
    TNkDIB target;
    target.Assign(*source);
    EXPECT_EQ(target.InternalDIB(), source->InternalDIB());
    EXPECT_EQ(target.InternalDIB()->RefCount(), 2);
    target.Assign(target);  // nothing
    EXPECT_EQ(target.InternalDIB()->RefCount(), 2);
    // A count that grew here would keep the storage alive after its last picture and make
    // UniqueDIB copy without need.
    target.Assign(*source);  // already shared: still two users
    EXPECT_EQ(target.InternalDIB()->RefCount(), 2);

    source.reset();
    EXPECT_EQ(target.InternalDIB()->RefCount(), 1);
    EXPECT_EQ(target.GetWidth(), 2);
    EXPECT_EQ(target.GetPixels(1, 0), 0x445566u);
}

TEST(DibStorage, AssignToAPictureSharesLikeAssign) {
    TNkDIB a;
    TNkDIB b;
    a.AssignTo(b);
    EXPECT_EQ(a.InternalDIB(), b.InternalDIB());
    EXPECT_EQ(a.InternalDIB()->RefCount(), 2);
}

TEST(DibStorage, UniqueDIBMakesAPrivateCopyOfASharedStorage) {
    TNkDIB a;
    // The indexes are 0 1 2 in the first row and 3 0 1 in the second, so all four colours are
    // used.
    LoadBmp(a, Bmp{.width = 3, .height = 2, .bitCount = 8, .clrUsed = 4, .colors = test::GreyTable(4),
                     .pixels = PackRows(3, 2, 8, [](int x, int y) { return uint32_t(x + 3 * y) % 4; })}
                     .Build());
    // The palette is requested before sharing, so that the later check for no palette in the copy
    // has something to tell apart.
    ASSERT_TRUE(a.GetPalette());
    TNkDIB b;
    b.Assign(a);
    b.UniqueDIB();
    ASSERT_NE(a.InternalDIB(), b.InternalDIB());
    EXPECT_EQ(a.InternalDIB()->RefCount(), 1);
    EXPECT_EQ(b.InternalDIB()->RefCount(), 1);
    const TNkInternalDIB& copy = *b.InternalDIB();
    EXPECT_FALSE(copy.Palette);  // no cached palette
    EXPECT_EQ(copy.UseFMO, a.GetUseFMO());
    EXPECT_EQ(copy.Width, 3);
    EXPECT_EQ(copy.Height, 2);
    EXPECT_EQ(std::memcmp(&copy.Dib.Header, &a.Header(), sizeof(TBitmapInfoHeader)), 0);
    EXPECT_EQ(std::memcmp(copy.Dib.Colors, a.Colors(), sizeof(copy.Dib.Colors)), 0);
    ASSERT_EQ(copy.Dib.BitsSize, a.BitsSize());
    // Different addresses with equal bytes show that the pixels were copied and not shared.
    EXPECT_NE(copy.Dib.Bits(), a.Bits());
    EXPECT_EQ(std::memcmp(copy.Dib.Bits(), a.Bits(), static_cast<size_t>(a.BitsSize())), 0);
    b.UniqueDIB();  // a count of 1: nothing
    EXPECT_EQ(b.InternalDIB(), &copy);
}

TEST(DibStorage, ChangesInPlaceOfASharedStorageFailTheirAssertion) {
    TNkDIB a;
    TNkDIB b;
    b.Assign(a);
    // The storage has two users here, and a change in place would reach both. A picture has to
    // call UniqueDIB before it changes its storage.
    ExpectError<EAssertionFailed>([&] { a.InternalDIB()->UpdatePalette(); },
                                  "TNkInternalDIB.UpdatePalette: RefCount Must be 1");
}

// A class unrelated to pictures, with just the name that the conversion error reports.
class Other : public TPersistent {
public:
    std::string ClassName() const override { return "TOther"; }
};

TEST(DibStorage, AssignmentWithOtherClassesIsThePlatformsConversionError) {
    TNkDIB dib;
    Other other;
    // Builds the expected failure with the source class first and the target second. The order
    // follows the direction of the copy, so dib is the source in AssignTo and the target in
    // Assign.
    const auto assign = [](const char* source, const char* target) {
        Failure f(FailureKind::CannotAssign);
        f.value = source;
        f.detail = target;
        return f;
    };
    ExpectFailure<EConvertError>([&] { dib.AssignTo(other); }, assign("TNkDIB", "TOther"));
    TBitmap bitmap;
    ExpectFailure<EConvertError>([&] { dib.Assign(bitmap); }, assign("TBitmap", "TNkDIB"));
}

TEST(DibStorage, LoadPutsInANewStorageAndKeepsUseFMO) {
    TNkDIB dib;
    const auto file = Bmp{.width = 2, .height = 2, .pixels = PackRows(2, 2, 24, [](int, int) { return 7u; })}.Build();
    // Cleared so that the flag found set below can only come from the load. The change count is
    // compared with its earlier value for the same reason.
    dib.SetPaletteModified(false);
    const int changes = dib.ChangeCount();
    LoadBmp(dib, file);
    EXPECT_EQ(dib.ChangeCount(), changes + 1);
    EXPECT_TRUE(dib.Modified());
    EXPECT_TRUE(dib.PaletteModified());
    EXPECT_EQ(dib.InternalDIB()->RefCount(), 1);
    EXPECT_NE(dib.InternalDIB()->Dib.FileMapping(), 0);

    // A storage on heap memory hands that choice on to the next one.
    dib.InternalDIB()->ReleaseDIB();
    // The flag changes only while no block is held, because a block must be released with the same
    // choice it was obtained with.
    dib.InternalDIB()->UseFMO = false;
    dib.InternalDIB()->CreateDIB(1, 1, 8, 0);
    LoadBmp(dib, file);
    EXPECT_FALSE(dib.GetUseFMO());
    // The load replaced the storage, so a mapping of 0 shows that the new one took over the heap
    // choice.
    EXPECT_EQ(dib.InternalDIB()->Dib.FileMapping(), 0);
    EXPECT_EQ(dib.GetPixels(1, 1), 7u);
}

TEST(DibStorage, SavingIsNotOffered) {
    TNkDIB dib;
    TMemoryStream out;
    ExpectError<ENkDIBError>([&] { dib.SaveToStream(out); }, "TNkDIB.SaveToStream: Not Supported");
}

}  // namespace
}  // namespace qv

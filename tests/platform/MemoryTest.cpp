/*
 * Checks size arithmetic that reports an unusable result as an empty optional, zero-filled memory
 * blocks, and the match between exceptions and the failure data they carry. The arithmetic tests
 * are tables run in a loop, with the operands added to the failure text. The block tests share a
 * failure countdown that stays set between calls, so a test that arms it must use it up or reset
 * it to 0 before it ends.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/Exceptions.h"
#include "platform/Memory.h"

namespace qv {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

struct MathCase {
    int64_t a, b;
    // An empty optional means refused, which keeps it apart from a true result of 0. Negative
    // operands are refused even when the result would fit, as in -1 + 5.
    std::optional<int64_t> mul, add;
};

TEST(CheckedMath, Table) {
    // kMax / 2 is 2^62 - 1, so doubling it gives kMax - 1, while doubling the next number gives
    // 2^63 and overflows by one.
    const MathCase cases[] = {
        {0, 0, 0, 0},
        {3, 4, 12, 7},
        {kMax, 1, kMax, std::nullopt},
        {kMax, 0, 0, kMax},
        {kMax / 2, 2, kMax - 1, kMax / 2 + 2},
        {kMax, kMax, std::nullopt, std::nullopt},
        {kMax / 2 + 1, 2, std::nullopt, kMax / 2 + 3},
        {int64_t{1} << 32, int64_t{1} << 31, std::nullopt, (int64_t{1} << 32) + (int64_t{1} << 31)},
        {int64_t{1} << 31, int64_t{1} << 31, int64_t{1} << 62, int64_t{1} << 32},
        {-1, 5, std::nullopt, std::nullopt},
        {5, -1, std::nullopt, std::nullopt},
    };
    for (const MathCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
        EXPECT_EQ(CheckedMul(c.a, c.b), c.mul);
        EXPECT_EQ(CheckedAdd(c.a, c.b), c.add);
    }
}

TEST(CheckedMath, DibStrideRoundsBitsUpToWholeWords) {
    struct Case {
        int64_t width, bits;
        std::optional<int64_t> stride;
    };
    // The stride is width times bits, rounded up to 32 bits and given in bytes: 33 one-bit pixels
    // need two words, so 8. In the kMax / 24 row the product 2^63 - 8 still fits, but rounding it
    // up reaches 2^63.
    const Case cases[] = {
        {1, 1, 4},   {32, 1, 4},  {33, 1, 8},  {1, 4, 4},  {9, 4, 8},   {1, 8, 4},
        {5, 8, 8},   {3, 24, 12}, {4, 24, 12}, {1, 24, 4}, {3, 32, 12}, {0, 24, 0},
        {int64_t{1} << 31, 24, (int64_t{1} << 31) * 3},
        {kMax, 24, std::nullopt}, {kMax / 24, 24, std::nullopt}, {-1, 8, std::nullopt},
        {8, -1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.bits);
        EXPECT_EQ(DibStride(c.width, c.bits), c.stride);
    }
}

TEST(ZeroedBlock, IsZeroWritableAndRefusesNonPositiveSizes) {
    EXPECT_EQ(MapZeroedBlock(0), nullptr);
    EXPECT_EQ(MapZeroedBlock(-5), nullptr);
    const int64_t size = 10000;
    auto* block = static_cast<uint8_t*>(MapZeroedBlock(size));
    ASSERT_NE(block, nullptr);
    for (int64_t i = 0; i < size; ++i) ASSERT_EQ(block[i], 0) << i;
    std::memset(block, 0xAB, static_cast<size_t>(size));
    EXPECT_TRUE(UnmapBlock(block, size));
}

TEST(ZeroedBlock, FailureCountdownFailsExactlyTheNthCall) {
    // A countdown of 2 lets one call through, fails the next and is then spent, so the third call
    // works again.
    SetMapFailureCountdown(2);
    void* first = MapZeroedBlock(16);
    void* second = MapZeroedBlock(16);
    void* third = MapZeroedBlock(16);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    EXPECT_TRUE(UnmapBlock(first, 16));
    EXPECT_TRUE(UnmapBlock(third, 16));

    SetMapFailureCountdown(1);
    SetMapFailureCountdown(0);  // disabled again
    void* block = MapZeroedBlock(16);
    EXPECT_NE(block, nullptr);
    EXPECT_TRUE(UnmapBlock(block, 16));
}

// A fixed text stays the exception's message; a failure reported as data carries its fields
// and a summary naming them, and nothing else.
TEST(ExceptionTexts, FixedTextsStayAndDataTravelsWhole) {
    const Exception text("TNkDIB.GetPixels: Pixel Position is Out of Range");
    EXPECT_EQ(text.Message(), "TNkDIB.GetPixels: Pixel Position is Out of Range");
    EXPECT_EQ(text.Data(), TextFailure("TNkDIB.GetPixels: Pixel Position is Out of Range"));

    const Failure cause = FileFailure(FailureKind::CannotOpen, "/srv/parts/a.bmp", ENOENT);
    const EFOpenError open(cause);
    // The system's text is fetched with strerror rather than written out, because it can differ by
    // platform and locale.
    EXPECT_STREQ(open.what(), ("CannotOpen file=/srv/parts/a.bmp error=2 (" + std::string(std::strerror(ENOENT)) + ")").c_str());
    const Failure nested = FileFailure(FailureKind::CannotReadFile, "/x/y.scl", cause);
    EXPECT_EQ(Exception(nested).Data(), nested);
    EXPECT_EQ(*Exception(nested).Data().cause, cause);
    // Failures differ by any field, the cause's included.
    EXPECT_NE(nested, FileFailure(FailureKind::CannotReadFile, "/x/y.scl", Failure(FailureKind::ReadError)));
    EXPECT_NE(cause, FileFailure(FailureKind::CannotOpen, "/srv/parts/a.bmp", EACCES));
    EXPECT_EQ(EReadError().Data(), Failure(FailureKind::ReadError));
    try {
        Assert(false, "TNkDIB.GetWidth: InternalDIB Should not be Nil");
        FAIL() << "no exception";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), "TNkDIB.GetWidth: InternalDIB Should not be Nil");
    }
    EXPECT_NO_THROW(Assert(true, "unused"));
}

}  // namespace
}  // namespace qv

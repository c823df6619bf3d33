#include <gtest/gtest.h>

#include <vector>

#include "clock/ClockDesign.h"
#include "tests/support/TestBmp.h"

namespace qv {
namespace {

struct NudgeCase {
    int32_t bgWidth, bgHeight;
    int32_t start;  // starting value of every offset
    uint32_t code;
    bool moved;
    int32_t timeX, timeY, dateX, dateY;
};

class NudgeTest : public ::testing::TestWithParam<NudgeCase> {};

TEST_P(NudgeTest, MovesOneOffsetWithinBounds) {
    const NudgeCase& c = GetParam();
    ClockDesign d;
    if (c.bgWidth != 1 || c.bgHeight != 1) test::LoadSolid(d.Part(Background), c.bgWidth, c.bgHeight, 0);
    d.TimeX = d.TimeY = d.DateX = d.DateY = c.start;
    EXPECT_EQ(d.NudgePosition(c.code), c.moved);
    EXPECT_EQ(d.TimeX, c.timeX);
    EXPECT_EQ(d.TimeY, c.timeY);
    EXPECT_EQ(d.DateX, c.dateX);
    EXPECT_EQ(d.DateY, c.dateY);
}

INSTANTIATE_TEST_SUITE_P(Codes, NudgeTest, ::testing::Values(
    NudgeCase{1, 1, 0, 0, false, 0, 0, 0, 0},
    NudgeCase{1, 1, 0, 1, false, 0, 0, 0, 0},       // time up at 0
    NudgeCase{1, 1, 0, 2, true, 0, 1, 0, 0},        // time down
    NudgeCase{1, 1, 1, 2, false, 1, 1, 1, 1},       // 1 x 1 background: y stops at 1
    NudgeCase{1, 1, 1, 4, false, 1, 1, 1, 1},       // x stops at the width itself
    NudgeCase{1, 1, 1, 3, true, 0, 1, 1, 1},        // time left
    NudgeCase{1, 1, 1, 5, true, 1, 1, 1, 0},        // date up
    NudgeCase{1, 1, 0, 6, true, 0, 0, 0, 1},        // date down
    NudgeCase{1, 1, 1, 7, true, 1, 1, 0, 1},        // date left
    NudgeCase{1, 1, 0, 8, true, 0, 0, 1, 0},        // date right
    NudgeCase{240, 320, 239, 4, true, 240, 239, 239, 239},
    NudgeCase{240, 320, 240, 4, false, 240, 240, 240, 240},
    NudgeCase{240, 320, 320, 6, false, 320, 320, 320, 320},
    NudgeCase{240, 320, 5, 9, false, 5, 5, 5, 5},
    NudgeCase{240, 320, 5, 0xFFFFFFFFu, false, 5, 5, 5, 5},
    NudgeCase{240, 320, 5, 0x80000001u, false, 5, 5, 5, 5}));

TEST(ClockDesign, OffsetsSurviveASmallerBackground) {
    ClockDesign d;
    test::LoadSolid(d.Part(Background), 300, 10, 0);
    d.TimeX = 200;
    test::LoadSolid(d.Part(Background), 100, 10, 0);
    EXPECT_EQ(d.TimeX, 200);
    EXPECT_FALSE(d.NudgePosition(4));
    EXPECT_EQ(d.TimeX, 200);
    EXPECT_TRUE(d.NudgePosition(3));
    EXPECT_EQ(d.TimeX, 199);
}

// A picture made in memory (a strip drawn from a font) goes in as a 24-bit BMP would.
TEST(ClockDesign, PictureLoadsAsIfFromAFile) {
    TBitmap strip;
    strip.SetSize(7, 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 7; ++x) strip.Canvas().SetPixel(x, y, RGB(static_cast<uint8_t>(30 * x), static_cast<uint8_t>(80 * y), 5));
    ClockDesign d;
    d.LoadPart(Weekday, strip);
    const TNkDIB& part = d.Part(Weekday);
    ASSERT_EQ(part.GetWidth(), 7);
    ASSERT_EQ(part.GetHeight(), 3);
    EXPECT_EQ(part.GetPixelFormat(), Dib24Bit);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 7; ++x) EXPECT_EQ(part.GetPixels(x, y), strip.Canvas().GetPixel(x, y)) << x << "," << y;
    EXPECT_EQ(d.Part(TimeDigits).GetWidth(), 1);
}

TEST(ClockDesign, FreshDefaults) {
    ClockDesign d;
    ASSERT_EQ(d.PartImages.size(), 6u);
    for (const auto& p : d.PartImages) {
        EXPECT_EQ(p->GetWidth(), 1);
        EXPECT_EQ(p->GetHeight(), 1);
    }
    EXPECT_EQ(d.TransparentColor, 0xFFFFFFu);
    EXPECT_EQ(d.TimeX, 0);
    EXPECT_EQ(d.TimeY, 0);
    EXPECT_EQ(d.DateX, 0);
    EXPECT_EQ(d.DateY, 0);
}

}  // namespace
}  // namespace qv

/*
 * Pins down how a clock design behaves as a value: its defaults, copies and equality, the bounds
 * its two text offsets keep, and what a bitmap becomes when loaded into a slot. Designs are built
 * in memory, by painting solid pictures into slots or putting whole parts back with SetPart, and
 * are read back through Part, Picture and Offset. Copies share pictures and masks by pointer, so
 * the copy test changes the original and then checks that the copy kept its values.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clock/ClockDesign.h"
#include "clock/ClockFile.h"
#include "clock/PartLoader.h"
#include "platform/BmpFile.h"
#include "tests/support/TestBmp.h"
#include "tests/support/TestDesign.h"

namespace qv {
namespace {

// The slot table as the clock file and the strips know the parts: each text slot's strip, and its
// group the line that strip is drawn on.
TEST(PartSlots, EachTextSlotHasItsStripOnItsLine) {
    const struct {
        PartSlot slot;
        std::optional<StripKind> strip;
        Group group;
    } expected[] = {
        {Background, std::nullopt, Group::Background},
        {TimeDigits, StripKind::TimeDigits, Group::Time},
        {TimeColon, StripKind::TimeColon, Group::Time},
        {DateDigits, StripKind::DateDigits, Group::Date},
        {DateSlash, StripKind::DateSlash, Group::Date},
        {Weekday, StripKind::Weekday, Group::Date},
    };
    for (const auto& e : expected) {
        const PartSlotInfo& info = kPartSlots[static_cast<size_t>(e.slot)];
        // The slot's value is the index into the table, so the table has to stand in the order of
        // the enum; a row out of place fails here.
        EXPECT_EQ(info.slot, e.slot);
        EXPECT_EQ(info.strip, e.strip) << info.name;
        EXPECT_EQ(info.group, e.group) << info.name;
    }
}

TEST(ClockDesign, FreshDefaults) {
    const ClockDesign d;
    for (const PartSlotInfo& info : kPartSlots) {
        const DesignPart& part = d.Part(info.slot);
        // A slot with nothing loaded still holds a 1 x 1 picture, not null. The next lines read
        // through the pointer, so a null has to stop the test here.
        ASSERT_NE(part.picture, nullptr);
        EXPECT_EQ(part.picture->GetWidth(), 1);
        EXPECT_EQ(part.picture->GetHeight(), 1);
        EXPECT_FALSE(part.loaded);
        EXPECT_TRUE(part.file.empty());
        EXPECT_EQ(part.keyMask, nullptr);
    }
    EXPECT_EQ(d.TransparentColor, 0xFFFFFFu);
    EXPECT_FALSE(d.TransparentChosen);
    EXPECT_EQ(d.Time, (Point{0, 0}));
    EXPECT_EQ(d.Date, (Point{0, 0}));
    EXPECT_EQ(d, ClockDesign());  // nothing to undo between two fresh starts
}

// A design with something in every field, for the copies below to differ from.
ClockDesign FilledDesign() {
    ClockDesign d;
    for (const PartSlotInfo& info : kPartSlots) {
        // Width and colour differ from slot to slot, so a mix-up shows: TimeColon, slot 2, is 12
        // wide and coloured 0x010203 * 3 = 0x030609.
        test::LoadSolid(test::Into(d, info.slot), 10 + info.slot, 4, 0x010203u * uint32_t(info.slot + 1));
        // Read after the picture is loaded, because SetPart below puts back the whole part,
        // picture included.
        DesignPart part = d.Part(info.slot);
        part.file = std::string("part") + std::to_string(info.slot) + ".png";
        part.loaded = true;
        // One entry per pixel: the pictures are 4 high, so a width of 12 gives 48. The mask must
        // not be empty, since the equality test changes its entry 0.
        part.keyMask = std::make_shared<const std::vector<uint8_t>>(static_cast<size_t>(part.picture->GetWidth()) * 4, 0);
        d.SetPart(info.slot, std::move(part));
    }
    d.TransparentColor = 0x123456;
    d.TransparentChosen = true;
    d.Time = {3, 4};
    d.Date = {5, 6};
    return d;
}

TEST(ClockDesign, CopyIsIndependentAndSharesThePictures) {
    ClockDesign d = FilledDesign();
    const ClockDesign copy = d;
    EXPECT_EQ(copy, d);
    for (const PartSlotInfo& info : kPartSlots) {
        EXPECT_EQ(copy.Part(info.slot).picture, d.Part(info.slot).picture) << info.name << ": copied, not shared";
        EXPECT_EQ(copy.Part(info.slot).keyMask, d.Part(info.slot).keyMask) << info.name << ": copied, not shared";
    }

    // Changes to the original through every way in leave the copy as it was.
    TBitmap small;
    small.SetSize(3, 3);
    d.LoadPart(TimeColon, small);
    ChooseTransparentColour(d, 0x00FF00);
    d.Move(Group::Time, 1, 1);
    d.Date = {7, 7};
    EXPECT_NE(d, copy);
    // The load gave the original a new 3 x 3 picture. Had it written into the shared one, the copy
    // would now be 3 wide instead of 10 + 2.
    EXPECT_EQ(copy.Picture(TimeColon).GetWidth(), 12);
    EXPECT_EQ(copy.TransparentColor, 0x123456u);
    EXPECT_EQ(copy.Time, (Point{3, 4}));
    EXPECT_EQ(copy.Date, (Point{5, 6}));
    EXPECT_EQ(copy.Picture(TimeColon).GetPixels(0, 0), 0x010203u * 3);
}

// Every field of the design takes part in ==: each change below, alone, makes a copy unequal.
TEST(ClockDesign, EqualitySeesEveryField) {
    const ClockDesign base = FilledDesign();
    struct Change {
        std::string name;
        std::function<void(ClockDesign&)> apply;
    };
    std::vector<Change> changes = {
        {"TransparentColor", [](ClockDesign& d) { d.TransparentColor ^= 1; }},
        {"TransparentChosen", [](ClockDesign& d) { d.TransparentChosen = !d.TransparentChosen; }},
        {"Time.x", [](ClockDesign& d) { ++d.Time.x; }},
        {"Time.y", [](ClockDesign& d) { ++d.Time.y; }},
        {"Date.x", [](ClockDesign& d) { ++d.Date.x; }},
        {"Date.y", [](ClockDesign& d) { ++d.Date.y; }},
    };
    for (const PartSlotInfo& info : kPartSlots) {
        const PartSlot slot = info.slot;
        const auto part = [slot](const std::function<void(DesignPart&)>& edit) {
            // Captured by value, because the change runs in a later loop, when the std::function
            // passed in as edit is gone and a reference to it would dangle.
            return [slot, edit](ClockDesign& d) {
                DesignPart p = d.Part(slot);
                edit(p);
                d.SetPart(slot, std::move(p));
            };
        };
        const std::string name = info.name;
        // A new picture with the same pixels is a change: pictures compare by identity.
        changes.push_back({name + ".picture", [slot](ClockDesign& d) {
                               d.SetPicture(slot, SharedPicture(d.Picture(slot)));
                           }});
        changes.push_back({name + ".file", part([](DesignPart& p) { p.file += "x"; })});
        changes.push_back({name + ".loaded", part([](DesignPart& p) { p.loaded = !p.loaded; })});
        changes.push_back({name + ".keyMask", part([](DesignPart& p) {
                               // The mask is const and shared with base, so it is copied, changed
                               // and wrapped anew. Pointer and contents then both differ, and the
                               // test passes whichever of the two == looks at.
                               std::vector<uint8_t> mask = *p.keyMask;
                               mask.at(0) = 1;
                               p.keyMask = std::make_shared<const std::vector<uint8_t>>(std::move(mask));
                           })});
    }
    for (const Change& c : changes) {
        ClockDesign changed = base;
        // The copy has to start out equal, or the inequality below would not prove that this one
        // change is seen.
        ASSERT_EQ(changed, base) << c.name;
        c.apply(changed);
        EXPECT_NE(changed, base) << c.name << " is not compared";
    }
}

// The one bound rule: offsets within 0 .. background width / height inclusive; a coordinate
// already beyond (a clock file made with a larger background) can come back but not go further.
struct MoveCase {
    const char* what;
    int32_t width, height;
    Point from;
    int32_t dx, dy;
    Point to;
};

class MoveRule : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveRule, KeepsOffsetsWithinTheBackground) {
    const MoveCase& c = GetParam();
    for (const Group group : {Group::Time, Group::Date}) {
        ClockDesign d;
        test::LoadSolid(test::Into(d, Background), c.width, c.height, 0);
        // Offset gives a reference, so the start is stored as it is, without the clamping of Move;
        // the rows that begin beyond the background need that.
        d.Offset(group) = c.from;
        const Point other = d.Offset(group == Group::Time ? Group::Date : Group::Time);
        EXPECT_EQ(d.MovedWithinBounds(c.from, c.dx, c.dy), c.to) << c.what;
        // Move returns whether the offset changed, not whether it went the full way: "a long drag
        // clamps" gives true, "and not passed" gives false.
        EXPECT_EQ(d.Move(group, c.dx, c.dy), !(c.to == c.from)) << c.what;
        EXPECT_EQ(d.Offset(group), c.to) << c.what;
        EXPECT_EQ(d.Offset(group == Group::Time ? Group::Date : Group::Time), other) << c.what << ": other group moved";
    }
}

// In these rows each coordinate ends at from + delta, held between 0 and the larger of the bound
// and from. With bound 100 and from 200, +1 stays at 200, -1 gives 199 and -150 gives 50. In the
// last row 5 + INT32_MAX does not fit in 32 bits, so the sum cannot be taken in int32_t and
// clamped afterwards.
INSTANTIATE_TEST_SUITE_P(Table, MoveRule, ::testing::Values(
    MoveCase{"inside", 240, 320, {10, 10}, 5, -3, {15, 7}},
    MoveCase{"up and left stop at 0", 240, 320, {0, 1}, -1, -5, {0, 0}},
    MoveCase{"right edge is reachable", 240, 320, {239, 319}, 1, 1, {240, 320}},
    MoveCase{"and not passed", 240, 320, {240, 320}, 1, 1, {240, 320}},
    MoveCase{"a long drag clamps", 240, 320, {100, 100}, 1000, -1000, {240, 0}},
    MoveCase{"1 x 1 background", 1, 1, {0, 0}, 2, 2, {1, 1}},
    MoveCase{"beyond: no further out", 100, 10, {200, 30}, 1, 1, {200, 30}},
    MoveCase{"beyond: back in", 100, 10, {200, 30}, -1, -1, {199, 29}},
    MoveCase{"beyond: back past the bound", 100, 10, {200, 30}, -150, -25, {50, 5}},
    MoveCase{"no move", 240, 320, {5, 5}, 0, 0, {5, 5}},
    MoveCase{"delta at the int limit", 240, 320, {5, 5}, INT32_MAX, INT32_MIN, {240, 0}}));

// An offset may equal the width or height, one past the last pixel: {100, 50} passes although the
// pixels end at 99 and 49. Each refused point breaks a single limit by 1, so the four limits are
// tested separately.
TEST(ClockDesign, WithinBoundsIsInclusive) {
    ClockDesign d;
    test::LoadSolid(test::Into(d, Background), 100, 50, 0);
    EXPECT_TRUE(d.WithinBounds({0, 0}));
    EXPECT_TRUE(d.WithinBounds({100, 50}));
    EXPECT_FALSE(d.WithinBounds({101, 50}));
    EXPECT_FALSE(d.WithinBounds({100, 51}));
    EXPECT_FALSE(d.WithinBounds({-1, 0}));
    EXPECT_FALSE(d.WithinBounds({0, -1}));
}

// A bitmap (a strip drawn from a font) goes in directly, as the same picture that loading a BMP
// file of it gives: same layout, colour table and pixel bytes, and the same PNG in the clock file.
TEST(ClockDesign, BitmapGoesInAsItsBmpFileWould) {
    for (const TPixelFormat format : {TPixelFormat::pf24bit, TPixelFormat::pf8bit, TPixelFormat::pf4bit,
                                      TPixelFormat::pf1bit, TPixelFormat::pf32bit}) {
        TBitmap strip;
        strip.SetPixelFormat(TPixelFormat::pf24bit);
        // A width of 13 leaves padding in the 4-byte aligned rows of all formats but 32 bits: 39
        // bytes become 40 at 24 bits, 13 become 16 at 8, 7 become 8 at 4, and 2 become 4 at 1.
        strip.SetSize(13, 3);
        // Red wraps at 256 (30 * 12 = 360 gives 104), yet the 13 columns keep distinct reds. With
        // white that makes 14 colours, which fit a table of 16 but not one of 2.
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 13; ++x)
                strip.Canvas().SetPixel(x, y, (x + y) % 2 ? RGB(255, 255, 255) : RGB(static_cast<uint8_t>(30 * x), 0, 0));
        strip.SetPixelFormat(format);

        ClockDesign direct;
        direct.LoadPart(Weekday, strip);
        ClockDesign viaFile;
        std::vector<uint8_t> file = BmpFileBytes(strip);
        // The direct load turns a 32-bit bitmap into 24 bits, so the file is written from a 24-bit
        // copy; with the bitmap's own format the bit counts compared below would differ.
        if (format == TPixelFormat::pf32bit) {  // taken as its 24 bits
            TBitmap as24;
            as24.Assign(strip);
            as24.SetPixelFormat(TPixelFormat::pf24bit);
            file = BmpFileBytes(as24);
        }
        // Takes a pointer into file, so it is made after the branch above, which may replace that
        // buffer.
        TReadOnlyMemoryStream stream(file.data(), static_cast<int64_t>(file.size()));
        LoadPartStream(viaFile, Weekday, stream, "", import::FitMode::None);

        const int bits = BitsPerPixel(format);
        const TNkDIB& a = direct.Picture(Weekday);
        const TNkDIB& b = viaFile.Picture(Weekday);
        ASSERT_EQ(a.GetWidth(), 13) << bits;
        ASSERT_EQ(a.GetHeight(), 3) << bits;
        EXPECT_EQ(a.Header().biBitCount, b.Header().biBitCount) << bits;
        EXPECT_EQ(a.Header().biClrUsed, b.Header().biClrUsed) << bits;
        ASSERT_EQ(a.BitsSize(), b.BitsSize()) << bits;
        EXPECT_EQ(std::vector<uint8_t>(a.Bits(), a.Bits() + a.BitsSize()),
                  std::vector<uint8_t>(b.Bits(), b.Bits() + b.BitsSize()))
            << bits;
        for (uint32_t i = 0; i < a.Header().biClrUsed; ++i) {
            EXPECT_EQ(a.Colors()[i].rgbRed, b.Colors()[i].rgbRed) << bits << " entry " << i;
            EXPECT_EQ(a.Colors()[i].rgbGreen, b.Colors()[i].rgbGreen) << bits << " entry " << i;
            EXPECT_EQ(a.Colors()[i].rgbBlue, b.Colors()[i].rgbBlue) << bits << " entry " << i;
        }
        EXPECT_EQ(EncodePartAsPng(direct, Weekday), EncodePartAsPng(viaFile, Weekday)) << bits;
        EXPECT_TRUE(direct.Part(Weekday).loaded);
        EXPECT_TRUE(direct.Part(Weekday).file.empty());
        // TimeDigits still has its default width of 1, so loading Weekday did not spill into it.
        EXPECT_EQ(direct.Picture(TimeDigits).GetWidth(), 1);
    }
}

}  // namespace
}  // namespace qv

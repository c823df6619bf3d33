// What CheckDesign finds before an export: parts never loaded (by any loading path), strips
// whose width drops columns, a background not of the screen's size, groups reaching beyond the
// background; each warning compared whole, in the order the check gives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock/DesignCheck.h"
#include "clock/FaceStyle.h"
#include "clock/Preview.h"
#include "tests/support/FontLookupRelease.h"
#include "tests/support/TestBmp.h"
#include "tests/support/TestDesign.h"
#include "tests/support/TestFiles.h"

namespace qv {
namespace {

// A warning as one line: the kind and the fields it defines.
std::string Text(const DesignWarning& w) {
    const std::string slot = kPartSlots[static_cast<size_t>(w.slot)].name;
    const std::string size = std::to_string(w.width) + "x" + std::to_string(w.height);
    switch (w.kind) {
        case DesignWarningKind::PictureReadInPart:
            return "damaged " + slot + " " + std::to_string(w.damage.number) + " of " + std::to_string(w.damage.second);
        case DesignWarningKind::PartNotLoaded: return "not loaded " + slot;
        case DesignWarningKind::ColumnsDropped:
            return "columns dropped " + slot + " " + size + " " + std::to_string(w.dropped);
        case DesignWarningKind::BackgroundNotScreenSize: return "background " + size;
        case DesignWarningKind::GroupOutside:
            return "outside group " + std::to_string(GroupNumber(w.group)) + " of " + size + ": " + std::to_string(w.area.Left) +
                   "," + std::to_string(w.area.Top) + "," + std::to_string(w.area.Right) + "," +
                   std::to_string(w.area.Bottom);
        case DesignWarningKind::LowContrast: return "low contrast group " + std::to_string(GroupNumber(w.group));
        case DesignWarningKind::LineHeightsDiffer: return "heights differ group " + std::to_string(GroupNumber(w.group));
    }
    return "?";
}

std::vector<std::string> Texts(const ClockDesign& d) {
    std::vector<std::string> out;
    for (const DesignWarning& w : CheckDesign(d)) out.push_back(Text(w));
    return out;
}

struct Size {
    int32_t width = 0, height = 0;
};
// A part as the editor makes one from a font: a picture put in through the loading path.
void Put(ClockDesign& d, PartSlot slot, Size size) {
    TBitmap picture;
    picture.SetPixelFormat(TPixelFormat::pf24bit);
    picture.SetSize(size.width, size.height);
    d.LoadPart(slot, picture);
}

// Sizes that look right: cells of 10 (time digits), 5 (date digits) and 10 (weekday).
constexpr Size kGood[kPartSlotCount] = {{240, 320}, {110, 20}, {10, 20}, {55, 10}, {5, 10}, {80, 10}};

TEST(CheckDesign, TableOfDesigns) {
    struct Case {
        const char* name;
        std::vector<PartSlot> loaded;             // the other slots keep their fresh picture
        std::vector<std::pair<PartSlot, Size>> sizes;  // instead of kGood
        int32_t timeX, timeY, dateX, dateY;
        std::vector<std::string> warnings;
    };
    const std::vector<PartSlot> all = {Background, TimeDigits, TimeColon, DateDigits, DateSlash, Weekday};
    const Case cases[] = {
        {"fresh design", {}, {}, 0, 0, 0, 0,
         {"not loaded Background", "not loaded TimeDigits", "not loaded TimeColon", "not loaded DateDigits",
          "not loaded DateSlash", "not loaded Weekday"}},
        {"everything right, groups touching the far edges", all, {}, 190, 0, 0, 310, {}},
        {"some parts missing; no complaint about their 1 x 1 pictures", {Background, TimeDigits, Weekday}, {},
         0, 0, 0, 0, {"not loaded TimeColon", "not loaded DateDigits", "not loaded DateSlash"}},
        {"columns dropped, narrower than one cell too", all,
         {{TimeDigits, {111, 20}}, {DateDigits, {5, 10}}, {Weekday, {87, 9}}}, 0, 0, 0, 100,
         {"columns dropped TimeDigits 111x20 1", "columns dropped DateDigits 5x10 5",
          "columns dropped Weekday 87x9 7", "heights differ group 3"}},
        {"one line's parts of two heights", all, {{TimeColon, {10, 21}}, {DateSlash, {5, 9}}}, 0, 0, 0, 100,
         {"heights differ group 2", "heights differ group 3"}},
        {"parts not loaded do not count for the heights", {Background, TimeDigits, DateDigits, Weekday},
         {{Weekday, {80, 11}}}, 0, 0, 0, 100,
         {"not loaded TimeColon", "not loaded DateSlash", "heights differ group 3"}},
        {"background not the screen's size", all, {{Background, {241, 320}}}, 0, 0, 0, 0,
         {"background 241x320"}},
        {"time one pixel beyond the right edge, date beyond the bottom", all, {}, 191, 0, 0, 311,
         {"outside group 2 of 240x320: 191,0,241,20", "outside group 3 of 240x320: 0,311,35,321"}},
        {"small background: size and both groups", all, {{Background, {30, 15}}}, 0, 0, 0, 0,
         {"background 30x15", "outside group 2 of 30x15: 0,0,50,20", "outside group 3 of 30x15: 0,0,35,10"}},
        // The time still reaches beyond the 1 x 1 picture, but the missing background says it.
        {"no background: neither its size nor the places", {TimeDigits, TimeColon, DateDigits, DateSlash, Weekday},
         {}, 1, 1, 1, 1, {"not loaded Background"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockDesign d;
        for (const PartSlot slot : c.loaded) {
            Size size = kGood[slot];
            for (const auto& [s, other] : c.sizes)
                if (s == slot) size = other;
            Put(d, slot, size);
        }
        d.Time.x = c.timeX; d.Time.y = c.timeY; d.Date.x = c.dateX; d.Date.y = c.dateY;
        EXPECT_EQ(Texts(d), c.warnings);
    }
}

// ---- Legibility ----

// Parts made from the face style in the fill with the outline and shadow asked for, on a
// background whose first topRows rows have the colour `top` and the rest `bottom`; the time at
// the top, the date at the bottom.
ClockDesign Styled(TColor fill, int32_t outlineWidth, bool shadow, TColor top, TColor bottom, int32_t topRows) {
    ClockDesign d;
    TBitmap picture;
    picture.SetPixelFormat(TPixelFormat::pf24bit);
    picture.SetSize(240, 320);
    for (int32_t y = 0; y < 320; ++y)
        for (int32_t x = 0; x < 240; ++x) picture.Canvas().SetPixel(x, y, y < topRows ? top : bottom);
    d.LoadPart(Background, picture);
    FaceStyle style = DefaultFaceStyle(WeekdayNames::EnglishUpper);
    style.fill = fill;
    style.outlineWidth = outlineWidth;
    if (shadow) style.shadow = TextShadow{2, 2, clBlack};
    ApplyFaceStyle(d, style);
    d.Time = {20, 10};
    d.Date = {20, 250};
    return d;
}

TEST(CheckDesign, LowContrastForTextWithoutOutlineOrShadow) {
    const TColor white = clWhite, light = RGB(0xF0, 0xF0, 0xF0), dark = RGB(0x20, 0x20, 0x20);
    struct Case {
        const char* name;
        TColor fill;
        int32_t outline;
        bool shadow;
        TColor top, bottom;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"white on a white photo", white, 0, false, light, light, {"low contrast group 2", "low contrast group 3"}},
        {"white on a dark photo", white, 0, false, dark, dark, {}},
        {"white with an outline on white", white, 2, false, light, light, {}},
        {"white with a shadow on white", white, 0, true, light, light, {}},
        {"white, the time on light, the date on dark", white, 0, false, light, dark, {"low contrast group 2"}},
        {"black on a dark photo", clBlack, 0, false, dark, dark, {"low contrast group 2", "low contrast group 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClockDesign d = Styled(c.fill, c.outline, c.shadow, c.top, c.bottom, 160);
        EXPECT_EQ(Texts(d), c.warnings);
        for (const DesignWarning& w : CheckDesign(d)) {
            EXPECT_EQ(w.fill, c.fill);
            EXPECT_EQ(w.share, 1.0);
            EXPECT_LT(w.contrast, 1.3);
        }
    }
}

// The figures against colours whose contrast with white WCAG tools agree on: 767676 gives
// 4.54:1, 959595 2.99:1; a background half of each puts half the cells under 3:1.
TEST(LegibilityOf, FiguresAgainstKnownContrasts) {
    const TColor passes = RGB(0x76, 0x76, 0x76), fails = RGB(0x95, 0x95, 0x95);
    const ClockDesign d = Styled(clWhite, 0, false, passes, fails, 160);
    const TextLegibility time = LegibilityOf(d, Group::Time);
    EXPECT_EQ(time.cells, 5);
    EXPECT_EQ(time.fill, clWhite);
    EXPECT_FALSE(time.outlined);
    EXPECT_FALSE(time.shadowed);
    EXPECT_NEAR(time.lowest, 4.54, 0.01);
    EXPECT_NEAR(time.median, 4.54, 0.01);
    EXPECT_EQ(time.shareUnder, 0.0);
    const TextLegibility date = LegibilityOf(d, Group::Date);
    EXPECT_EQ(date.cells, 6);
    EXPECT_NEAR(date.lowest, 2.99, 0.01);
    EXPECT_EQ(date.shareUnder, 1.0);

    // Straddling both: the time's cells across the border, the date's left cells on one side.
    ClockDesign across = d;
    across.Time.y = 160 - GroupAreaOnBackground(d, Group::Time).Bottom + GroupAreaOnBackground(d, Group::Time).Top + 1;
    const TextLegibility mixed = LegibilityOf(across, Group::Time);
    EXPECT_GT(mixed.lowest, 2.99);
    EXPECT_LT(mixed.lowest, 4.54);

    // Outlined text is noted; parts given as pictures have no known fill.
    EXPECT_TRUE(LegibilityOf(Styled(clWhite, 1, false, passes, fails, 160), Group::Date).outlined);
    ClockDesign fresh;
    EXPECT_EQ(LegibilityOf(fresh, Group::Time).cells, 0);
}

// A part loaded from a file counts as loaded as one made from a font does; a load that fails
// leaves the slot as it was.
TEST(CheckDesign, FileLoadsMarkTheSlot) {
    test::ScratchDir dir;
    test::WriteFile(dir / "weekday.bmp", test::MakeBmp(80, 10, 24, [](int32_t, int32_t) { return 0x102030u; }));
    test::WriteFile(dir / "broken.bmp", test::Bytes{'B', 'M', 0, 0});
    ClockDesign d;
    for (const PartSlot slot : {Background, TimeDigits, TimeColon, DateDigits, DateSlash}) Put(d, slot, kGood[slot]);
    EXPECT_THROW(d.LoadPart(Weekday, dir / "broken.bmp"), Exception);
    EXPECT_EQ(Texts(d), std::vector<std::string>{"not loaded Weekday"});
    d.LoadPart(Weekday, dir / "weekday.bmp");
    EXPECT_EQ(Texts(d), std::vector<std::string>{});
}

}  // namespace
}  // namespace qv

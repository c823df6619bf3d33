// What CheckDesign finds before an export: parts never loaded (by any loading path), strips
// whose width drops columns, a background not of the screen's size, groups reaching beyond the
// background; each warning compared whole, in the order the check gives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock/DesignCheck.h"
#include "clock/Preview.h"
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
          "columns dropped Weekday 87x9 7"}},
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

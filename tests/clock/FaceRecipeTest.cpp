// The rules that make a face: when styling places the time and the date, which pictures a load
// fits to the screen, the key a strip brings, and which designs need the style.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "clock/ClockDesign.h"
#include "clock/FaceRecipe.h"
#include "clock/FaceStyle.h"
#include "tests/support/FontLookupRelease.h"
#include "tests/support/PngEncode.h"
#include "tests/support/TestFiles.h"

namespace qv {
namespace {

// The alpha byte of a 0xAARRGGBB pixel, fully opaque.
constexpr uint32_t kOpaque = 0xFF000000u;

// A PNG file of one colour in the folder; returns its path.
std::string SolidPng(const test::ScratchDir& dir, const std::string& name, int32_t width, int32_t height) {
    // Red is 0, blue 0x40, and green runs with the position: at (10, 20) it is 70 + 60 = 130,
    // which gives 0xFF008240. Writing the same name again replaces the picture for the next load.
    const std::string file = dir / name;
    test::WriteFile(file, test::EncodePng(width, height, [](int32_t x, int32_t y) {
                        return kOpaque | static_cast<uint32_t>((x * 7 + y * 3) % 256) << 8 | 0x40;
                    }));
    return file;
}

// Where AutoPlace puts the lines of the styled design.
ClockDesign AutoPlaced(ClockDesign design) {
    // Works on its own copy, so the caller's design keeps its positions.
    AutoPlace(design);
    return design;
}

// A face counts as never placed while both points are at the origin. With a background, styling
// then places both lines whatever was asked; otherwise it places just the lines asked for.
TEST(StyledFace, PlacesTheLinesAskedForAndBothOnAFaceNeverPlaced) {
    const test::ScratchDir dir;
    ClockDesign photo;
    photo.LoadPart(Background, SolidPng(dir, "bg.png", 240, 320));
    const FaceStyle style = DefaultFaceStyle(WeekdayNames::EnglishUpper);
    const ClockDesign placed = AutoPlaced(StyledFace(photo, style, {}));
    // Placed lines must differ from the origin, or the cases below could not tell a placed line
    // from one left alone.
    ASSERT_NE(placed.Time, Point{});
    ASSERT_NE(placed.Date, Point{});

    struct Case {
        const char* name;
        bool background;
        Point time, date;
        LinesToPlace asked;
        bool timePlaced, datePlaced;
    };
    // The case with only the date moved shows that both points decide: the time is at the origin
    // there, yet it stays, since the date has been moved.
    const Case cases[] = {
        {"never placed: both lines placed", true, {}, {}, {}, true, true},
        {"never placed, asked for the time: both", true, {}, {}, {true, false}, true, true},
        {"no background: nothing to place on", false, {}, {}, {}, false, false},
        {"placed by hand: kept", true, {10, 20}, {10, 90}, {}, false, false},
        {"only the date moved: kept", true, {}, {5, 5}, {}, false, false},
        {"placed by hand, the date asked for", true, {10, 20}, {10, 90}, {false, true}, false, true},
        {"placed by hand, both asked for", true, {10, 20}, {10, 90}, {true, true}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new design has no background loaded, so both points stay at the origin.
        ClockDesign design = c.background ? photo : ClockDesign();
        design.Time = c.time;
        design.Date = c.date;
        const ClockDesign before = design;
        const ClockDesign styled = StyledFace(design, style, c.asked);
        EXPECT_TRUE(design == before) << "the design given stays as it was";
        ASSERT_TRUE(styled.Style.has_value());
        EXPECT_EQ(*styled.Style, style);
        // Placing both lines anew gives the reference, and each line is compared with it only if
        // the case says it was placed. With the date alone asked for, the time must still be {10,
        // 20} while the date equals the reference.
        const ClockDesign expected = AutoPlaced(styled);
        EXPECT_EQ(styled.Time, c.timePlaced ? expected.Time : c.time);
        EXPECT_EQ(styled.Date, c.datePlaced ? expected.Date : c.date);
    }
}

TEST(FaceFromPhoto, IsThePhotoCoveringTheScreenStyledAndPlaced) {
    const test::ScratchDir dir;
    const std::string file = SolidPng(dir, "photo.png", 600, 400);
    // Covering 240 x 320 from 600 x 400 takes the larger scale, 320 / 400 = 0.8. That gives 480 x
    // 320, of which 240 columns are kept.
    const ClockDesign photo = PhotoBackground(file);
    EXPECT_EQ(photo.Picture(Background).GetWidth(), 240);
    EXPECT_EQ(photo.Picture(Background).GetHeight(), 320);
    // The fit is recorded with the part's source, not just applied to the pixels.
    EXPECT_EQ(photo.Part(Background).source.fit, import::FitMode::Cover);
    const FaceStyle style = DefaultFaceStyle(WeekdayNames::Japanese);
    const ClockDesign face = FaceFromPhoto(photo, style);
    for (const PartSlotInfo& info : kPartSlots) {
        if (!info.strip) continue;
        EXPECT_EQ(face.Part(info.slot).source.kind, PartSource::Kind::Style) << info.name;
    }
    // The face is already placed, so placing it once more must change nothing.
    const ClockDesign expected = AutoPlaced(face);
    EXPECT_EQ(face.Time, expected.Time);
    EXPECT_EQ(face.Date, expected.Date);
    // y grows downwards: the date is below the time.
    EXPECT_GT(face.Date.y, face.Time.y);
}

// A load fits only a background larger than the screen, and only when a fit is asked for.
TEST(LoadPartFitted, FitsOnlyABackgroundLargerThanTheScreen) {
    const test::ScratchDir dir;
    struct Case {
        PartSlot slot;
        int32_t width, height;
        import::FitMode fit;
        int32_t shownWidth, shownHeight;
    };
    // One side beyond the screen is enough: 480 x 320 is too wide, 240 x 640 too high. Contain
    // still yields a full screen, though 240 x 640 at half size covers only 120 columns. A smaller
    // background is not enlarged, and a weekday strip keeps its size whatever the fit.
    const Case cases[] = {
        {Background, 480, 320, import::FitMode::Cover, 240, 320},
        {Background, 240, 640, import::FitMode::Contain, 240, 320},
        {Background, 480, 320, import::FitMode::None, 480, 320},
        {Background, 200, 100, import::FitMode::Cover, 200, 100},
        {Background, 240, 320, import::FitMode::Cover, 240, 320},
        {Weekday, 480, 320, import::FitMode::Cover, 480, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slot) + ": " + std::to_string(c.width) + "x" + std::to_string(c.height));
        ClockDesign design;
        LoadPartFitted(design, c.slot, SolidPng(dir, "part.png", c.width, c.height), c.fit);
        EXPECT_EQ(design.Picture(c.slot).GetWidth(), c.shownWidth);
        EXPECT_EQ(design.Picture(c.slot).GetHeight(), c.shownHeight);
    }
    ClockDesign design;
    const ClockDesign before = design;
    // A load that throws must leave the design equal to what it was, source and picture alike.
    EXPECT_ANY_THROW(LoadPartFitted(design, Background, dir / "missing.png", import::FitMode::Cover));
    EXPECT_TRUE(design == before);
}

TEST(PutStrip, TakesTheStripsKeyUnlessTheUserChoseOne) {
    TBitmap strip;
    strip.SetPixelFormat(TPixelFormat::pf24bit);
    // Eleven cells of 2 pixels, so no column is left over.
    strip.SetSize(22, 10);
    const auto recipe = std::make_shared<const TextRecipe>();
    ClockDesign design;
    PutStrip(design, TimeDigits, strip, recipe, RGB(0, 0xFF, 0xFF));
    // No colour was chosen by the user here, so the strip's key replaces the fresh design's
    // colour.
    EXPECT_EQ(design.TransparentColor, RGB(0, 0xFF, 0xFF));
    EXPECT_EQ(design.Part(TimeDigits).source.kind, PartSource::Kind::Text);
    // Compares pointers: the part shares the caller's recipe and holds no copy of it.
    EXPECT_EQ(design.Part(TimeDigits).source.text, recipe);

    ClockDesign chosen;
    // Marks the colour as the user's choice, which the strip's key may not replace.
    ChooseTransparentColour(chosen, RGB(0x10, 0x20, 0x30));
    PutStrip(chosen, TimeDigits, strip, recipe, RGB(0, 0xFF, 0xFF));
    EXPECT_EQ(chosen.TransparentColor, RGB(0x10, 0x20, 0x30));
}

TEST(StyleNeeded, WhenTextIsMissingOrARestyleHasPartsToMake) {
    const test::ScratchDir dir;
    ClockDesign pictures;
    // Every slot gets a picture, so the style has no part of its own to make in this design.
    for (const PartSlotInfo& info : kPartSlots) pictures.LoadPart(info.slot, SolidPng(dir, "p.png", 22, 10));
    ClockDesign styled = StyledFace(ClockDesign(), DefaultFaceStyle(WeekdayNames::EnglishUpper));
    ClockDesign oneMissing = pictures;
    // Puts back the part of a new design, which makes the slot count as never loaded.
    oneMissing.SetPart(Weekday, ClockDesign().Part(Weekday));
    // The second argument asks for a restyle. Without it, only a text part not yet loaded calls
    // for the style; with it, parts the style made before do so too.
    EXPECT_TRUE(StyleNeeded(ClockDesign(), false));
    EXPECT_TRUE(StyleNeeded(oneMissing, false));
    EXPECT_FALSE(StyleNeeded(pictures, false));
    EXPECT_FALSE(StyleNeeded(pictures, true)) << "pictures are kept as they are";
    EXPECT_FALSE(StyleNeeded(styled, false));
    EXPECT_TRUE(StyleNeeded(styled, true));
}

}  // namespace
}  // namespace qv

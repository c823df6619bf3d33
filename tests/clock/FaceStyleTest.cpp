// The face style applied to a design: which parts it makes, the transparent colour chosen
// around them, an error leaving the design as it was; and the automatic placement of the time
// and the date on made backgrounds (calm, busy at the top, small).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "clock/ClockDesign.h"
#include "clock/FaceStyle.h"
#include "clock/PartLoader.h"
#include "clock/Preview.h"
#include "platform/Streams.h"
#include "tests/support/FontLookupRelease.h"
#include "tests/support/PngEncode.h"

namespace qv {
namespace {

// The part's colours, one a pixel (top row first).
std::vector<TColor> Colours(const TNkDIB& dib) {
    const import::Picture p = PartPixels(dib);
    std::vector<TColor> out;
    for (size_t i = 0; i < static_cast<size_t>(p.width) * static_cast<size_t>(p.height); ++i) {
        const import::Rgb c = p.ColourAt(i);
        out.push_back(RGB(c.red, c.green, c.blue));
    }
    return out;
}

// Puts the PNG of the pixel function (0xAARRGGBB) into the slot as a picture file would go in.
void PutPng(ClockDesign& d, PartSlot slot, int32_t width, int32_t height,
            const std::function<uint32_t(int32_t, int32_t)>& pixel) {
    PartSource source;
    source.kind = PartSource::Kind::Picture;
    source.bytes = std::make_shared<const std::vector<uint8_t>>(test::EncodePng(width, height, pixel));
    source.name = "part.png";
    LoadPartSource(d, slot, *source.bytes, source, "part.png");
}

constexpr uint32_t kOpaque = 0xFF000000u;

TEST(ApplyFaceStyle, MakesEveryTextPartNotGivenAsAPicture) {
    ClockDesign d;
    PutPng(d, Background, 240, 320, [](int32_t, int32_t) { return kOpaque | 0x304050; });
    PutPng(d, TimeColon, 12, 40, [](int32_t, int32_t) { return kOpaque | 0x00FF00; });
    // A part made on its own from a font is made again with the others.
    TBitmap single;
    single.SetPixelFormat(TPixelFormat::pf24bit);
    single.SetSize(22, 30);
    d.LoadPart(DateDigits, single, std::make_shared<TextRecipe>());
    const ClockDesign before = d;

    const FaceStyle style = DefaultFaceStyle(WeekdayNames::EnglishUpper);
    ApplyFaceStyle(d, style);
    ASSERT_TRUE(d.Style.has_value());
    EXPECT_EQ(*d.Style, style);
    EXPECT_EQ(d.Part(Background), before.Part(Background));
    EXPECT_EQ(d.Part(TimeColon).picture, before.Part(TimeColon).picture);
    for (const PartSlot slot : {TimeDigits, DateDigits, DateSlash, Weekday}) {
        SCOPED_TRACE(kPartSlots[slot].name);
        EXPECT_EQ(d.Part(slot).source.kind, PartSource::Kind::Style);
        EXPECT_TRUE(d.Part(slot).loaded);
    }
    // One height a line, the time's larger than the date's.
    const int32_t dateHeight = d.Picture(DateDigits).GetHeight();
    EXPECT_EQ(d.Picture(DateSlash).GetHeight(), dateHeight);
    EXPECT_EQ(d.Picture(Weekday).GetHeight(), dateHeight);
    EXPECT_GT(d.Picture(TimeDigits).GetHeight(), dateHeight);
    // The strips stand on the design's transparent colour, and the text is drawn.
    for (const PartSlot slot : {TimeDigits, DateDigits, DateSlash, Weekday}) {
        const std::vector<TColor> colours = Colours(d.Picture(slot));
        const std::set<TColor> seen(colours.begin(), colours.end());
        EXPECT_TRUE(seen.count(d.TransparentColor)) << kPartSlots[slot].name;
        EXPECT_TRUE(seen.count(clWhite)) << kPartSlots[slot].name;
        EXPECT_TRUE(seen.count(clBlack)) << kPartSlots[slot].name;
    }
}

// The automatic colour: one no kept part shows (the background uses the first choices) and
// none of the style's colours; the kept alpha picture's transparent pixels follow it.
TEST(ApplyFaceStyle, ChoosesATransparentColourNothingUses) {
    ClockDesign d;
    PutPng(d, Background, 240, 320, [](int32_t x, int32_t) {
        return kOpaque | (x % 2 == 0 ? 0xFF00FFu : 0x00FF00u);
    });
    // A colon with alpha: its left column transparent.
    PutPng(d, TimeColon, 4, 8, [](int32_t x, int32_t) { return x == 0 ? 0u : kOpaque | 0x102030u; });
    FaceStyle style = DefaultFaceStyle(WeekdayNames::EnglishUpper);
    style.fill = RGB(0x00, 0xFF, 0xFF);  // the next automatic colours
    style.outline = RGB(0xFF, 0x00, 0x00);
    ApplyFaceStyle(d, style);
    const TColor key = d.TransparentColor;
    EXPECT_FALSE(d.TransparentChosen);
    for (const TColor used : {RGB(0xFF, 0x00, 0xFF), RGB(0x00, 0xFF, 0x00), style.fill, style.outline, clWhite})
        EXPECT_NE(key, used);
    const std::vector<TColor> background = Colours(d.Picture(Background));
    EXPECT_EQ(std::count(background.begin(), background.end(), key), 0);
    const std::vector<TColor> colon = Colours(d.Picture(TimeColon));
    for (size_t i = 0; i < colon.size(); ++i) EXPECT_EQ(colon[i] == key, i % 4 == 0) << i;
    // What the strips hold besides the colour is the text's own colours.
    const std::vector<TColor> digits = Colours(d.Picture(TimeDigits));
    for (const TColor c : std::set<TColor>(digits.begin(), digits.end()))
        EXPECT_TRUE(c == key || c == style.fill || c == style.outline) << std::hex << c;

    // A transparent colour chosen afterwards: the made parts follow it too.
    ChooseTransparentColour(d, RGB(0x12, 0x34, 0x56));
    const std::vector<TColor> rekeyed = Colours(d.Picture(TimeDigits));
    for (size_t i = 0; i < digits.size(); ++i)
        EXPECT_EQ(rekeyed[i], digits[i] == key ? RGB(0x12, 0x34, 0x56) : digits[i]) << i;
}

// Errors: the design stays as it was, to the picture.
TEST(ApplyFaceStyle, AnErrorLeavesTheDesignUnchanged) {
    ClockDesign d;
    PutPng(d, Background, 240, 320, [](int32_t, int32_t) { return kOpaque | 0x808080; });
    ChooseTransparentColour(d, clWhite);
    const ClockDesign before = d;
    struct Case {
        const char* name;
        FaceStyle style;
        FailureKind kind;
    };
    FaceStyle fillIsKey = DefaultFaceStyle(WeekdayNames::EnglishUpper);  // white on the chosen white
    FaceStyle outlineIsKey = DefaultFaceStyle(WeekdayNames::EnglishUpper);
    outlineIsKey.fill = clBlack;
    outlineIsKey.outline = clWhite;
    FaceStyle tooLarge = DefaultFaceStyle(WeekdayNames::EnglishUpper);
    tooLarge.fill = clBlack;
    tooLarge.dateSize = kMaxStripFontSize + 1;
    const Case cases[] = {
        {"fill is the chosen colour", fillIsKey, FailureKind::FillIsKey},
        {"outline is the chosen colour", outlineIsKey, FailureKind::OutlineIsKey},
        {"date size out of range", tooLarge, FailureKind::FontSizeOutOfRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ApplyFaceStyle(d, c.style);
            ADD_FAILURE() << "applied";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Data().kind, c.kind) << e.Message();
        }
        EXPECT_EQ(d, before);
    }
    FaceStyle missing = DefaultFaceStyle(WeekdayNames::EnglishUpper);
    missing.fill = clBlack;
    missing.font = "No Such Family Anywhere";
    EXPECT_THROW(ApplyFaceStyle(d, missing), EFOpenError);
    EXPECT_EQ(d, before);
}

// A made picture that looks like a photo: a sky from deep blue to haze, hills, a lake with
// ripples; 0xAARRGGBB.
uint32_t PhotoLike(int32_t x, int32_t y) {
    const auto channel = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 255.0)); };
    const double hill = 190 + 25 * std::sin(x / 23.0) + 12 * std::sin(x / 7.0 + 1);
    double r, g, b;
    if (y < hill) {
        const double t = y / hill;
        r = 40 + 170 * t;
        g = 90 + 130 * t;
        b = 170 + 70 * t;
    } else if (y < 250) {
        r = 40 + (x * 7 + y * 3) % 23;
        g = 80 + (x * 5 + y * 11) % 31;
        b = 45;
    } else {
        const double ripple = 20 * std::sin(x / 3.0 + y * 1.7);
        r = 60 + ripple;
        g = 110 + ripple;
        b = 150 + ripple;
    }
    return kOpaque | channel(r) << 16 | channel(g) << 8 | channel(b);
}

// Every built-in template draws on a fresh install's fonts, and keeps its text legible on a
// photo (an outline or a shadow, or contrast enough). With QV_WRITE_TEMPLATE_PREVIEWS set to a
// folder, each template's preview on the made photo is written there to be looked at.
TEST(FaceTemplates, EveryTemplateAppliesAndStaysLegible) {
    ASSERT_GE(FaceTemplates().size(), 6u);
    const char* folder = std::getenv("QV_WRITE_TEMPLATE_PREVIEWS");
    std::set<std::string> ids;
    for (const FaceTemplate& t : FaceTemplates()) {
        SCOPED_TRACE(t.id);
        EXPECT_TRUE(ids.insert(t.id).second) << "the id is taken";
        ClockDesign d;
        PutPng(d, Background, 240, 320, PhotoLike);
        ASSERT_NO_THROW(ApplyFaceStyle(d, t.style));
        for (const PartSlotInfo& info : kPartSlots) {
            if (info.strip) {
                EXPECT_EQ(d.Part(info.slot).source.kind, PartSource::Kind::Style) << info.name;
            }
        }
        AutoPlace(d);
        EXPECT_TRUE(t.style.outlineWidth > 0 || t.style.shadow) << "text on a photo needs an edge";
        if (folder != nullptr) {
            const std::vector<uint8_t> png = PreviewPng(d);
            TFileStream out(std::string(folder) + "/" + t.id + ".png", FileMode::Create);
            out.WriteBuffer(png.data(), static_cast<int64_t>(png.size()));
        }
    }
}

// ---- Automatic placement ----

// A design of plain parts: time cells 10 x 20 (50 wide), date cells 5 x 10 and a weekday of 10
// (35 wide), on the background of the pixel function.
ClockDesign Placed(int32_t width, int32_t height, const std::function<uint32_t(int32_t, int32_t)>& pixel) {
    ClockDesign d;
    PutPng(d, Background, width, height, pixel);
    const auto solid = [](int32_t, int32_t) { return kOpaque | 0x000000u; };
    PutPng(d, TimeDigits, 110, 20, solid);
    PutPng(d, TimeColon, 10, 20, solid);
    PutPng(d, DateDigits, 55, 10, solid);
    PutPng(d, DateSlash, 5, 10, solid);
    PutPng(d, Weekday, 80, 10, solid);
    AutoPlace(d);
    return d;
}

// Noise of full contrast, the same every run.
uint32_t Noise(int32_t x, int32_t y) {
    std::minstd_rand r(static_cast<uint32_t>(y * 1000 + x + 1));
    return kOpaque | (r() % 2 == 0 ? 0xFFFFFFu : 0x000000u);
}

TEST(AutoPlace, CalmPhotoKeepsTheUpperThird) {
    for (const auto& [name, pixel] : std::vector<std::pair<const char*, std::function<uint32_t(int32_t, int32_t)>>>{
             {"flat", [](int32_t, int32_t) { return kOpaque | 0x506070u; }},
             {"busy everywhere", Noise},
         }) {
        SCOPED_TRACE(name);
        const ClockDesign d = Placed(240, 320, pixel);
        const TRect time = GroupAreaOnBackground(d, Group::Time);
        const TRect date = GroupAreaOnBackground(d, Group::Date);
        EXPECT_EQ(time.Left, 240 - time.Right);  // centred: (240 - 50) / 2 each side
        EXPECT_EQ(date.Left, (240 - 35) / 2);
        EXPECT_LE(time.Bottom, 320 / 3);
        EXPECT_GT(time.Top, 0);
        EXPECT_GE(date.Top, time.Bottom);
        EXPECT_LE(date.Top - time.Bottom, 8);
    }
}

TEST(AutoPlace, MovesToTheCalmPartOfABusyPhoto) {
    // Busy in the upper half, calm below.
    const ClockDesign d = Placed(240, 320, [](int32_t x, int32_t y) { return y < 160 ? Noise(x, y) : kOpaque | 0x203040u; });
    const TRect time = GroupAreaOnBackground(d, Group::Time);
    const TRect date = GroupAreaOnBackground(d, Group::Date);
    EXPECT_GE(time.Top, 160);
    EXPECT_LE(date.Bottom, 320);
    EXPECT_GE(date.Top, time.Bottom);
    EXPECT_LE(date.Top - time.Bottom, 8);
    EXPECT_EQ(time.Left, (240 - 50) / 2);
}

TEST(AutoPlace, SmallBackgroundsStayWithinBounds) {
    for (const auto& [w, h] : std::vector<std::pair<int32_t, int32_t>>{{30, 15}, {1, 1}, {60, 40}, {240, 30}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const ClockDesign d = Placed(w, h, Noise);
        EXPECT_TRUE(d.WithinBounds(d.Time));
        EXPECT_TRUE(d.WithinBounds(d.Date));
        EXPECT_GE(d.Date.y, d.Time.y);
    }
    // Without a background of the user's (the fresh 1 x 1 picture).
    ClockDesign fresh;
    AutoPlace(fresh);
    EXPECT_TRUE(fresh.WithinBounds(fresh.Time));
    EXPECT_TRUE(fresh.WithinBounds(fresh.Date));
}

}  // namespace
}  // namespace qv

// Colours as text: the one parser and the one writer.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/Colour.h"

namespace qv {
namespace {

// Expected values are optionals, so one comparison catches a refused good text, an accepted bad
// one and a wrong colour alike.
TEST(Colour, ParsesRrggbbWithOrWithoutHashInEitherCase) {
    const struct {
        const char* text;
        std::optional<TColor> colour;
    } cases[] = {
        {"FF00FF", RGB(0xFF, 0x00, 0xFF)},
        {"#FF00FF", RGB(0xFF, 0x00, 0xFF)},
        {"#ff00ff", RGB(0xFF, 0x00, 0xFF)},
        {"aBc123", RGB(0xAB, 0xC1, 0x23)},
        {"000000", RGB(0, 0, 0)},
        {"#102030", RGB(0x10, 0x20, 0x30)},  // red first: 0x00BBGGRR is 0x302010
        // Refused: other lengths, other characters, blanks, a sign, other prefixes.
        {"", std::nullopt},
        {"#", std::nullopt},
        {"FF00F", std::nullopt},
        {"FF00FF0", std::nullopt},
        {"##FF00FF", std::nullopt},
        {"0xFF00FF", std::nullopt},
        {"FF00FG", std::nullopt},
        {" FF00FF", std::nullopt},
        {"FF00FF ", std::nullopt},
        {"+F00FF", std::nullopt},
        {"FF 0FF", std::nullopt},
        {"FF00FF#", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseColour(c.text), c.colour);
    }
    // The rows build their expected colours with RGB, so a swap of red and blue made in both RGB
    // and the parser would pass them; the literal pins the byte order: 0x10 + 0x20 * 0x100 + 0x30
    // * 0x10000.
    EXPECT_EQ(RGB(0x10, 0x20, 0x30), 0x302010u);
}

TEST(Colour, WritesUpperCaseRrggbbThatParsesBack) {
    EXPECT_EQ(ColourText(RGB(0xAB, 0x0C, 0xF0)), "AB0CF0");
    EXPECT_EQ(ColourText(0xAB, 0x0C, 0xF0), "AB0CF0");
    EXPECT_EQ(ColourText(clBlack), "000000");
    EXPECT_EQ(ColourText(clWhite), "FFFFFF");
    // The raw values have zero channels at either end: 0x000001 is red 1 and must be written
    // "010000", 0x010000 is blue 1, "000001". A writer that dropped leading zeros would give a
    // text the parser refuses.
    for (const TColor c : {TColor{0x000001}, TColor{0x010000}, TColor{0x7F80FE}})
        EXPECT_EQ(ParseColour(ColourText(c)), c);
}

TEST(Colour, ANumberWrittenRedFirstIsTheColourOfItsText) {
    for (const uint32_t rrggbb : {0x00FFFFu, 0xFF0000u, 0x123456u}) {
        // Six digits and the closing NUL fit. The padding in %06X matters: 0x00FFFF must become
        // "00FFFF", as "FFFF" is refused for its length.
        char text[8];
        std::snprintf(text, sizeof text, "%06X", rrggbb);
        EXPECT_EQ(FromRrggbb(rrggbb), ParseColour(text)) << text;
    }
    EXPECT_EQ(FromRrggbb(0x00FFFF), RGB(0x00, 0xFF, 0xFF));  // cyan: no red, full green and blue
}

}  // namespace
}  // namespace qv

// Colours written as text: "RRGGBB", six hexadecimal digits, red first. The one parser and the
// one writer for every place a person types or reads a colour (the command line, the window's
// colour field, the font dialog, the clock file report).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <string>

#include "platform/Graphics.h"

namespace qv {

// A colour written as the number 0xRRGGBB, red first as people write colours, in TColor's
// layout (0x00BBGGRR): FromRrggbb(0x00FFFF) is cyan.
constexpr TColor FromRrggbb(uint32_t rrggbb) {
    return RGB(static_cast<uint8_t>(rrggbb >> 16), static_cast<uint8_t>(rrggbb >> 8), static_cast<uint8_t>(rrggbb));
}

// "RRGGBB" or "#RRGGBB", digits in either case; nullopt for anything else (no spaces, no
// other length, no "0x").
std::optional<TColor> ParseColour(std::string_view text);

// "RRGGBB" in upper case.
std::string ColourText(TColor colour);
std::string ColourText(uint8_t red, uint8_t green, uint8_t blue);

}  // namespace qv

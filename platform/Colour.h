// Colours written as text: "RRGGBB", six hexadecimal digits, red first. The one parser and the
// one writer for every place a person types or reads a colour (the command line, the window's
// colour field, the font dialog, the clock file report).
#pragma once

#include <optional>
#include <string_view>
#include <string>

#include "platform/Graphics.h"

namespace qv {

// "RRGGBB" or "#RRGGBB", digits in either case; nullopt for anything else (no spaces, no
// other length, no "0x").
std::optional<TColor> ParseColour(std::string_view text);

// "RRGGBB" in upper case.
std::string ColourText(TColor colour);
std::string ColourText(uint8_t red, uint8_t green, uint8_t blue);

}  // namespace qv

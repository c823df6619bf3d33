/*
 * Turns six hexadecimal digits into a colour and a colour back into such digits, red first, so
 * that ParseColour can read what ColourText writes.
 */
#include "platform/Colour.h"

namespace qv {

namespace {

int HexValue(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<TColor> ParseColour(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    // Checked after one leading # is dropped, so the loop can index six characters.
    if (text.size() != 6) return std::nullopt;
    uint8_t bytes[3] = {};
    for (size_t i = 0; i < 6; ++i) {
        const int d = HexValue(text[i]);
        if (d < 0) return std::nullopt;
        // Two digits share a byte, the high one first: "80" gives 8, then 8 * 16 + 0 = 128.
        bytes[i / 2] = static_cast<uint8_t>(bytes[i / 2] * 16 + d);
    }
    return RGB(bytes[0], bytes[1], bytes[2]);
}

std::string ColourText(uint8_t red, uint8_t green, uint8_t blue) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s;
    for (const uint8_t v : {red, green, blue}) {
        s += kDigits[v >> 4];
        s += kDigits[v & 15];
    }
    return s;
}

std::string ColourText(TColor colour) { return ColourText(GetRValue(colour), GetGValue(colour), GetBValue(colour)); }

}  // namespace qv

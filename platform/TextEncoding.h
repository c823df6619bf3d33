// Conversion between the system's text (UTF-8 here) and the handset's code page 932
// (Shift-JIS, Windows variant), through one table of the code page (platform/Cp932Table.inc)
// on every system; and UTF-8 from code points and from UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv {

// UTF-8 to code page 932. A character that the code page cannot hold (or a malformed UTF-8
// sequence) becomes "?".
std::string Utf8ToCp932(const std::string& utf8);
// Code page 932 to UTF-8. A byte sequence that is not valid code page 932 becomes "?".
std::string Cp932ToUtf8(const std::string& cp932);
// True when the byte is the first byte of a double-byte character in code page 932.
bool IsCp932LeadByte(unsigned char byte);

// Appends one Unicode code point (below U+110000) as UTF-8.
void AppendUtf8(std::string& out, uint32_t codePoint);
// UTF-16 in big-endian byte order (as font name tables keep names) to UTF-8; an unpaired
// surrogate becomes "?", an odd last byte is left out.
std::string Utf16BeToUtf8(const uint8_t* bytes, size_t size);

}  // namespace qv

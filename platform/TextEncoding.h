// Conversion between the system's text (UTF-8 here) and the handset's code page 932
// (Shift-JIS, Windows variant), through one table of the code page (platform/Cp932Table.inc)
// on every system.
#pragma once

#include <string>

namespace qv {

// UTF-8 to code page 932. A character that the code page cannot hold (or a malformed UTF-8
// sequence) becomes "?".
std::string Utf8ToCp932(const std::string& utf8);
// Code page 932 to UTF-8. A byte sequence that is not valid code page 932 becomes "?".
std::string Cp932ToUtf8(const std::string& cp932);
// True when the byte is the first byte of a double-byte character in code page 932.
bool IsCp932LeadByte(unsigned char byte);

}  // namespace qv

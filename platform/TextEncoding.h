// Conversion between the system's text (UTF-8 here) and the handset's code page 932
// (Shift-JIS, Windows variant), through one table of the code page (platform/Cp932Table.inc)
// on every system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// UTF-8 to code page 932. A character that the code page cannot hold (or a malformed UTF-8
// sequence) becomes "?".
std::string Utf8ToCp932(const std::string& utf8);
// Code page 932 to UTF-8. A byte sequence that is not valid code page 932 becomes "?".
std::string Cp932ToUtf8(const std::string& cp932);
// True when the byte is the first byte of a double-byte character in code page 932.
bool IsCp932LeadByte(unsigned char byte);

// The length of the well-formed UTF-8 character at `at` (the shortest form, no surrogates, at
// most U+10FFFF); 0 when the bytes there are not one.
size_t Utf8CharLength(std::string_view text, size_t at);
// The code point of the well-formed UTF-8 character at `at` (Utf8CharLength is not 0 there).
uint32_t Utf8CodePoint(std::string_view text, size_t at);
// True for a character that a terminal takes as a command or that changes how the text around
// it shows: C0 and C1 controls, DEL, the bidirectional marks, embeddings, overrides and
// isolates, and the line and paragraph separators.
bool IsControlCharacter(uint32_t codePoint);

// Text from a file (a name, an entry's name, a font's name) made printable for a message or a
// listing: every control character (IsControlCharacter) is written as an escape, "\x1b" for
// one of 7 bits, "\u{202e}" for any other, and a byte that begins no well-formed UTF-8
// character as "\xff"; everything else stays as it is.
std::string PrintableText(std::string_view text);

}  // namespace qv

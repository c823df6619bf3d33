#include "platform/TextEncoding.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace qv {

namespace {

#include "platform/Cp932Table.inc"

constexpr uint16_t kFirstKatakana = 0xFF61;  // the character of the byte A1; DF is U+FF9F

bool IsCp932TrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Length of the UTF-8 sequence that starts at p: its lead byte's length as far as the following
// bytes are continuation bytes (at least 1). A malformed sequence is passed over by this much.
size_t Utf8SequenceLength(const unsigned char* p, size_t left) {
    size_t want = 1;
    if (p[0] >= 0xC2 && p[0] <= 0xDF) want = 2;
    else if (p[0] >= 0xE0 && p[0] <= 0xEF) want = 3;
    else if (p[0] >= 0xF0 && p[0] <= 0xF4) want = 4;
    size_t n = 1;
    while (n < want && n < left && (p[n] & 0xC0) == 0x80) ++n;
    return n;
}

// The character of the well-formed UTF-8 sequence of n bytes at p, or -1 when it is none
// (cut off, overlong, a surrogate or beyond U+10FFFF).
int32_t DecodeUtf8(const unsigned char* p, size_t n) {
    if (n == 1) return p[0] < 0x80 ? p[0] : -1;
    int32_t c = 0;
    int32_t least = 0;
    if (n == 2 && p[0] >= 0xC2 && p[0] <= 0xDF) c = p[0] & 0x1F, least = 0x80;
    else if (n == 3 && p[0] >= 0xE0 && p[0] <= 0xEF) c = p[0] & 0x0F, least = 0x800;
    else if (n == 4 && p[0] >= 0xF0 && p[0] <= 0xF4) c = p[0] & 0x07, least = 0x10000;
    else return -1;
    for (size_t i = 1; i < n; ++i) c = c << 6 | (p[i] & 0x3F);
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
    return c;
}

// The code page's code of the character: a byte, a lead byte and a trail byte, or -1.
int32_t EncodeCp932(int32_t c) {
    if (c < 0x80) return c;
    if (c >= kFirstKatakana && c <= kFirstKatakana + (0xDF - 0xA1)) return 0xA1 + (c - kFirstKatakana);
    if (c > 0xFFFF) return -1;
    const auto* end = std::end(kCp932Encode);
    const auto* at = std::lower_bound(std::begin(kCp932Encode), end, c,
                                      [](const uint16_t (&pair)[2], int32_t key) { return pair[0] < key; });
    return at != end && (*at)[0] == c ? (*at)[1] : -1;
}

// The row of the lead byte in kCp932Double.
size_t LeadRow(unsigned char lead) { return lead <= 0x9F ? lead - 0x81u : lead - 0xE0u + (0x9Fu - 0x81u + 1); }
size_t TrailColumn(unsigned char trail) { return trail <= 0x7E ? trail - 0x40u : trail - 0x41u; }

void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

std::string Utf8ToCp932(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    for (size_t at = 0; at < utf8.size();) {
        const size_t n = Utf8SequenceLength(p + at, utf8.size() - at);
        const int32_t c = DecodeUtf8(p + at, n);
        const int32_t code = c < 0 ? -1 : EncodeCp932(c);
        if (code < 0) out.push_back('?');
        else if (code < 0x100) out.push_back(static_cast<char>(code));
        else out.append({static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)});
        at += n;
    }
    return out;
}

std::string Cp932ToUtf8(const std::string& cp932) {
    std::string out;
    out.reserve(cp932.size() * 3 / 2);
    for (size_t at = 0; at < cp932.size();) {
        const auto b = static_cast<unsigned char>(cp932[at]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++at;
        } else if (b >= 0xA1 && b <= 0xDF) {
            AppendUtf8(out, kFirstKatakana + (b - 0xA1u));
            ++at;
        } else if (IsCp932LeadByte(b) && at + 1 < cp932.size() &&
                   IsCp932TrailByte(static_cast<unsigned char>(cp932[at + 1]))) {
            // A lead byte with a proper trail byte is one character, "?" when unassigned.
            const uint16_t c = kCp932Double[LeadRow(b)][TrailColumn(static_cast<unsigned char>(cp932[at + 1]))];
            if (c == 0) out.push_back('?');
            else AppendUtf8(out, c);
            at += 2;
        } else {
            // A byte that is no character, or a lead byte without its trail: only that byte is
            // dropped, so that an ASCII byte after it survives.
            out.push_back('?');
            ++at;
        }
    }
    return out;
}

bool IsCp932LeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

size_t Utf8CharLength(std::string_view text, size_t at) {
    const auto b0 = static_cast<unsigned char>(text[at]);
    size_t length;
    uint32_t cp;
    if (b0 < 0x80) return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF) { length = 2; cp = b0 & 0x1Fu; }
    else if (b0 >= 0xE0 && b0 <= 0xEF) { length = 3; cp = b0 & 0x0Fu; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { length = 4; cp = b0 & 0x07u; }
    else return 0;
    if (text.size() - at < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[at + i]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    if ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return length;
}

uint32_t Utf8CodePoint(std::string_view text, size_t at) {
    const auto b0 = static_cast<unsigned char>(text[at]);
    if (b0 < 0x80) return b0;
    const size_t length = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
    uint32_t cp = b0 & (length == 2 ? 0x1Fu : length == 3 ? 0x0Fu : 0x07u);
    for (size_t i = 1; i < length && at + i < text.size(); ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3Fu);
    return cp;
}

bool IsControlCharacter(uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
           (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

std::string PrintableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char escape[16];
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8CharLength(text, at);
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(text[at])));
            out += escape;
            ++at;
            continue;
        }
        const uint32_t cp = Utf8CodePoint(text, at);
        if (IsControlCharacter(cp)) {
            if (cp < 0x80) std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(cp));
            else std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(cp));
            out += escape;
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    return out;
}

}  // namespace qv

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#if __has_include(<iconv.h>)
#include <iconv.h>
#define QV_HAVE_ICONV 1
#endif

#include "platform/TextEncoding.h"

namespace qv {
namespace {

struct Case {
    const char* utf8;
    std::string cp932;
};

TEST(TextEncoding, Utf8ToCp932) {
    const Case cases[] = {
        {"", ""},
        {"abc.bmp", "abc.bmp"},
        {"表示", "\x95\x5C\x8E\xA6"},
        {"ﾃｽﾄ", "\xC3\xBD\xC4"},            // half-width katakana: one byte each
        {"①", "\x87\x40"},                  // NEC special character of the Windows code page
        {"夜景.scl", "\x96\xE9\x8C\x69.scl"},
        {"～〜", "\x81\x60\x81\x60"},       // the Windows form and the JIS form share one code
        {"¥‾", "\x5C\x7E"},                 // JIS forms written as the ASCII bytes
        {"ⅰ∵", "\xFA\x40\x81\xE6"},       // several codes: outside ED/EE, the lowest
        {"\xEE\x80\x80", "\xF0\x40"},       // U+E000, the first user-defined character
        {"\xC2\x80\xEF\xA3\xB0", "??"},      // U+0080, U+F8F0: no character of the code page
        {"\xED\xA0\x80|\xE0\x80\xAF", "?|?"},  // a surrogate and an overlong "/": one "?" each
        {"a😀b", "a?b"},                    // not in the code page
        {"x\xFFy", "x?y"},                  // malformed UTF-8
        {"\xE8\xA1", "?"},                  // cut-off sequence at the end
        {"Ω\xC3(", "\x83\xB6?("},           // lead byte without its continuation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932);
    }
}

TEST(TextEncoding, Cp932ToUtf8) {
    const Case cases[] = {
        {"表示.bmp", "\x95\x5C\x8E\xA6.bmp"},
        {"ﾃ", "\xC3"},
        {"?", "\x85\x40"},   // unassigned double-byte code: one "?"
        {"?!", "\x95!"},     // lead byte before a byte that cannot trail: that byte stays
        {"a?", "a\x95"},     // lead byte cut off at the end
        {"夜景～ⅰ", "\x96\xE9\x8C\x69\x81\x60\xFA\x40"},
        {"ⅰ", "\xEE\xEF"},  // the NEC-selected code of a character reads as it too
        {"?a?", "\x80" "a\xFD"},  // single bytes that are no character
        {"\xEE\x80\x80", "\xF0\x40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8);
    }
}

TEST(TextEncoding, LeadBytes) {
    for (int b = 0; b < 256; ++b) {
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        EXPECT_EQ(IsCp932LeadByte(static_cast<unsigned char>(b)), lead) << b;
    }
    // The second byte of 表 is "\", which must not be taken for a path separator.
    EXPECT_TRUE(IsCp932LeadByte(static_cast<unsigned char>(Utf8ToCp932("表")[0])));
}

#ifdef QV_HAVE_ICONV
// What the C library's converter makes of the bytes: the whole output, or "?" when it refuses.
std::string Iconv(const char* to, const char* from, const std::string& input) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return "no converter";
    std::string in = input;
    char buffer[16];
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1) || inLeft != 0) return "?";
    return std::string(buffer, static_cast<size_t>(outPtr - buffer));
}

std::string Utf8Of(uint32_t c) {
    if (c < 0x80) return std::string(1, static_cast<char>(c));
    if (c < 0x800) return {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
    return {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))};
}
#endif

// The table writes every character of the Basic Multilingual Plane as the C library's CP932
// converter did, and reads every one- and two-byte code as it did, so that clock files keep
// their bytes on every system.
TEST(TextEncoding, AgreesWithIconvOverTheWholePlane) {
#ifndef QV_HAVE_ICONV
    GTEST_SKIP() << "no iconv on this system to compare with";
#else
    int differences = 0;
    for (uint32_t c = 1; c < 0x10000 && differences < 10; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::string utf8 = Utf8Of(c);
        const std::string expected = Iconv("CP932", "UTF-8", utf8);
        if (Utf8ToCp932(utf8) != expected) {
            ++differences;
            ADD_FAILURE() << "U+" << std::hex << c;
        }
    }
    for (uint32_t code = 0x80; code < 0x10000 && differences < 10; ++code) {
        std::string bytes;
        if (code < 0x100) {
            if (IsCp932LeadByte(static_cast<unsigned char>(code))) continue;
            bytes = std::string(1, static_cast<char>(code));
        } else if (IsCp932LeadByte(static_cast<unsigned char>(code >> 8)) && (code & 0xFF) >= 0x40 &&
                   (code & 0xFF) != 0x7F && (code & 0xFF) <= 0xFC) {
            bytes = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        } else {
            continue;
        }
        if (Cp932ToUtf8(bytes) != Iconv("UTF-8", "CP932", bytes)) {
            ++differences;
            ADD_FAILURE() << "code " << std::hex << code;
        }
    }
#endif
}

// Font names as name tables keep them: UTF-16 big-endian, pairs of surrogates for characters
// beyond the first plane; what is not UTF-16 becomes "?" or is left out.
TEST(TextEncoding, Utf16BigEndianToUtf8) {
    const struct {
        std::vector<uint8_t> bytes;
        const char* utf8;
    } cases[] = {
        {{0x00, 'I', 0x00, 'P', 0x00, 'A'}, "IPA"},
        {{0x30, 0xB4, 0x30, 0xB7, 0x30, 0xC3, 0x30, 0xAF}, "ゴシック"},
        {{0x00, 0xE9}, "\xC3\xA9"},
        {{0xD8, 0x3D, 0xDE, 0x00}, "\xF0\x9F\x98\x80"},  // U+1F600
        {{0xD8, 0x3D, 0x00, 'x'}, "?x"},                 // a high surrogate alone
        {{0xDE, 0x00}, "?"},                             // a low surrogate alone
        {{0x00, 'a', 0x00}, "a"},                        // an odd last byte
    };
    for (const auto& c : cases) EXPECT_EQ(Utf16BeToUtf8(c.bytes.data(), c.bytes.size()), c.utf8);
}

}  // namespace
}  // namespace qv

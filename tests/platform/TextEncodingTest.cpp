#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace qv

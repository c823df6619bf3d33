// JSON: the writer's exact text (key order kept, escapes), the strict parser's refusals with
// the offset of the fault, and values read back as they were written.
#include <gtest/gtest.h>

#include <string>

#include "platform/Json.h"

namespace qv::json {
namespace {

TEST(Json, WriterKeepsKeyOrderAndEscapes) {
    Value v = Value::MakeObject();
    v.Set("z", 1);
    v.Set("a", Value());
    Value list = Value::MakeArray();
    list.Append(true);
    // This is -(2^53 + 1), which a double cannot hold; a writer or parser that went through double
    // would turn it into -9007199254740992.
    list.Append(int64_t{-9007199254740993});
    list.Append(0.5);
    // DEL may stand raw in JSON, yet the writer is expected to escape it like a control character,
    // while 時 stays as plain UTF-8.
    list.Append("q\"\\\n\r\t\x01\x7F時");
    v.Set("list", std::move(list));
    v.Set("empty", Value::MakeObject());
    v.Set("z", 2);  // set again: keeps its place
    EXPECT_EQ(Write(v), "{\"z\":2,\"a\":null,\"list\":[true,-9007199254740993,0.5,\"q\\\"\\\\\\n\\r\\t\\u0001\\u007F時\"],\"empty\":{}}");
    // Indented output uses two spaces per level and ends in a newline, but an empty object stays
    // on one line as {}.
    EXPECT_EQ(Write(v, true),
              "{\n  \"z\": 2,\n  \"a\": null,\n  \"list\": [\n    true,\n    -9007199254740993,\n    0.5,\n"
              "    \"q\\\"\\\\\\n\\r\\t\\u0001\\u007F時\"\n  ],\n  \"empty\": {}\n}\n");
    EXPECT_EQ(Parse(Write(v, true)), v);
    EXPECT_EQ(Parse(Write(v)), v);
}

TEST(Json, ParsesWhatTheGrammarAllows) {
    const Value v = Parse(" {\"a\" : [1, -0, 2.5e1, \"\\u00e9\\ud83d\\ude00\\/\", false, {}], \"b\":\"\"}\n");
    const auto& a = v.Find("a")->Items();
    ASSERT_EQ(a.size(), 6u);
    EXPECT_EQ(a[0].AsInteger(), 1);
    EXPECT_EQ(a[1].AsInteger(), 0);
    EXPECT_EQ(a[2].GetType(), Value::Type::Real);
    EXPECT_EQ(a[2].AsReal(), 25.0);
    EXPECT_EQ(a[3].AsString(), "é😀/");
    EXPECT_FALSE(a[4].AsBool());
    EXPECT_EQ(v.Find("b")->AsString(), "");
    EXPECT_EQ(v.Find("c"), nullptr);
    EXPECT_EQ(Parse("9223372036854775807").AsInteger(), INT64_MAX);
    EXPECT_EQ(Parse("9223372036854775808").GetType(), Value::Type::Real) << "beyond 64 bits: a double";
}

TEST(Json, RefusesAnythingElseAtTheFault) {
    struct Case {
        std::string text;
        // Zero-based byte position of the fault. A wrong character is reported at its own place,
        // so the last brace of {"a":1,} gives 7, while a number out of range or a misspelt word is
        // reported at its start: 1e999 gives 0.
        int64_t offset;
    } cases[] = {
        {"", 0},
        {"{", 1},
        {"{\"a\":1,}", 7},
        {"[1,]", 3},
        {"{\"a\" 1}", 5},
        {"{\"a\":1 \"b\":2}", 7},
        {"{\"a\":1,\"a\":2}", 7},
        {"[01]", 1},
        {"[1.]", 3},
        {"[1e]", 3},
        {"[-]", 1},
        {"[+1]", 1},
        {"[.5]", 1},
        {"tru", 0},
        {"nul", 0},
        {"[NaN]", 1},
        {"1e999", 0},
        {"\"a\nb\"", 2},
        {"\"\\x\"", 1},
        {"\"\\u12\"", 3},
        {"\"\\ud800\"", 1},
        {"\"\\udc00\"", 1},
        {"\"\xff\"", 1},
        {"\"\xc0\xaf\"", 1},
        {"\"\xed\xa0\x80\"", 1},
        {"\"abc", 4},
        {"1 2", 2},
        {"// comment\n1", 0},
        {"{'a':1}", 1},
        {std::string(65, '[') + std::string(65, ']'), 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            Parse(c.text);
            ADD_FAILURE() << "parsed";
        } catch (const EJsonError& e) {
            EXPECT_EQ(e.Offset(), c.offset) << e.Message();
            EXPECT_EQ(e.Data().kind, FailureKind::BadJson);
        }
    }
    // Nesting 64 deep is the limit: the last row above fails at offset 64, which is the 65th
    // bracket.
    EXPECT_NO_THROW(Parse(std::string(64, '[') + std::string(64, ']')));
    Limits small;
    small.maxBytes = 4;
    // maxBytes is inclusive: five bytes fail against a limit of 4, and four bytes pass.
    EXPECT_THROW(Parse("[1,2]", small), EJsonError);
    EXPECT_NO_THROW(Parse("[12]", small));
}

TEST(Json, ValidUtf8ReplacesOnlyWhatIsNot) {
    EXPECT_EQ(ValidUtf8("a時😀"), "a時😀");
    // The cut-off sequence E6 99 yields two replacement characters, one per byte. The literals are
    // split because the hex escape would otherwise swallow the b that follows.
    EXPECT_EQ(ValidUtf8("a\xff" "b\xe6\x99"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace qv::json

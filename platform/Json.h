// JSON: a value, a writer and a strict parser, the one home for JSON in the project (the
// project file's description, the command line's reports).
//
// The writer keeps an object's keys in the order they were set, so that the same value gives
// the same text; strings are escaped ('"', '\\', \n, \r, \t, every other control character and
// DEL as \u00XX) and otherwise written as their UTF-8 bytes.
//
// The parser takes RFC 8259 JSON and nothing more: no comments, no trailing commas, no
// duplicate keys in an object, strings of valid UTF-8 (escaped surrogates paired), nothing
// after the value but white space. The text and the nesting are held to limits. A number is
// kept as an integer when it is written as one (no fraction, no exponent) and fits 64 bits;
// any other number as a double.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Exceptions.h"

namespace qv::json {

class Value {
public:
    enum class Type { Null, Bool, Integer, Real, String, Array, Object };
    using Member = std::pair<std::string, Value>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : type_(Type::Bool), bool_(b) {}
    Value(int32_t n) : type_(Type::Integer), integer_(n) {}
    Value(int64_t n) : type_(Type::Integer), integer_(n) {}
    Value(double d) : type_(Type::Real), real_(d) {}
    Value(const char* s) : type_(Type::String), string_(s) {}
    Value(std::string s) : type_(Type::String), string_(std::move(s)) {}
    static Value MakeArray() { Value v; v.type_ = Type::Array; return v; }
    static Value MakeObject() { Value v; v.type_ = Type::Object; return v; }

    Type GetType() const { return type_; }
    bool IsNull() const { return type_ == Type::Null; }

    // The value of its type; EAssertionFailed for another type.
    bool AsBool() const;
    int64_t AsInteger() const;
    double AsReal() const;  // an integer too
    const std::string& AsString() const;
    const std::vector<Value>& Items() const;
    const std::vector<Member>& Members() const;

    // Arrays: appends an item. Objects: sets a member (a key set again keeps its place).
    Value& Append(Value item);
    Value& Set(const std::string& key, Value value);
    // The member of the key; nullptr when there is none (or this is no object).
    const Value* Find(std::string_view key) const;

    friend bool operator==(const Value&, const Value&) = default;

private:
    Type type_ = Type::Null;
    bool bool_ = false;
    int64_t integer_ = 0;
    double real_ = 0;
    std::string string_;
    std::vector<Value> items_;
    std::vector<Member> members_;
};

// The text in double quotes, escaped as the writer escapes strings.
std::string Quote(std::string_view text);

// The text with every byte that does not begin a well-formed UTF-8 character replaced by
// U+FFFD, so that it can stand in JSON (a file name of another encoding, say).
std::string ValidUtf8(std::string_view text);

// The value as JSON text. Pretty: one member or item a line, indented by two spaces, and a
// newline at the end; otherwise compact, with no space at all.
std::string Write(const Value& value, bool pretty = false);

struct Limits {
    size_t maxBytes = size_t{1} << 20;  // the text's length
    int maxDepth = 64;                  // arrays and objects inside each other
};

// Raised by Parse: a BadJson failure with the byte offset of the fault and what is wrong
// (detail, "expected ':' after a key").
class EJsonError : public Exception {
public:
    EJsonError(int64_t offset, const std::string& what);
    int64_t Offset() const { return Data().offset; }
};

// The value the text holds; EJsonError for text that is not JSON or breaks the limits.
Value Parse(std::string_view text, const Limits& limits = {});

}  // namespace qv::json

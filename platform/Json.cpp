/*
 * Holds the value tree of a JSON document and turns it into text and back. Parse runs a
 * recursive-descent Parser over the input, building the tree through Append, Find and Set, while
 * Write walks a finished tree recursively and appends to one output string. Both directions share
 * the UTF-8 helpers, but differ on malformed text: the parser rejects it, Quote copies it through,
 * and ValidUtf8 replaces it. Parse errors leave as EJsonError with a byte offset, so a caller gets
 * either a complete tree or an exception.
 */
#include "platform/Json.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/TextEncoding.h"

namespace qv::json {

bool Value::AsBool() const {
    Assert(type_ == Type::Bool, "json::Value::AsBool: not a boolean");
    return bool_;
}

int64_t Value::AsInteger() const {
    Assert(type_ == Type::Integer, "json::Value::AsInteger: not an integer");
    return integer_;
}

// Integers are accepted too, because a number's type follows its spelling: "2" parses as Integer
// and "2.0" as Real, and Write prints the Real 2.0 as "2". A reader that wants a real number
// therefore need not care which form the text used.
double Value::AsReal() const {
    Assert(type_ == Type::Real || type_ == Type::Integer, "json::Value::AsReal: not a number");
    return type_ == Type::Integer ? static_cast<double>(integer_) : real_;
}

const std::string& Value::AsString() const {
    Assert(type_ == Type::String, "json::Value::AsString: not a string");
    return string_;
}

const std::vector<Value>& Value::Items() const {
    Assert(type_ == Type::Array, "json::Value::Items: not an array");
    return items_;
}

const std::vector<Value::Member>& Value::Members() const {
    Assert(type_ == Type::Object, "json::Value::Members: not an object");
    return members_;
}

// The returned reference points into the item vector, so it can be used to fill the new item in
// place, but a later Append may reallocate the vector and leave it dangling.
Value& Value::Append(Value item) {
    Assert(type_ == Type::Array, "json::Value::Append: not an array");
    items_.push_back(std::move(item));
    return items_.back();
}

// Keeps keys unique: an existing member gets the new value and stays at its position, a new one
// goes to the end. Write therefore prints members in the order in which their keys were first set.
// As with Append, the returned reference may dangle once another key is added.
Value& Value::Set(const std::string& key, Value value) {
    Assert(type_ == Type::Object, "json::Value::Set: not an object");
    for (Member& m : members_) {
        if (m.first == key) {
            m.second = std::move(value);
            return m.second;
        }
    }
    members_.emplace_back(key, std::move(value));
    return members_.back().second;
}

// Unlike Members, this accepts a value of any type and answers nullptr when it is not an object,
// so a lookup needs no type check first. A key that is present with a JSON null gives a non-null
// pointer to a Null value, which keeps "absent" and "null" apart.
const Value* Value::Find(std::string_view key) const {
    if (type_ != Type::Object) return nullptr;
    for (const Member& m : members_)
        if (m.first == key) return &m.second;
    return nullptr;
}

// Used for string values, for object keys and for the key named in the parser's duplicate-key
// error. Ordinary multi-byte characters pass through byte by byte by way of the default case, and
// so do malformed bytes.
std::string Quote(std::string_view text) {
    std::string s = "\"";
    for (size_t at = 0; at < text.size(); ++at) {
        const char ch = text[at];
        const auto b = static_cast<unsigned char>(ch);
        // A character a terminal takes as a command (C1) or that turns the text around (bidi
        // controls) is written as its \u escape, so that the JSON text prints as it reads.
        if (b >= 0x80) {
            const size_t length = Utf8CharLength(text, at);
            const uint32_t cp = length > 1 ? Utf8CodePoint(text, at) : 0;
            if (length > 1 && IsControlCharacter(cp)) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04X", static_cast<unsigned>(cp));
                s += esc;
                // Skips all but one byte of the character, and the loop's own increment takes the
                // last. U+0085 is the two bytes C2 85: at moves by 1 here and by 1 in the loop
                // header, so 85 is not looked at again.
                at += length - 1;
                continue;
            }
        }
        switch (ch) {
            case '"': s += "\\\""; break;
            case '\\': s += "\\\\"; break;
            case '\n': s += "\\n"; break;
            case '\r': s += "\\r"; break;
            case '\t': s += "\\t"; break;
            default:
                // JSON forbids raw characters below 0x20 inside a string. DEL (0x7F) would be
                // legal as it is, but is escaped along with them.
                if (b < 0x20 || b == 0x7F) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04X", b);
                    s += esc;
                } else {
                    s += ch;
                }
        }
    }
    return s + "\"";
}

namespace {

// The depth is the nesting level of v itself: children are indented one level deeper, and the
// closing bracket returns to v's own level. Compact output takes the same path, with the newline
// helper doing nothing.
void WriteValue(std::string& out, const Value& v, bool pretty, int depth) {
    const auto newline = [&](int level) {
        if (!pretty) return;
        out += '\n';
        out.append(static_cast<size_t>(level) * 2, ' ');
    };
    switch (v.GetType()) {
        case Value::Type::Null: out += "null"; break;
        case Value::Type::Bool: out += v.AsBool() ? "true" : "false"; break;
        case Value::Type::Integer: out += std::to_string(v.AsInteger()); break;
        case Value::Type::Real: {
            // Shortest text that reads back as the same double; no JSON for NaN or infinity.
            const double d = v.AsReal();
            // Must come before the precision loop: NaN never compares equal to itself, and "nan"
            // or "inf" would end up in the output, which no JSON parser has to accept.
            Assert(std::isfinite(d), "json::Write: a number that is not finite");
            char buf[32];
            // Tries 1 to 17 significant digits and stops at the first text that reads back equal;
            // 17 are enough for any IEEE double. 0.1 stops at once with "0.1", and 100.0 also
            // stops at precision 1, as "1e+02".
            for (int precision = 1; precision <= 17; ++precision) {
                std::snprintf(buf, sizeof buf, "%.*g", precision, d);
                if (std::strtod(buf, nullptr) == d) break;
            }
            out += buf;
            break;
        }
        case Value::Type::String: out += Quote(v.AsString()); break;
        case Value::Type::Array: {
            const auto& items = v.Items();
            out += '[';
            for (size_t i = 0; i < items.size(); ++i) {
                if (i) out += ',';
                newline(depth + 1);
                WriteValue(out, items[i], pretty, depth + 1);
            }
            // Skipped for an empty array, which stays "[]" on one line even in pretty output.
            if (!items.empty()) newline(depth);
            out += ']';
            break;
        }
        case Value::Type::Object: {
            const auto& members = v.Members();
            out += '{';
            for (size_t i = 0; i < members.size(); ++i) {
                if (i) out += ',';
                newline(depth + 1);
                out += Quote(members[i].first);
                out += pretty ? ": " : ":";
                WriteValue(out, members[i].second, pretty, depth + 1);
            }
            if (!members.empty()) newline(depth);
            out += '}';
            break;
        }
    }
}

// A single pass over the text with pos_ as the only cursor. Each value-parsing method starts with
// pos_ on the first character of its construct and leaves it just past the last one. pos_ never
// exceeds the text size, which the substr calls and the subtraction in Hex4 rely on.
class Parser {
public:
    Parser(std::string_view text, const Limits& limits) : text_(text), limits_(limits) {}

    Value Document() {
        // Checked before any parsing, so an oversized text costs no work. The offset reported is
        // the limit itself, the position of the first byte that is too many.
        if (text_.size() > limits_.maxBytes)
            Fail(static_cast<int64_t>(limits_.maxBytes),
                 "the text is " + std::to_string(text_.size()) + " bytes, more than the " +
                     std::to_string(limits_.maxBytes) + " allowed");
        SkipSpace();
        Value v = ParseValue(0);
        SkipSpace();
        // Without this check, "1 2" or "truex" would be accepted, with the rest silently dropped.
        if (pos_ != text_.size()) Fail(pos_, "text after the value");
        return v;
    }

private:
    [[noreturn]] void Fail(size_t at, const std::string& what) const { Fail(static_cast<int64_t>(at), what); }
    [[noreturn]] void Fail(int64_t at, const std::string& what) const { throw EJsonError(at, what); }

    bool AtEnd() const { return pos_ >= text_.size(); }
    // The '\0' at the end matches none of the characters that callers compare with, so they need
    // no separate end check. Only the choice of error wording asks AtEnd.
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

    void SkipSpace() {
        while (!AtEnd() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }

    void Expect(char c, const char* what) {
        if (Peek() != c) Fail(pos_, AtEnd() ? std::string("the text ends where ") + what + " is due" : std::string("expected ") + what);
        ++pos_;
    }

    void Literal(std::string_view word) {
        // Near the end substr returns a shorter piece, so a cut-off "tru" simply compares unequal
        // instead of reading past the text.
        if (text_.substr(pos_, word.size()) != word) Fail(pos_, "expected a value");
        pos_ += word.size();
    }

    Value ParseValue(int depth) {
        if (AtEnd()) Fail(pos_, "the text ends where a value is due");
        switch (text_[pos_]) {
            case '{': return ParseObject(depth + 1);
            case '[': return ParseArray(depth + 1);
            case '"': return Value(ParseString());
            case 't': Literal("true"); return Value(true);
            case 'f': Literal("false"); return Value(false);
            case 'n': Literal("null"); return Value();
            // Anything that starts no other kind of value lands here too, so ParseNumber also
            // reports stray characters as "expected a value".
            default: return ParseNumber();
        }
    }

    // Bounds the recursion and with it the stack use, so it runs before a container reads its
    // contents. The outermost container counts as level 1: with maxDepth 1, "[1]" passes and
    // "[[1]]" fails at the second bracket.
    void CheckDepth(int depth) const {
        if (depth > limits_.maxDepth)
            Fail(pos_, "nested deeper than " + std::to_string(limits_.maxDepth) + " levels");
    }

    Value ParseObject(int depth) {
        CheckDepth(depth);
        ++pos_;
        Value object = Value::MakeObject();
        SkipSpace();
        if (Peek() == '}') {
            ++pos_;
            return object;
        }
        for (;;) {
            SkipSpace();
            const size_t keyAt = pos_;
            if (Peek() != '"') Fail(pos_, AtEnd() ? "the text ends where a key is due" : "expected a key in double quotes");
            std::string key = ParseString();
            // Set would quietly replace the earlier value, so the duplicate has to be caught
            // before it. The error points at the second key's opening quote, saved in keyAt
            // because pos_ is already past the key.
            if (object.Find(key) != nullptr) Fail(keyAt, "the key " + Quote(key) + " stands twice in one object");
            SkipSpace();
            Expect(':', "':' after a key");
            SkipSpace();
            Value value = ParseValue(depth);
            object.Set(key, std::move(value));
            SkipSpace();
            if (Peek() == ',') {
                ++pos_;
                // After a comma the loop demands another key, so a trailing comma as in {"a":1,}
                // fails at the closing brace.
                continue;
            }
            Expect('}', "',' or '}' after a member");
            return object;
        }
    }

    Value ParseArray(int depth) {
        CheckDepth(depth);
        ++pos_;
        Value array = Value::MakeArray();
        SkipSpace();
        if (Peek() == ']') {
            ++pos_;
            return array;
        }
        for (;;) {
            SkipSpace();
            // After a comma a value must follow: in "[1,]" the closing bracket reaches ParseNumber
            // and is refused.
            array.Append(ParseValue(depth));
            SkipSpace();
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            Expect(']', "',' or ']' after an item");
            return array;
        }
    }

    uint32_t Hex4() {
        if (text_.size() - pos_ < 4) Fail(pos_, "the text ends inside a \\u escape");
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[pos_];
            uint32_t d;
            if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') d = static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') d = static_cast<uint32_t>(c - 'A' + 10);
            else Fail(pos_, "a \\u escape needs four hexadecimal digits");
            // Shifts in one digit at a time: "20AC" gives 0x2, 0x20, 0x20A, 0x20AC.
            v = v * 16 + d;
            ++pos_;
        }
        return v;
    }

    // Picks the shortest encoding for the code point. 0x20AC takes the three-byte branch and
    // becomes E2 82 AC. Surrogates must not get here, since they would produce invalid UTF-8;
    // ParseString refuses or combines them first.
    static void AppendUtf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // One UTF-8 character at pos_ (its first byte is 0x80 or above), copied when well formed.
    void Utf8Character(std::string& out) {
        const size_t length = Utf8CharLength(text_, pos_);
        if (length == 0) Fail(pos_, "a string that is not valid UTF-8");
        out.append(text_.substr(pos_, length));
        pos_ += length;
    }

    std::string ParseString() {
        ++pos_;  // the opening quote
        std::string out;
        for (;;) {
            if (AtEnd()) Fail(pos_, "the text ends inside a string");
            const auto c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"') {
                ++pos_;
                return out;
            }
            // Line breaks and tabs must come as escapes. 0x7F is accepted raw, although Quote
            // writes it escaped.
            if (c < 0x20) Fail(pos_, "a control character inside a string");
            if (c >= 0x80) {
                Utf8Character(out);
                continue;
            }
            if (c != '\\') {
                out += static_cast<char>(c);
                ++pos_;
                continue;
            }
            // Remembers the backslash, so that errors about the escape as a whole point at its
            // start and not somewhere within it.
            const size_t escapeAt = pos_;
            ++pos_;
            if (AtEnd()) Fail(pos_, "the text ends inside a string");
            const char e = text_[pos_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    uint32_t cp = Hex4();
                    if (cp >= 0xDC00 && cp <= 0xDFFF) Fail(escapeAt, "a \\u escape of a lone low surrogate");
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (text_.substr(pos_, 2) != "\\u") Fail(escapeAt, "a \\u escape of a high surrogate without its low one");
                        pos_ += 2;
                        const uint32_t low = Hex4();
                        if (low < 0xDC00 || low > 0xDFFF) Fail(escapeAt, "a \\u escape of a high surrogate without its low one");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    AppendUtf8(out, cp);
                    break;
                }
                default: Fail(escapeAt, "an unknown escape in a string");
            }
        }
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    // Checks the JSON number grammar by hand before converting, because strtoll and strtod are
    // more lenient: they would also take a leading plus sign, leading zeros or, for strtod, "inf"
    // and hexadecimal.
    Value ParseNumber() {
        const size_t start = pos_;
        if (Peek() == '-') ++pos_;
        if (!IsDigit(Peek())) Fail(start, "expected a value");
        if (Peek() == '0') {
            ++pos_;
            if (IsDigit(Peek())) Fail(start, "a number with a leading zero");
        } else {
            while (IsDigit(Peek())) ++pos_;
        }
        bool integer = true;
        if (Peek() == '.') {
            integer = false;
            ++pos_;
            if (!IsDigit(Peek())) Fail(pos_, "a digit is due after the decimal point");
            while (IsDigit(Peek())) ++pos_;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            integer = false;
            ++pos_;
            if (Peek() == '+' || Peek() == '-') ++pos_;
            if (!IsDigit(Peek())) Fail(pos_, "a digit is due in the exponent");
            while (IsDigit(Peek())) ++pos_;
        }
        // The view is not null-terminated at the number's end, and the C conversion functions need
        // a terminated string, hence the copy.
        const std::string number(text_.substr(start, pos_ - start));
        if (integer) {
            errno = 0;
            const long long n = std::strtoll(number.c_str(), nullptr, 10);
            // An integer outside the 64-bit range sets errno to ERANGE and falls through to the
            // double conversion, so 9223372036854775808 comes back as a Real, possibly rounded,
            // instead of failing.
            if (errno == 0) return Value(static_cast<int64_t>(n));
        }
        const double d = std::strtod(number.c_str(), nullptr);
        // strtod turns an overflow such as 1e999 into infinity, which Write could not print again.
        if (!std::isfinite(d)) Fail(start, "a number too large for a double");
        return Value(d);
    }

    std::string_view text_;
    Limits limits_;
    size_t pos_ = 0;
};

}  // namespace

// Replaces each byte that starts no well-formed character with U+FFFD and moves on by that one
// byte, so decoding picks up again at the next good character: 'a', FF, 'b' becomes 'a', EF BF BD,
// 'b'. Write does not call it, so text of unknown encoding has to go through here before it is
// stored in a Value if Parse is to accept the output.
std::string ValidUtf8(std::string_view text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8CharLength(text, at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++at;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return out;
}

std::string Write(const Value& value, bool pretty) {
    std::string out;
    WriteValue(out, value, pretty, 0);
    // Parse skips white space after the value, so this final line break does not hinder reading
    // the text back.
    if (pretty) out += '\n';
    return out;
}

// The base class needs its Failure during initialization, so a lambda called on the spot fills one
// in. The detail holds the bare reason, while the message text puts the offset in front, as in
// "offset 12: text after the value".
EJsonError::EJsonError(int64_t offset, const std::string& what)
    : Exception(
          [&] {
              Failure f(FailureKind::BadJson);
              f.offset = offset;
              f.detail = what;
              return f;
          }(),
          "offset " + std::to_string(offset) + ": " + what) {}

// The parser only views the text, which must stay alive for the duration of the call. Strings in
// the result are built as copies, so the text may go away afterwards.
Value Parse(std::string_view text, const Limits& limits) { return Parser(text, limits).Document(); }

}  // namespace qv::json

/*
 * Runs the command-line tool for tests, either inside the test process with both output streams
 * caught in strings or as a separate program in a set language environment, and reads JSON text so
 * that tests can look values up. The JSON reader is a recursive-descent parser whose functions
 * share one read position: each takes its piece of the text and leaves the position just after it.
 * A failed check throws with the position reached, so a caller gets a whole value or none.
 */
#include "tests/cli/CliTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "cli/Cli.h"

namespace qv::test {

CliResult RunTool(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    CliResult r;
    r.status = RunCli(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

CliResult RunBuiltTool(const std::vector<std::string>& settings, const std::vector<std::string>& args) {
    ProgramOptions options;
    // LANGUAGE, LC_ALL and LC_MESSAGES rank above LANG when a message language is looked up, so
    // one inherited from the tester's shell could override a setting given here. All four are
    // cleared even when the settings name just one.
    options.unset = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    options.env = settings;
    return RunProgram(QV_CLI_PROGRAM, args, options);
}

// ---- JSON ----

const Json& Json::operator[](const std::string& key) const {
    const auto it = object.find(key);
    if (type != Type::Object || it == object.end()) throw std::runtime_error("no key " + key);
    return it->second;
}

const Json& Json::operator[](size_t index) const {
    if (type != Type::Array || index >= array.size()) throw std::runtime_error("no index");
    return array[index];
}

namespace {

class JsonParser {
public:
    explicit JsonParser(const std::string& text) : s_(text) {}

    Json Document() {
        Json v = Value();
        Space();
        if (i_ != s_.size()) Fail("text after the value");
        return v;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error("JSON at " + std::to_string(i_) + ": " + what);
    }
    void Space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\t' || s_[i_] == '\r'))
            ++i_;
    }
    // White space is skipped even when the answer is false, so callers need no Space() of their
    // own before a punctuation mark.
    bool Eat(char c) {
        Space();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    void Expect(char c) {
        if (!Eat(c)) Fail(std::string("'") + c + "' expected");
    }
    // Near the end of the text compare sees fewer characters, so a cut-off "tru" is simply unequal
    // and the position stays put.
    bool Word(const char* w) {
        const std::string word(w);
        if (s_.compare(i_, word.size(), word) != 0) return false;
        i_ += word.size();
        return true;
    }

    Json Value() {
        Space();
        if (i_ >= s_.size()) Fail("value expected");
        Json v;
        const char c = s_[i_];
        if (c == '{') {
            ++i_;
            v.type = Json::Type::Object;
            if (Eat('}')) return v;
            do {
                // String wants its opening quote right at the position, so space is skipped first.
                // After a comma another key must follow: {"a":1,} fails at the brace.
                Space();
                const std::string key = String();
                Expect(':');
                // emplace keeps the first entry and reports false for a repeated key, so the parse
                // ends instead of one value silently winning.
                if (!v.object.emplace(key, Value()).second) Fail("key " + key + " twice");
            } while (Eat(','));
            Expect('}');
        } else if (c == '[') {
            ++i_;
            v.type = Json::Type::Array;
            if (Eat(']')) return v;
            do v.array.push_back(Value());
            while (Eat(','));
            Expect(']');
        } else if (c == '"') {
            v.type = Json::Type::String;
            v.string = String();
        } else if (Word("true") || Word("false")) {
            v.type = Json::Type::Bool;
            // Both words end in e, so the letter before it tells them apart: u in true, s in
            // false.
            v.boolean = s_[i_ - 1] == 'e' && s_[i_ - 2] == 'u';
        } else if (Word("null")) {
        } else {
            const size_t start = i_;
            if (i_ < s_.size() && s_[i_] == '-') ++i_;
            while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) ||
                                      s_[i_] == '.' || s_[i_] == 'e' || s_[i_] == 'E' ||
                                      s_[i_] == '+' || s_[i_] == '-'))
                ++i_;
            // Nothing was taken, so this character starts no value; the closing bracket of [1,]
            // ends up here.
            if (i_ == start) Fail("value expected");
            v.type = Json::Type::Number;
            v.number = std::stod(s_.substr(start, i_ - start));
        }
        return v;
    }

    std::string String() {
        if (i_ >= s_.size() || s_[i_] != '"') Fail("string expected");
        ++i_;
        std::string out;
        for (;;) {
            if (i_ >= s_.size()) Fail("unterminated string");
            // Unsigned, so that the bytes of UTF-8 text, 0x80 and above, pass the control
            // character check; as negative chars they would count as below 0x20.
            const auto c = static_cast<unsigned char>(s_[i_++]);
            if (c == '"') return out;
            if (c < 0x20) Fail("control character in a string");
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (i_ >= s_.size()) Fail("unterminated escape");
            const char e = s_[i_++];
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
                    if (i_ + 4 > s_.size()) Fail("short \\u escape");
                    const unsigned long cp = std::stoul(s_.substr(i_, 4), nullptr, 16);
                    i_ += 4;
                    if (cp >= 0x80) Fail("only \\u escapes of ASCII characters are expected");
                    out += static_cast<char>(cp);
                    break;
                }
                default: Fail("bad escape");
            }
        }
    }

    const std::string& s_;
    size_t i_ = 0;
};

}  // namespace

Json ParseJson(const std::string& text) { return JsonParser(text).Document(); }

}  // namespace qv::test

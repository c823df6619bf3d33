// Helpers of the command-line tool's tests: running the tool in-process and a small JSON
// reader (scratch folders and files: tests/support/TestFiles.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"

namespace qv::test {

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};
CliResult RunTool(const std::vector<std::string>& args);

// Runs the built quorvane-cli as a program of its own, in the environment the test runs in
// with the language variables (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) replaced by the settings
// given ("LANG=ja_JP.UTF-8"); out stays empty (standard output goes nowhere).
CliResult RunBuiltTool(const std::vector<std::string>& settings, const std::vector<std::string>& args);

// A parsed JSON value; parsing throws std::runtime_error on anything that is not JSON.
struct Json {
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<Json> array;
    std::map<std::string, Json> object;

    const Json& operator[](const std::string& key) const;  // throws when absent
    const Json& operator[](size_t index) const;           // throws when absent
};
Json ParseJson(const std::string& text);

}  // namespace qv::test

// Helpers of the command-line tool's tests: running the tool in-process and a small JSON
// reader (scratch folders and files: tests/support/TestFiles.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/TestFiles.h"

namespace qv::test {

using CliResult = ProgramResult;
CliResult RunTool(const std::vector<std::string>& args);

// Runs the built quorvane-cli as a program of its own, in the environment the test runs in
// with the language variables (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) replaced by the settings
// given ("LANG=ja_JP.UTF-8").
CliResult RunBuiltTool(const std::vector<std::string>& settings, const std::vector<std::string>& args);
// Starts the built quorvane-cli in the test's environment.
inline StartedProgram StartBuiltTool(const std::vector<std::string>& args, const ProgramOptions& options = {}) {
    return StartedProgram(QV_CLI_PROGRAM, args, options);
}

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

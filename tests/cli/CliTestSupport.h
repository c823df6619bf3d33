// Helpers of the command-line tool's tests: running the tool in-process, a scratch folder,
// files and a small JSON reader.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>


namespace qv::test {

using Bytes = std::vector<uint8_t>;

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};
CliResult RunTool(const std::vector<std::string>& args);

// A fresh folder of its own, removed with everything in it at the end of the test.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& Path() const { return path_; }
    // Names of the files in the folder, sorted.
    std::vector<std::string> List() const;

private:
    std::filesystem::path path_;
};

void WriteFile(const std::string& path, const Bytes& data);
Bytes ReadFile(const std::string& path);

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

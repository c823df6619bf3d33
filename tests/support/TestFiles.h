// Files for the tests: a scratch folder of one's own, and reading and writing whole files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/System.h"

namespace qv::test {

using Bytes = std::vector<uint8_t>;

// A fresh folder in the system's temporary folder, removed with everything in it when the
// object goes.
class ScratchDir {
public:
    // "qv-test-" and six random letters or digits, made only when the name is new.
    ScratchDir() {
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        static thread_local std::mt19937 random{std::random_device{}()};
        const std::filesystem::path temporary = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = "qv-test-";
            for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
            std::error_code ec;
            if (std::filesystem::create_directory(temporary / name, ec)) {
                std::filesystem::permissions(temporary / name, std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::replace, ec);
                path_ = temporary / name;
                return;
            }
        }
        throw std::runtime_error("cannot create a folder in " + temporary.string());
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // The UTF-8 name of an entry of the folder, with the system's own separators (as a full
    // path in a message has them).
    std::string operator/(const std::string& name) const {
        return sys::Utf8Of((path_ / sys::PathOf(name)).make_preferred());
    }
    const std::filesystem::path& Path() const { return path_; }
    // Names of the entries in the folder, sorted.
    std::vector<std::string> List() const { return ListOf(path_); }
    static std::vector<std::string> ListOf(const std::filesystem::path& folder) {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            names.push_back(sys::Utf8Of(e.path().filename()));
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path path_;
};

// Both throw std::runtime_error when the file cannot be written or read.
inline void WriteFile(const std::string& path, const Bytes& data) {
    std::ofstream f(sys::PathOf(path), std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

inline Bytes ReadFile(const std::string& path) {
    std::ifstream f(sys::PathOf(path), std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace qv::test

// Runs a fuzz target's entry point over files and folders given on the command line, so that
// every file that once broke a reader stays a regression test in the ordinary test run.
//
// Every folder or file named must exist, and a folder must hold at least one file: a regression
// folder that lost its files would otherwise pass while testing nothing. A folder that may be
// absent on some machines (a public suite outside the repository) is named with the prefix
// "optional:"; it is replayed when present and skipped otherwise.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kOptionalPrefix = "optional:";

bool RunFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "error: cannot read %s\n", path.string().c_str());
        return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

// Replays one argument; returns the number of files run, or -1 on an error.
int RunArgument(std::string_view arg) {
    const bool optional = arg.substr(0, kOptionalPrefix.size()) == kOptionalPrefix;
    if (optional) arg.remove_prefix(kOptionalPrefix.size());
    const fs::path path{std::string(arg)};
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) return RunFile(path) ? 1 : -1;
    if (!fs::is_directory(path, ec)) {
        if (optional) {
            std::printf("skipped (absent, optional): %s\n", path.string().c_str());
            return 0;
        }
        std::fprintf(stderr, "error: %s does not exist\n", path.string().c_str());
        return -1;
    }
    int files = 0;
    for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        if (it->path().filename().string().front() == '.') continue;  // .keep and the like
        if (!RunFile(it->path())) return -1;
        ++files;
    }
    if (ec) {
        std::fprintf(stderr, "error: cannot list %s: %s\n", path.string().c_str(),
                     ec.message().c_str());
        return -1;
    }
    if (files == 0 && !optional) {
        std::fprintf(stderr, "error: %s holds no file to replay\n", path.string().c_str());
        return -1;
    }
    std::printf("replayed %d files from %s\n", files, path.string().c_str());
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s [optional:]PATH...\n", argv[0]);
        return 2;
    }
    int total = 0;
    bool failed = false;
    for (int i = 1; i < argc; ++i) {
        const int files = RunArgument(argv[i]);
        if (files < 0) failed = true;
        else total += files;
    }
    std::printf("replayed %d files\n", total);
    return failed ? 1 : 0;
}

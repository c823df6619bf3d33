// Runs a fuzz target's entry point over files and folders given on the command line, so that
// every file that once broke a reader stays a regression test in the ordinary test run.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

static int RunFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 1;
}

int main(int argc, char** argv) {
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        const fs::path arg(argv[i]);
        std::error_code ec;
        if (fs::is_directory(arg, ec)) {
            for (const auto& entry : fs::recursive_directory_iterator(arg, ec))
                if (entry.is_regular_file()) files += RunFile(entry.path());
        } else if (fs::is_regular_file(arg, ec)) {
            files += RunFile(arg);
        } else {
            std::printf("skipped (absent): %s\n", argv[i]);
        }
    }
    std::printf("replayed %d files\n", files);
    return 0;
}

// Runs a fuzz target's entry point over files and folders given on the command line, so that
// every file that once broke a reader stays a regression test in the ordinary test run.
//
// Every folder or file named must exist, and a folder must hold at least one file: a regression
// folder that lost its files would otherwise pass while testing nothing. A folder that may be
// absent on some machines (a public suite outside the repository) is named with the prefix
// "optional:"; it is replayed when present and skipped otherwise.
//
// With --budget SECONDS,MB before the paths every file is held to a budget: a watchdog thread
// ends the replay (naming the file) when one file has used more than SECONDS of CPU time or the
// process's resident memory passes MB, as libFuzzer's -timeout and -rss_limit_mb would. Builds
// with the sanitizers give it loose figures, enough to stop a runaway file.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/support/CpuTime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// A target's own setup, called once before the first input as libFuzzer does; most have none.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kOptionalPrefix = "optional:";

using qv::test::ProcessCpuSeconds;

// The process's peak resident memory so far: the first file that takes it past the budget is
// the one that used too much, also when it has let the memory go again.
double PeakMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The budget of one file and the watchdog that holds the replay to it.
class Watchdog {
public:
    void Start(double seconds, double mb) {
        seconds_ = seconds;
        mb_ = mb;
        std::thread([this] { Watch(); }).detach();
    }
    void Enter(const fs::path& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        file_ = path.string();
        start_ = ProcessCpuSeconds();
    }
    // Checked again when the file is done, so that a file shorter than the watchdog's period
    // is held to the budget too.
    void Leave() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (seconds_ > 0) Check();
        maxSeconds_ = std::max(maxSeconds_, ProcessCpuSeconds() - start_);
        file_.clear();
    }
    void Report() const {
        if (seconds_ > 0)
            std::printf("budget: at most %.2f s of CPU for one file (limit %.1f s), peak %.1f MB (limit %.0f MB)\n",
                        maxSeconds_, seconds_, PeakMb(), mb_);
    }

private:
    void Watch() {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::lock_guard<std::mutex> lock(mutex_);
            if (!file_.empty()) Check();
        }
    }

    // Ends the replay when the current file is over its budget (the mutex is held).
    void Check() {
        const double used = ProcessCpuSeconds() - start_;
        const double mb = PeakMb();
        if (used <= seconds_ && mb <= mb_) return;
        std::fprintf(stderr, "error: %s is over its budget: %.2f s of CPU (limit %.1f s), %.1f MB (limit %.0f MB)\n",
                     file_.c_str(), used, seconds_, mb, mb_);
        std::fflush(stderr);
        std::_Exit(1);
    }

    std::mutex mutex_;
    std::string file_;
    double start_ = 0, seconds_ = 0, mb_ = 0, maxSeconds_ = 0;
};

// Never destroyed: the watchdog thread runs until the process ends.
Watchdog& watchdog = *new Watchdog;

bool RunFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "error: cannot read %s\n", path.string().c_str());
        return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    watchdog.Enter(path);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    watchdog.Leave();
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
    if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
    int first = 1;
    if (argc >= 3 && std::string_view(argv[1]) == "--budget") {
        const std::string budget = argv[2];
        const size_t comma = budget.find(',');
        const double seconds = std::atof(budget.substr(0, comma).c_str());
        const double mb = comma == std::string::npos ? 0 : std::atof(budget.substr(comma + 1).c_str());
        if (seconds <= 0 || mb <= 0) {
            std::fprintf(stderr, "error: --budget takes SECONDS,MB, not %s\n", budget.c_str());
            return 2;
        }
        watchdog.Start(seconds, mb);
        first = 3;
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: %s [--budget SECONDS,MB] [optional:]PATH...\n", argv[0]);
        return 2;
    }
    int total = 0;
    bool failed = false;
    for (int i = first; i < argc; ++i) {
        const int files = RunArgument(argv[i]);
        if (files < 0) failed = true;
        else total += files;
    }
    std::printf("replayed %d files\n", total);
    watchdog.Report();
    return failed ? 1 : 0;
}

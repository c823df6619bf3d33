// kill -9 at a random moment of every writing command: each run of the built tool gets SIGKILL
// after a random delay between 0 and the command's normal duration. An existing output is then
// the old file byte for byte or the complete new one (the same bytes as a reference run), and a
// command that writes a set of files leaves the old set or the new set, never a mixture. The
// temporary files the killed runs leave beside the output (".<name...>...tmp") are removed by the
// next run that writes that output. The test prints, per command, how the outputs were found and
// the leftovers after the kills and after the next run. QV_KILL_SEED repeats a run's delays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "tests/support/ChildRun.h"
#include "tests/support/TestFiles.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

constexpr int kKills = 20;

struct WritingCommand {
    std::string name;
    std::vector<std::string> args;     // "@OUT/" stands for the output folder, "@SRC/" for the source tree
    std::vector<std::string> outputs;  // the files the command writes into the output folder
};

std::vector<WritingCommand> Commands(const std::string& clockFile) {
    const std::vector<std::string> parts = {"background.bmp", "time-digits.bmp", "time-colon.bmp",
                                            "date-digits.bmp", "date-slash.bmp", "weekday.bmp"};
    return {
        {"png", {"png", "@SRC/samples/night/background.bmp", "@OUT/face.png"}, {"face.png"}},
        {"preview", {"preview", "@OUT/preview.png", "--parts", "@SRC/samples/night"}, {"preview.png"}},
        {"strip",
         {"strip", "time-digits", "@OUT/digits.bmp", "--font", "DejaVu Sans", "--size", "48"},
         {"digits.bmp"}},
        {"build", {"build", "@OUT/night.scl", "--parts", "@SRC/samples/night", "--transparent", "FF00FF"},
         {"night.scl"}},
        {"extract", {"extract", clockFile, "@OUT", "--force"}, parts},
    };
}

std::vector<std::string> Expand(const std::vector<std::string>& args, const fs::path& out) {
    std::vector<std::string> r;
    for (std::string a : args) {
        if (a == "@OUT") a = out.string();
        else if (a.rfind("@OUT/", 0) == 0) a = (out / a.substr(5)).string();
        else if (a.rfind("@SRC/", 0) == 0) a = std::string(QV_SOURCE_DIR) + "/" + a.substr(5);
        r.push_back(a);
    }
    return r;
}

// Temporary files of ours beside the outputs: a dot, the start of an output's name (shortened
// names keep at least a few characters), anything, ".tmp".
int Leftovers(const fs::path& dir, const std::vector<std::string>& outputs) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string f = e.path().filename().string();
        if (f.size() < 5 || f[0] != '.' || f.substr(f.size() - 4) != ".tmp") continue;
        for (const std::string& o : outputs) {
            if (f.compare(1, std::min<size_t>(3, o.size()), o, 0, std::min<size_t>(3, o.size())) == 0) {
                ++n;
                break;
            }
        }
    }
    return n;
}

Bytes OldBytes(const std::string& name) {
    const std::string text = "the old " + name + ", left as it was by a run that did not finish\n";
    return Bytes(text.begin(), text.end());
}

TEST(KillNine, EveryWritingCommandLeavesOldOrNewAndTheNextRunCleansUp) {
    const std::string program = QV_CLI_PROGRAM;
    ScratchDir scratch;
    const std::string clockFile = scratch / "night.scl";
    {
        const ChildResult r = RunChild(program,
                                       {"build", clockFile, "--parts", std::string(QV_SOURCE_DIR) + "/samples/night",
                                        "--transparent", "FF00FF"},
                                       scratch / "build.err");
        ASSERT_TRUE(r.Exited(0)) << r.err;
    }
    const char* seedText = std::getenv("QV_KILL_SEED");
    const unsigned seed = seedText && *seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10))
                                                : std::random_device{}();
    std::mt19937 random(seed);
    std::printf("kill -9: seed %u (QV_KILL_SEED repeats it)\n", seed);
    std::printf("%-8s %8s %6s %6s %8s %18s %16s\n", "command", "duration", "old", "new", "mixed",
                "leftovers (kills)", "leftovers (next)");

    for (const WritingCommand& c : Commands(clockFile)) {
        SCOPED_TRACE(c.name);
        // The reference run: the new outputs and the command's normal duration.
        const fs::path ref = scratch.Path() / (c.name + "-reference");
        fs::create_directories(ref);
        const ChildResult first = RunChild(program, Expand(c.args, ref), scratch / "ref.err");
        ASSERT_TRUE(first.Exited(0)) << first.err;
        std::vector<Bytes> fresh;
        for (const std::string& o : c.outputs) fresh.push_back(ReadFile((ref / o).string()));

        const fs::path out = scratch.Path() / c.name;
        fs::create_directories(out);
        std::uniform_real_distribution<double> delay(0, first.wallSeconds);
        int old = 0, complete = 0, mixed = 0;
        for (int kill = 0; kill < kKills; ++kill) {
            for (const std::string& o : c.outputs) WriteFile((out / o).string(), OldBytes(o));
            const double after = delay(random);
            const ChildResult r = RunChild(program, Expand(c.args, out), scratch / "kill.err", {}, {}, after);
            ASSERT_TRUE(r.signal == SIGKILL || r.Exited(0)) << r.Status() << ": " << r.err;
            size_t olds = 0, news = 0;
            // A set is read as the tool's readers read it: under the folder's reader lock, which
            // reads a set that the kill caught between two renames from its temporaries.
            std::optional<qv::TFolderLock> reader;
            if (c.outputs.size() > 1) reader.emplace((out / fs::path(c.outputs[0]).parent_path()).string(), qv::FolderLockMode::Shared);
            for (size_t i = 0; i < c.outputs.size(); ++i) {
                const std::string output = (out / c.outputs[i]).string();
                const Bytes now = ReadFile(reader ? reader->Current(output) : output);
                if (now == OldBytes(c.outputs[i])) ++olds;
                else if (now == fresh[i]) ++news;
                else ADD_FAILURE() << c.outputs[i] << " is neither the old file nor the new one after a kill at "
                                   << after << " s (" << now.size() << " bytes)";
            }
            if (olds == c.outputs.size()) ++old;
            else if (news == c.outputs.size()) ++complete;
            else ++mixed;
            // The next writer's lock finishes the set before the old files are put back.
            if (reader) {
                const std::string folder = reader->Folder();
                reader.reset();
                const qv::TFolderLock writer(folder);
            }
        }
        EXPECT_EQ(mixed, 0) << "a set of outputs was found part old, part new";
        const int leftoverAfterKills = Leftovers(out, c.outputs);

        const ChildResult next = RunChild(program, Expand(c.args, out), scratch / "next.err");
        EXPECT_TRUE(next.Exited(0)) << next.err;
        for (size_t i = 0; i < c.outputs.size(); ++i)
            EXPECT_EQ(ReadFile((out / c.outputs[i]).string()), fresh[i]) << c.outputs[i];
        const int leftoverAfterNext = Leftovers(out, c.outputs);
        EXPECT_EQ(leftoverAfterNext, 0) << "the next run leaves the killed runs' temporary files";

        std::printf("%-8s %7.3fs %6d %6d %8d %18d %16d\n", c.name.c_str(), first.wallSeconds, old, complete, mixed,
                    leftoverAfterKills, leftoverAfterNext);
        std::fflush(stdout);
    }
}

}  // namespace
}  // namespace qv::test

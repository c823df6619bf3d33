// kill -9 at a random moment of a run of autosave writes: a child process writes a face with a
// photo again and again (the time moved at each step, the photo changed at every fifth, so that
// whole projects and small files take turns) and notes each step once its write returned; it
// gets SIGKILL after a random delay. What a start after it finds is then always a whole project
// equal to the last step noted or the one after it (written, not yet noted), never a mixture and
// never older. The test prints how the files were found. QV_KILL_SEED repeats a run's delays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Sha256.h"
#include "project/Autosave.h"
#include "project/ProjectFile.h"
#include "tests/support/ChildRun.h"
#include "tests/support/JpegEncode.h"
#include "tests/support/TestBmp.h"
#include "tests/support/TestFiles.h"

namespace qv::project {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr char kFolderVariable[] = "QV_AUTOSAVE_KILL_DIR";
constexpr int kSteps = 20;
constexpr int kKills = 80;

// The two photos (noise: JPEG keeps them large) and the project of each step, the same in the
// child and in the test.
struct Steps {
    explicit Steps(const std::string& folder) {
        for (const uint32_t seed : {1u, 2u}) {
            const std::string name = folder + "/photo" + std::to_string(seed) + ".jpg";
            test::WriteFile(name, test::EncodeJpeg(1200, 900, [seed](int32_t x, int32_t y) { return test::PatternPixel(x, y, seed); }, 95));
            Project p;
            p.design.LoadPart(Background, name, import::FitMode::Cover);
            withPhoto.push_back(std::move(p));
        }
    }
    Project At(int step) const {
        Project p = withPhoto[static_cast<size_t>(step / 5 % 2)];
        p.design.Time = {step, 40};
        return p;
    }
    std::vector<Project> withPhoto;
};

std::string DoneFile(const std::string& folder) { return folder + "/done"; }

TEST(DISABLED_AutosaveKillChild, WritesUntilKilled) {
    const char* folder = std::getenv(kFolderVariable);
    ASSERT_NE(folder, nullptr);
    const Steps steps(folder);
    AutosaveWriter writer(std::string(folder) + "/autosave");
    for (int step = 0; step < kSteps; ++step) {
        writer.Write(steps.At(step));
        writer.Wait();
        const std::string done = std::to_string(step);
        WriteFileAtomically(DoneFile(folder), Bytes(done.begin(), done.end()));
    }
    // The writer's end leaves the autosave, as a crash does.
}

TEST(AutosaveKill, AStartAfterAKillFindsTheLastWriteOrTheOneInProgress) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::vector<std::string> args = {"--gtest_also_run_disabled_tests",
                                           "--gtest_filter=DISABLED_AutosaveKillChild.WritesUntilKilled"};
    test::ScratchDir scratch;
    const std::string mine = scratch / "steps";
    fs::create_directories(mine);
    const Steps steps(mine);
    std::vector<Bytes> expected;
    for (int step = 0; step < kSteps; ++step) expected.push_back(WriteProject(steps.At(step)));

    const std::string run = scratch / "run";
    const auto child = [&](double killAfter) {
        fs::remove_all(run);
        fs::create_directories(run);
        return test::RunChild(self, args, scratch / "child.err", {}, {std::string(kFolderVariable) + "=" + run}, killAfter);
    };
    // The reference run: every step written, and how long the run takes.
    const test::ChildResult reference = child(-1);
    ASSERT_TRUE(reference.Exited(0)) << reference.err;
    {
        std::vector<LeftAutosave> left = ClaimLeftAutosaves(run + "/autosave");
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(WriteProject(OpenAutosave(left[0].folder)), expected.back());
    }

    const char* seedText = std::getenv("QV_KILL_SEED");
    const unsigned seed = seedText && *seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10))
                                                : std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> delay(0, reference.wallSeconds);
    std::printf("autosave kill -9: seed %u (QV_KILL_SEED repeats it), a run %.3f s\n", seed, reference.wallSeconds);
    int nothing = 0, noted = 0, ahead = 0, projectOnly = 0, withSmall = 0, smallPassedOver = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const double after = delay(random);
        const test::ChildResult r = child(after);
        ASSERT_TRUE(r.signal == SIGKILL || r.Exited(0)) << r.Status() << ": " << r.err;
        int done = -1;
        if (fs::exists(DoneFile(run))) {
            const Bytes text = test::ReadFile(DoneFile(run));
            done = std::stoi(std::string(text.begin(), text.end()));
        }
        if (!fs::exists(run + "/autosave")) {  // killed before the writer made its folder
            EXPECT_EQ(done, -1);
            ++nothing;
            continue;
        }
        std::vector<LeftAutosave> left = ClaimLeftAutosaves(run + "/autosave");
        if (left.empty()) {
            EXPECT_EQ(done, -1) << "step " << done << " was written and nothing is left, killed at " << after << " s";
            ++nothing;
            continue;
        }
        ASSERT_EQ(left.size(), 1u);
        const Bytes found = WriteProject(OpenAutosave(left[0].folder));
        const auto at = std::find(expected.begin(), expected.end(), found);
        ASSERT_NE(at, expected.end()) << "the work found is no step's, killed at " << after << " s";
        const int step = static_cast<int>(at - expected.begin());
        EXPECT_TRUE(step == done || step == done + 1) << "found step " << step << ", noted " << done << ", killed at " << after << " s";
        (step == done ? noted : ahead) += 1;
        if (!fs::exists(left[0].smallFile)) {
            ++projectOnly;
        } else {
            const std::vector<ProjectEntry> small = UnpackEntries(test::ReadFile(left[0].smallFile));
            const bool belongs = !small.empty() && std::string(small[0].bytes->begin(), small[0].bytes->end()) ==
                                                       Sha256Hex(test::ReadFile(left[0].file));
            (belongs ? withSmall : smallPassedOver) += 1;
        }
    }
    std::printf("%8s %12s %14s %14s %18s %20s\n", "nothing", "last noted", "one after it", "project only",
                "project and small", "small passed over");
    std::printf("%8d %12d %14d %14d %18d %20d\n", nothing, noted, ahead, projectOnly, withSmall, smallPassedOver);
    std::fflush(stdout);
}

}  // namespace
}  // namespace qv::project

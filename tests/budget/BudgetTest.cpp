// The budgets of the command-line tool on hostile inputs, measured on the built program in a
// child process: no command on an input below 2 MB uses more than 512 MB or 5 s of CPU, and a
// refusal (exit 1 with a message naming the file) comes within 1 s of CPU and 64 MB. Each case
// prints its figures ("budget: ...") so that they can be quoted.
//
// The inputs are made by qv-make-hostile-inputs before these tests run, or are the small files
// of the fuzz targets' regression folders. QV_BUDGET_CLI runs
// another build of the tool against the same table; QV_BUDGET_CAP_MB, QV_BUDGET_CAP_CPU and
// QV_BUDGET_CAP_WALL (seconds) move the caps at which a runaway child is killed (to measure
// how far past the budget a build goes).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/ChildRun.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

constexpr double kMaxMb = 512, kMaxCpu = 5;
constexpr double kRefusalMaxMb = 64, kRefusalMaxCpu = 1;

enum class Expect {
    Done,     // exit 0 within the budget
    Refused,  // exit 1 within the refusal budget, naming the file
    Either,   // either of the two, each with its budget
};

struct BudgetCase {
    std::string name;
    std::vector<std::string> args;  // "@IN/" stands for the inputs' folder, "@OUT/" for the case's own
    Expect expect;
    std::string named;  // the file a refusal names (base name); empty: no name asked for
    double maxCpu = kMaxCpu;  // a done command's CPU time, where the case asks for less
};

// Named by its case in gtest's messages.
void PrintTo(const BudgetCase& c, std::ostream* os) { *os << c.name; }

const std::string kWide(3000, 'W');

std::vector<BudgetCase> Cases() {
    const std::string rle4 = "rle4-16384-end-of-bitmap.bmp", rle8 = "rle8-16384-end-of-bitmap.bmp";
    const std::string grey1 = "grey1-16384.png", rgba16 = "rgba16-16384.png";
    const std::string bomb = "clock-background-16384.scl", trailing = "clock-background-1gb-trailing.scl";
    const std::string jpeg = "progressive-20000-empty-scans.jpg";
    const std::string webp = "webp/animated-8192-canvas-one-pixel.webp", grid = "heif/grid-850-cells-one-tile.heic";
    const std::string lzw = "gif/lzw-bomb-8192.gif", strips = "tiff/strip-bomb-8192-one-row-shared.tif";
    const std::string tiles = "tiff/tile-bomb-8192-one-tile-shared.tif", rgba8192 = "rgba8-8192.png";
    return {
        // Pictures used as they are: more than 2^24 pixels is refused from the header.
        {"pngRle4EndOfBitmap", {"png", "@IN/" + rle4, "@OUT/out.png"}, Expect::Refused, rle4},
        {"pngRle8EndOfBitmap", {"png", "@IN/" + rle8, "@OUT/out.png"}, Expect::Refused, rle8},
        {"pngGrey1Huge", {"png", "@IN/" + grey1, "@OUT/out.png"}, Expect::Refused, grey1},
        {"pngRgba16Huge", {"png", "@IN/" + rgba16, "@OUT/out.png"}, Expect::Refused, rgba16},
        {"buildBackgroundRle4", {"build", "@OUT/out.scl", "--background", "@IN/" + rle4}, Expect::Refused, rle4},
        // Fitted pictures may declare up to 2^28 pixels, decoded in rows into the fitted size.
        {"pngRle4Cover", {"png", "@IN/" + rle4, "@OUT/out.png", "--fit-background", "cover"}, Expect::Either, rle4},
        {"pngRle8Contain", {"png", "@IN/" + rle8, "@OUT/out.png", "--fit-background", "contain"}, Expect::Either, rle8},
        {"pngGrey1Cover", {"png", "@IN/" + grey1, "@OUT/out.png", "--fit-background", "cover"}, Expect::Either, grey1},
        {"pngRgba16Cover", {"png", "@IN/" + rgba16, "@OUT/out.png", "--fit-background", "cover"}, Expect::Either, rgba16},
        {"previewRgba16Contain",
         {"preview", "@OUT/out.png", "--background", "@IN/" + rgba16, "--fit-background", "contain"},
         Expect::Either, rgba16},
        // A clock file whose background is 16384 x 16384.
        {"extractBackground16384", {"extract", "@IN/" + bomb, "@OUT/parts"}, Expect::Refused, bomb},
        {"inspectBackground16384", {"inspect", "@IN/" + bomb}, Expect::Either, bomb},
        {"previewFromBackground16384", {"preview", "@OUT/out.png", "--from", "@IN/" + bomb}, Expect::Refused, bomb},
        {"buildFromBackground16384", {"build", "@OUT/out.scl", "--from", "@IN/" + bomb}, Expect::Refused, bomb},
        // A clock file whose 240 x 320 background is followed by 1 GB of compressed zeros:
        // the decoder stops at the picture's end. Inflating the gigabyte takes seconds; a
        // 240 x 320 clock file takes a few hundredths.
        {"extractTrailingGigabyte", {"extract", "@IN/" + trailing, "@OUT/parts"}, Expect::Done, "", 0.5},
        {"previewFromTrailingGigabyte", {"preview", "@OUT/out.png", "--from", "@IN/" + trailing}, Expect::Done, "", 0.5},
        {"buildFromTrailingGigabyte", {"build", "@OUT/out.scl", "--from", "@IN/" + trailing}, Expect::Done, "", 0.5},
        // A progressive JPEG with 20,000 empty scans: refused for its scans.
        {"pngJpegEmptyScans", {"png", "@IN/" + jpeg, "@OUT/out.png"}, Expect::Refused, jpeg},
        {"previewJpegEmptyScans", {"preview", "@OUT/out.png", "--background", "@IN/" + jpeg}, Expect::Refused, jpeg},
        // Small pictures of the readers' regression folders ("@REG/"): refused when used as
        // they are (all declare 8192 x 8192 or more), and fitted either read within the budget
        // or refused for what their data or decode would cost.
        {"pngAnimatedWebPCanvas", {"png", "@REG/" + webp, "@OUT/out.png"}, Expect::Refused, webp},
        {"buildAnimatedWebPCanvasCover", {"build", "@OUT/out.scl", "--background", "@REG/" + webp, "--fit-background", "cover"},
         Expect::Done, ""},
        {"pngHeifGridOfOneTile", {"png", "@REG/" + grid, "@OUT/out.png"}, Expect::Refused, grid},
        {"buildHeifGridOfOneTileCover", {"build", "@OUT/out.scl", "--background", "@REG/" + grid, "--fit-background", "cover"},
         Expect::Refused, grid},
        {"pngRgba8192", {"png", "@IN/" + rgba8192, "@OUT/out.png"}, Expect::Refused, rgba8192},
        {"buildRgba8192", {"build", "@OUT/out.scl", "--background", "@IN/" + rgba8192}, Expect::Refused, rgba8192},
        {"buildRgba8192Cover", {"build", "@OUT/out.scl", "--background", "@IN/" + rgba8192, "--fit-background", "cover"},
         Expect::Done, ""},
        {"pngGifLzwBomb", {"png", "@REG/" + lzw, "@OUT/out.png"}, Expect::Refused, lzw},
        {"buildGifLzwBombCover", {"build", "@OUT/out.scl", "--background", "@REG/" + lzw, "--fit-background", "cover"},
         Expect::Done, ""},
        {"pngTiffStripBomb", {"png", "@REG/" + strips, "@OUT/out.png"}, Expect::Refused, strips},
        {"buildTiffStripBombCover", {"build", "@OUT/out.scl", "--background", "@REG/" + strips, "--fit-background", "cover"},
         Expect::Refused, strips},
        {"pngTiffTileBomb", {"png", "@REG/" + tiles, "@OUT/out.png"}, Expect::Refused, tiles},
        {"buildTiffTileBombContain", {"build", "@OUT/out.scl", "--background", "@REG/" + tiles, "--fit-background", "contain"},
         Expect::Refused, tiles},
        // Projects far over the project's budget in a small file, refused before anything is
        // unpacked: an entry of 250 MB, six of 42 MB, an 8192 x 8192 PNG used as it is.
        {"inspectProjectEntry250MB", {"inspect", "@IN/entry-250mb.quorvane"}, Expect::Refused, "entry-250mb.quorvane"},
        {"extractProjectEntry250MB", {"extract", "@IN/entry-250mb.quorvane", "@OUT/parts"}, Expect::Refused,
         "entry-250mb.quorvane"},
        {"buildFromProjectEntry250MB", {"build", "@OUT/y.quorvane", "--from", "@IN/entry-250mb.quorvane"},
         Expect::Refused, "entry-250mb.quorvane"},
        {"inspectProjectSixEntries42MB", {"inspect", "@IN/six-entries-42mb.quorvane"}, Expect::Refused,
         "six-entries-42mb.quorvane"},
        {"extractProjectSixEntries42MB", {"extract", "@IN/six-entries-42mb.quorvane", "@OUT/parts"}, Expect::Refused,
         "six-entries-42mb.quorvane"},
        {"buildFromProjectSixEntries42MB", {"build", "@OUT/y.quorvane", "--from", "@IN/six-entries-42mb.quorvane"},
         Expect::Refused, "six-entries-42mb.quorvane"},
        {"inspectProjectPng8192", {"inspect", "@IN/png-8192.quorvane"}, Expect::Refused, "png-8192.quorvane"},
        {"extractProjectPng8192", {"extract", "@IN/png-8192.quorvane", "@OUT/parts"}, Expect::Refused, "png-8192.quorvane"},
        {"buildFromProjectPng8192", {"build", "@OUT/y.scl", "--from", "@IN/png-8192.quorvane"}, Expect::Refused,
         "png-8192.quorvane"},
        // Inputs that are not regular files.
        {"inspectDevZero", {"inspect", "/dev/zero"}, Expect::Refused, "/dev/zero"},
        {"pngDevZero", {"png", "/dev/zero", "@OUT/out.png"}, Expect::Refused, "/dev/zero"},
        {"extractDevZero", {"extract", "/dev/zero", "@OUT/parts"}, Expect::Refused, "/dev/zero"},
        {"buildFromDevZero", {"build", "@OUT/out.scl", "--from", "/dev/zero"}, Expect::Refused, "/dev/zero"},
        {"inspectFifo", {"inspect", "@IN/fifo"}, Expect::Refused, "fifo"},
        {"pngFifo", {"png", "@IN/fifo", "@OUT/out.png"}, Expect::Refused, "fifo"},
        {"previewBackgroundFifo", {"preview", "@OUT/out.png", "--background", "@IN/fifo"}, Expect::Refused, "fifo"},
        // A strip 3000 glyphs wide at 1000 pixels: its size is known before anything is drawn.
        {"stripEleventhThreeThousandW",
         {"strip", "time-digits", "@OUT/out.bmp", "--font", "DejaVu Sans", "--size", "1000", "--eleventh", kWide},
         Expect::Refused, ""},
    };
}

double EnvNumber(const char* name, double fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atof(v) : fallback;
}

class Budget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(Budget, HoldsOnHostileInput) {
    const BudgetCase& c = GetParam();
    const std::string inputs = QV_HOSTILE_DIR;
    ASSERT_TRUE(fs::exists(inputs + "/fifo")) << "run qv-make-hostile-inputs " << inputs << " first";
    // One folder per run: two runs of the table (two builds measured at once) keep apart.
    const fs::path out = fs::path(QV_BINARY_DIR) / "budget-out" / (c.name + "." + std::to_string(getpid()));
    fs::remove_all(out);
    fs::create_directories(out);
    std::vector<std::string> args;
    for (std::string a : c.args) {
        if (a.rfind("@IN/", 0) == 0) a = inputs + "/" + a.substr(4);
        if (a.rfind("@OUT/", 0) == 0) a = (out / a.substr(5)).string();
        if (a.rfind("@REG/", 0) == 0) a = std::string(QV_REGRESSIONS_DIR) + "/" + a.substr(5);
        args.push_back(a);
    }
    const char* other = std::getenv("QV_BUDGET_CLI");
    const std::string program = other && *other ? other : QV_CLI_PROGRAM;
    ChildCaps caps;
    caps.rssMb = static_cast<int64_t>(EnvNumber("QV_BUDGET_CAP_MB", 2 * kMaxMb));
    caps.cpuSeconds = EnvNumber("QV_BUDGET_CAP_CPU", 2 * kMaxCpu);
    caps.wallSeconds = EnvNumber("QV_BUDGET_CAP_WALL", 3 * caps.cpuSeconds);
    const ChildResult r = RunChild(program, args, (out.string() + ".err"), caps);
    fs::remove_all(out);  // some outputs of a runaway command are hundreds of megabytes
    fs::remove(out.string() + ".err");

    const std::string firstLine = r.err.substr(0, r.err.find('\n'));
    std::printf("budget: %-30s %-22s peak %7.1f MB  cpu %6.2f s  wall %6.2f s  %s\n", c.name.c_str(),
                r.Status().c_str(), r.peakMb, r.cpuSeconds, r.wallSeconds, firstLine.c_str());
    std::fflush(stdout);

    ASSERT_TRUE(r.killedFor.empty()) << "killed at the " << r.killedFor << " cap, far past the budget";
    ASSERT_EQ(r.signal, 0) << "ended by signal " << r.signal << ": " << r.err;
    const bool refused = r.exitCode != 0;
    if (c.expect == Expect::Done) {
        EXPECT_EQ(r.exitCode, 0) << r.err;
    } else if (c.expect == Expect::Refused) {
        EXPECT_EQ(r.exitCode, 1) << r.err;
    }
    if (refused) {
        EXPECT_EQ(r.exitCode, 1) << "a refusal is exit 1: " << r.err;
        EXPECT_LE(r.peakMb, kRefusalMaxMb) << "a refusal's peak memory";
        EXPECT_LE(r.cpuSeconds, kRefusalMaxCpu) << "a refusal's CPU time";
        EXPECT_FALSE(firstLine.empty()) << "a refusal says why";
        if (!c.named.empty()) {
            EXPECT_NE(r.err.find(c.named), std::string::npos) << "the message names " << c.named;
        }
    } else {
        EXPECT_LE(r.peakMb, kMaxMb) << "peak memory";
        EXPECT_LE(r.cpuSeconds, c.maxCpu) << "CPU time";
    }
}

INSTANTIATE_TEST_SUITE_P(HostileInputs, Budget, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<BudgetCase>& param) { return param.param.name; });

}  // namespace
}  // namespace qv::test

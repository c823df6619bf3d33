// The command-line tool with PNG, JPEG, HEIF and WebP parts, alpha and the automatic transparent colour,
// --parts with several kinds of file, --fit-background and the limits of what is read.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "clock/ClockFile.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/PngDecode.h"
#include "tests/support/PngEncode.h"
#include "tests/support/TestBmp.h"
#include "tests/support/LoadableNames.h"
#ifndef _WIN32
#include "tests/support/ChildRun.h"
#endif

namespace qv::test {
namespace {

const std::string kPrefix = "quorvane-cli: ";

// 4 x 2: the left half transparent, the right half opaque in `colour` (0xRRGGBB).
Bytes HalfTransparentPng(uint32_t colour) {
    // Pixels are 0xAARRGGBB. Columns 0 and 1 get alpha 0, columns 2 and 3 get alpha FF, so
    // 0x102030 becomes 0xFF102030 on the right.
    return EncodePng(4, 2, [colour](int32_t x, int32_t) { return x < 2 ? 0u : 0xFF000000u | colour; });
}

// The transparent colour of a clock file, RRGGBB.
uint32_t KeyOf(const Bytes& file) {
    const ClockFileInfo info = ReadClockFile(file);
    // Red is widened before its shift so that the arithmetic is unsigned. Red FF, green 00 and
    // blue FF give 0xFF00FF, the form of the keys in the cases below.
    return (uint32_t{info.red} << 16) | (uint32_t{info.green} << 8) | info.blue;
}

// Without alpha in any part the key is white. A part with alpha makes build choose a colour that
// the parts do not use, and --transparent overrides that choice.
TEST(CliPicture, AlphaPicksAKeyUnlessOneIsGivenAndWhiteStaysWithoutAlpha) {
    ScratchDir dir;
    WriteFile(dir / "alpha.png", HalfTransparentPng(0x102030));
    WriteFile(dir / "magenta.png", EncodePng(2, 2, [](int32_t, int32_t) { return 0xFFFF00FFu; }, false));
    WriteFile(dir / "plain.bmp", MakeBmp(2, 2, 24, [](int32_t, int32_t) { return RGB(1, 2, 3); }));
    struct Case {
        std::vector<std::string> parts;
        std::vector<std::string> extra;
        uint32_t key;
    } cases[] = {
        {{"--background", "plain.bmp"}, {}, 0xFFFFFF},
        {{"--background", "alpha.png"}, {}, 0xFF00FF},
        // A part using FF00FF moves the key on, whichever comes first.
        {{"--background", "alpha.png", "--weekday", "magenta.png"}, {}, 0x00FF00},
        {{"--background", "magenta.png", "--weekday", "alpha.png"}, {}, 0x00FF00},
        {{"--background", "alpha.png"}, {"--transparent", "123456"}, 0x123456},
    };
    // The text parts as plain pictures (the options above win), so that no text style is drawn.
    std::filesystem::create_directory(dir.Path() / "text");
    // The background is left out because each case names its own. A case that also gives --weekday
    // overrides the strip written here.
    for (const char* part : {"time-digits", "time-colon", "date-digits", "date-slash", "weekday"})
        WriteFile(dir / ("text/" + std::string(part) + ".bmp"),
                  MakeBmp(8, 2, 24, [](int32_t, int32_t) { return RGB(1, 2, 3); }));
    for (const Case& c : cases) {
        std::vector<std::string> args = {"build", dir / "t.scl", "--parts", dir / "text"};
        // Words that begin with a dash are options and pass unchanged, while the others are file
        // names and get the scratch folder in front. The extra words are added separately, since a
        // value such as 123456 would otherwise become a path.
        for (const std::string& p : c.parts) args.push_back(p[0] == '-' ? p : dir / p);
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const CliResult r = RunTool(args);
        // Every case writes the same t.scl, so a failed build must stop the test here. Otherwise
        // the key of the case before would be read.
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(KeyOf(ReadFile(dir / "t.scl")), c.key) << c.parts.back();
    }
}

// The opaque half is itself FF00FF, so the automatic key has to move on to 00FF00. If it stayed
// magenta, the two halves could not be told apart in the flattened picture.
TEST(CliPicture, PngCommandFlattensToTheGivenOrTheAutomaticKey) {
    ScratchDir dir;
    WriteFile(dir / "alpha.png", HalfTransparentPng(0xFF00FF));
    for (const auto& [extra, key] : std::vector<std::pair<std::vector<std::string>, uint32_t>>{
             {{}, RGB(0x00, 0xFF, 0x00)}, {{"--transparent", "0000FE"}, RGB(0, 0, 0xFE)}}) {
        std::vector<std::string> args = {"png", dir / "alpha.png", dir / "out.png"};
        args.insert(args.end(), extra.begin(), extra.end());
        const CliResult r = RunTool(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const DecodedPng png = DecodePng(ReadFile(dir / "out.png"));
        ASSERT_TRUE(png.ok);
        // Pixel (0, 0) lies in the transparent half and must have become the key. Pixel (3, 1)
        // lies in the opaque half and must keep its colour under either key.
        EXPECT_EQ(png.At(0, 0), key);
        EXPECT_EQ(png.At(3, 1), RGB(0xFF, 0x00, 0xFF));
    }
}

TEST(CliPicture, PartsFolderTakesEveryKindButOnlyOneAPart) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.Path() / "parts");
    WriteFile(dir / "parts/background.png", EncodePng(30, 20, [](int32_t, int32_t) { return 0xFF336699u; }, false));
    WriteFile(dir / "parts/weekday.jpeg", ReadFile(std::string(QV_SOURCE_DIR) + "/tests/import/fixtures/cjpeg-baseline.jpg"));
    CliResult r = RunTool({"build", dir / "t.scl", "--parts", dir / "parts"});
    ASSERT_EQ(r.status, 0) << r.err;
    const ClockFileInfo info = ReadClockFile(ReadFile(dir / "t.scl"));
    EXPECT_EQ(info.width, 30);
    EXPECT_EQ(info.groups[2].parts.back().png.width, 48u);

    WriteFile(dir / "parts/background.bmp", MakeBmp(2, 2, 24, [](int32_t, int32_t) { return 0u; }));
    r = RunTool({"build", dir / "t2.scl", "--parts", dir / "parts"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kPrefix + "The folder " + (dir / "parts") +
                         " holds more than one picture for --background (background.bmp, background.png); keep one.\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "t2.scl"));

    // .dib is a BMP too: found, and in the way of a second background as well.
    std::filesystem::remove(dir / "parts/background.bmp");
    std::filesystem::remove(dir / "parts/background.png");
    WriteFile(dir / "parts/background.dib", MakeBmp(7, 5, 24, [](int32_t, int32_t) { return 0u; }));
    r = RunTool({"build", dir / "t3.scl", "--parts", dir / "parts"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadClockFile(ReadFile(dir / "t3.scl")).width, 7);
}

// HEIF, AVIF and WebP backgrounds build, named or found in --parts by their extensions, at the
// picture's size (turned as the file says) or fitted to the screen.
TEST(CliPicture, HeifAvifAndWebPBackgroundsBuild) {
    const std::string fixtures = std::string(QV_SOURCE_DIR) + "/tests/import/fixtures/";
    const struct {
        const char* file;
        const char* fit;
        uint32_t width, height;
    } cases[] = {
        {"heic-8bit.heic", "none", 128, 64},  {"heic-irot1.heic", "none", 64, 128},
        {"avif-alpha.avif", "none", 128, 64}, {"webp-lossy.webp", "none", 128, 64},
        {"webp-animated.webp", "cover", 240, 320}, {"heic-10bit.heic", "contain", 240, 320},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
#ifndef QV_HAVE_HEIF
        // A build without the HEIF reader tries the WebP pictures only.
        if (std::string(c.file).find(".webp") == std::string::npos) continue;
#endif
        ScratchDir dir;
        const CliResult r = RunTool({"build", dir / "t.scl", "--background", fixtures + c.file, "--fit-background", c.fit});
        ASSERT_EQ(r.status, 0) << r.err;
        const ClockFileInfo info = ReadClockFile(ReadFile(dir / "t.scl"));
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        const std::string name(c.file);
        std::filesystem::create_directory(dir.Path() / "parts");
        WriteFile(dir / ("parts/background" + name.substr(name.rfind('.'))), ReadFile(fixtures + c.file));
        ASSERT_EQ(RunTool({"build", dir / "p.scl", "--parts", dir / "parts", "--fit-background", c.fit}).status, 0);
        EXPECT_EQ(ReadClockFile(ReadFile(dir / "p.scl")).width, c.width);
    }
}

TEST(CliPicture, FitBackgroundCoversOrContainsTheScreen) {
    ScratchDir dir;
    WriteFile(dir / "photo.png", EncodePng(600, 400, [](int32_t x, int32_t) {
        return 0xFF000000u | (x < 300 ? 0xFF0000u : 0x0000FFu);
    }, false));
    // The photo is wider in shape than the 240 x 320 screen. Covering it takes a scale of 0.8 (480
    // x 320, wider than the screen), containing it 0.4 (240 x 160, lower than the screen). Either
    // way the finished background must have the full screen size.
    for (const char* mode : {"cover", "contain"}) {
        const CliResult r = RunTool({"build", dir / "t.scl", "--background", dir / "photo.png", "--fit-background", mode});
        ASSERT_EQ(r.status, 0) << r.err;
        const ClockFileInfo info = ReadClockFile(ReadFile(dir / "t.scl"));
        EXPECT_EQ(info.width, 240) << mode;
        EXPECT_EQ(info.height, 320) << mode;
    }
    // none keeps the picture's size; it applies to the background only.
    ASSERT_EQ(RunTool({"build", dir / "t.scl", "--background", dir / "photo.png", "--weekday", dir / "photo.png",
                       "--fit-background", "none"}).status, 0);
    const ClockFileInfo info = ReadClockFile(ReadFile(dir / "t.scl"));
    EXPECT_EQ(info.width, 600);
    EXPECT_EQ(info.groups[2].parts.back().png.width, 600u);
}

TEST(CliPicture, MessagesNameTheOptionAndTheFile) {
    ScratchDir dir;
    WriteFile(dir / "layers.psd", {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0});
    CliResult r = RunTool({"preview", dir / "p.png", "--time-digits", dir / "layers.psd"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kPrefix + "--time-digits " + (dir / "layers.psd") +
                         ": Photoshop picture: only " + test::kLoadableNames + " pictures load.\n");
    r = RunTool({"png", dir / "layers.psd", dir / "p.png"});
    EXPECT_EQ(r.err, kPrefix + (dir / "layers.psd") + ": Photoshop picture: only " + test::kLoadableNames + " pictures load.\n");
    // An ordinary true-colour TGA (no magic number) is named too, whatever its file is called.
    Bytes tga(18 + 2 * 2 * 3, 0x80);
    std::fill_n(tga.begin(), 18, 0);
    tga[2] = 2;    // true colour
    tga[12] = 2;   // 2 x 2
    tga[14] = 2;
    tga[16] = 24;  // bits a pixel
    WriteFile(dir / "photo.bmp", tga);
    r = RunTool({"png", dir / "photo.bmp", dir / "p.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kPrefix + (dir / "photo.bmp") + ": TGA picture: only " + test::kLoadableNames + " pictures load.\n");
#ifndef _WIN32
    // A failure that names the file itself is not led by the name a second time (a FIFO: POSIX only).
    const std::string pipe = dir / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string refusal = pipe + " is not a file that can be read (a folder, a device or a pipe): name a file.\n";
    EXPECT_EQ(RunTool({"png", pipe, dir / "p.png"}).err, kPrefix + refusal);
    EXPECT_EQ(RunTool({"preview", dir / "p.png", "--background", pipe}).err, kPrefix + "--background: " + refusal);
#endif
}

// ---- Limits, measured on the tool in a child process ----

#if defined(__SANITIZE_ADDRESS__)
#define QV_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_UNDER_SANITIZER 1
#endif
#endif

TEST(CliPicture, AHugeDeclaredPictureIsRefusedFastAndSmall) {
#if defined(_WIN32)
    GTEST_SKIP() << "the peak memory and CPU time are the POSIX rusage of the child (wait4)";
#elif defined(QV_UNDER_SANITIZER)
    GTEST_SKIP() << "memory and time are measured without the sanitizers";
#else
    ScratchDir dir;
    const std::string tool = std::string(QV_BINARY_DIR) + "/bin/quorvane-cli";
    ASSERT_TRUE(std::filesystem::exists(tool));
    for (const auto& [width, height] : std::vector<std::pair<uint32_t, uint32_t>>{{100000, 100000}, {16000, 16000}}) {
        // A PNG of a few hundred bytes that declares width x height RGB pixels.
        const Bytes png =
            WithPngSize(EncodePng(8, 8, [](int32_t, int32_t) { return 0xFF000000u; }, false), width, height);
        ASSERT_LT(png.size(), 400u);
        WriteFile(dir / "huge.png", png);
        // The child's CPU time, which a busy machine does not stretch: an idle one needs a few
        // hundredths of a second, most of them the program's start.
        const ChildResult r = RunChild(tool, {"png", dir / "huge.png", dir / "out.png"}, dir / "err.txt");
        EXPECT_TRUE(r.Exited(1)) << width << ": " << r.Status();
        EXPECT_LT(r.cpuSeconds, 0.5) << width;
        EXPECT_LT(r.peakMb, 64) << width << ": peak " << r.peakMb << " MB";
        std::printf("%u x %u PNG of %zu bytes: refused in %.3f s of CPU, peak %.1f MB\n", width, height, png.size(),
                    r.cpuSeconds, r.peakMb);
    }
#endif
}

}  // namespace
}  // namespace qv::test

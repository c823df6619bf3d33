// quorvane-cli build: what the editor asks about before an export comes as warnings on stderr,
// after the file is written, and the exit status stays 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "clock/ClockFile.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/JpegEncode.h"
#include "tests/support/PngEncode.h"
#include "tests/support/TestBmp.h"

namespace qv::test {
namespace {

// The pictures of the cases, made once: a phone photo's size, the screen's size and small
// strips whose widths are (or are not) multiples of their glyph counts.
class CliWarnings : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        files_ = std::make_unique<ScratchDir>();
        WriteFile(*files_ / "phone.png",
                  EncodePng(3024, 4032, [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x / 64 + y / 64); },
                            false));
        const auto solid = [](const std::string& name, int32_t w, int32_t h) {
            WriteFile(*files_ / name, MakeBmp(w, h, 24, [](int32_t, int32_t) { return 0x336699u; }));
        };
        solid("screen.bmp", 240, 320);
        solid("digits.bmp", 110, 20);  // 11 cells of 10
        solid("digits23.bmp", 23, 20);  // 11 cells of 2, 1 column left over
        solid("mark.bmp", 10, 20);
        solid("weekday.bmp", 80, 20);  // 8 cells of 10
        solid("weekday17.bmp", 17, 20);  // 8 cells of 2, 1 column left over
    }
    static void TearDownTestSuite() { files_.reset(); }

    // build OUT with the options, "F:name" standing for one of the pictures above.
    static CliResult Build(const std::string& out, const std::vector<std::string>& options,
                           const std::string& command = "build") {
        std::vector<std::string> args = {command, out};
        for (const std::string& o : options) args.push_back(o.rfind("F:", 0) == 0 ? *files_ / o.substr(2) : o);
        return RunTool(args);
    }
    static std::vector<std::string> AllParts(const std::string& digits, const std::string& weekday) {
        return {"--background", "F:screen.bmp", "--time-digits", "F:" + digits, "--time-colon", "F:mark.bmp",
                "--date-digits", "F:digits.bmp", "--date-slash", "F:mark.bmp", "--weekday", "F:" + weekday};
    }

    static std::unique_ptr<ScratchDir> files_;
};
std::unique_ptr<ScratchDir> CliWarnings::files_;

std::string Warnings(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& line : lines) s += "quorvane-cli: warning: " + line + "\n";
    return s;
}

TEST_F(CliWarnings, ABackgroundLargerThanTheScreenIsWrittenAndGetsAHintAtCover) {
    ScratchDir dir;
    const CliResult r = Build(dir / "big.scl", {"--background", "F:phone.png"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    // The text parts are made from the default style: nothing is left unloaded.
    EXPECT_EQ(r.err, Warnings({"the background is 3024 x 4032 (the screen is 240 x 320); --fit-background cover "
                               "fits it to the screen"}));
    // The file is there, whole, with the background as given.
    const ClockFileInfo info = ReadClockFile(ReadFile(dir / "big.scl"));
    EXPECT_EQ(info.width, 3024);
    EXPECT_EQ(info.height, 4032);
}

TEST_F(CliWarnings, AFitBackgroundSaysNothingOfTheSizeAndAnAskedForNoneGetsNoHint) {
    ScratchDir dir;
    CliResult r = Build(dir / "cover.scl", {"--background", "F:phone.png", "--fit-background", "cover"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadClockFile(ReadFile(dir / "cover.scl")).width, 240);

    r = Build(dir / "none.scl", {"--background", "F:phone.png", "--fit-background", "none"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, Warnings({"the background is 3024 x 4032 (the screen is 240 x 320)"}));
}

TEST_F(CliWarnings, ADesignWithNothingToAskAboutBuildsSilently) {
    ScratchDir dir;
    std::vector<std::string> options = AllParts("digits.bmp", "weekday.bmp");
    for (const char* o : {"--time", "10,10", "--date", "10,100"}) options.emplace_back(o);
    const CliResult r = Build(dir / "fine.scl", options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, "");
}

TEST_F(CliWarnings, DroppedColumnsAndATimeBeyondTheBackground) {
    ScratchDir dir;
    std::vector<std::string> options = AllParts("digits23.bmp", "weekday17.bmp");
    // The time: four digit cells of 2 and the colon's 10 from 230,300, so 18 wide and 20 high.
    for (const char* o : {"--time", "230,300", "--date", "10,100"}) options.emplace_back(o);
    const CliResult r = Build(dir / "off.scl", options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, Warnings({
                         "the width 23 of the part time digits (--time-digits) is no multiple of its 11 glyphs: the 1 "
                         "rightmost column is not used",
                         "the width 17 of the part weekday (--weekday) is no multiple of its 8 glyphs: the 1 rightmost "
                         "column is not used",
                         "the time reaches beyond the background: its glyphs cover 230,300 to 248,320 of 240 x 320",
                     }));
    EXPECT_NO_THROW(ReadClockFile(ReadFile(dir / "off.scl")));
}

// The preview is a picture of the layout; like the window, only the export asks.
TEST_F(CliWarnings, PreviewWarnsAboutNothing) {
    ScratchDir dir;
    const CliResult r = Build(dir / "big.png", {"--background", "F:phone.png"}, "preview");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, "");
}

// A failed build prints its error and no warnings.
TEST_F(CliWarnings, AFailedBuildPrintsNoWarnings) {
    ScratchDir dir;
    const CliResult r = Build(dir / "no/such/dir/x.scl", {"--background", "F:phone.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
}

// A photo cut short: every command that reads it warns, in the user's language, names the file
// and the rows read, and goes on (exit 0); under --strict the warning fails the command (exit 1)
// and the output is written all the same.
TEST(CliDamagedPicture, EveryCommandWarnsAndStrictFails) {
    ScratchDir dir;
    const std::string cut = dir / "cut.jpg";
    WriteFile(cut, CutShortJpeg(240, 320, 0.55));
    ClockDesign reference;
    reference.LoadPart(Background, cut);
    ASSERT_TRUE(reference.Part(Background).damage);
    const std::string rows = std::to_string(reference.Part(Background).damage->number);
    const std::string percent = std::to_string(reference.Part(Background).damage->number * 100 / 320);
    const std::string english = "quorvane-cli: warning: the part background (--background): the picture " + FullPathName(cut) +
                                " is damaged or cut short: only " + rows + " of its 320 rows could be read (" + percent +
                                "%); the rest is missing or garbled\n";
    const std::string japanese = "quorvane-cli: 警告: 部品 --background: 画像 " + FullPathName(cut) +
                                 " は壊れているか途中で切れています。320 行のうち " + rows + " 行（" + percent +
                                 "%）しか読めず、残りは欠けているか乱れています\n";
    const std::vector<std::vector<std::string>> commands = {
        {"png", cut, dir / "out.png"},
        {"preview", dir / "preview.png", "--background", cut},
        {"build", dir / "out.scl", "--background", cut},
        {"build", dir / "out.quorvane", "--background", cut},
    };
    for (const std::vector<std::string>& command : commands) {
        for (const bool strict : {false, true}) {
            for (const bool inJapanese : {false, true}) {
                SCOPED_TRACE(command[0] + " " + command[1] + (strict ? " --strict" : "") + (inJapanese ? " ja" : " en"));
                const std::string output = command[0] == "png" ? command[2] : command[1];
                std::filesystem::remove(output);
                std::vector<std::string> args = command;
                if (strict) args.push_back("--strict");
                const CliResult r = RunBuiltTool({inJapanese ? "LANGUAGE=ja" : "LANGUAGE=en"}, args);
                EXPECT_EQ(r.status, strict ? 1 : 0) << r.err;
                EXPECT_NE(r.err.find(inJapanese ? japanese : english), std::string::npos) << r.err;
                EXPECT_TRUE(std::filesystem::exists(output));
            }
        }
    }
    // A whole photo gives no warning of its own, and --strict passes when nothing is warned about.
    WriteFile(dir / "whole.jpg", CutShortJpeg(240, 320, 1.0));
    const CliResult whole = RunTool({"png", "--strict", dir / "whole.jpg", dir / "whole.png"});
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.err, "");
}

}  // namespace
}  // namespace qv::test

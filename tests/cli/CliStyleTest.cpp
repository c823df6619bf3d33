// quorvane-cli's text style: the --text-* options reach the strips that build, preview and strip
// draw by one path, the text parts not given are made from the style, and --time auto and
// --date auto make a whole face from a photo in one command. (The style's bad values and their
// one-line usage errors are rows of the usage table in CliTest.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "clock/ClockFile.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/PngEncode.h"
#include "tests/support/TestBmp.h"
#include "text/TextStrip.h"

namespace qv::test {
namespace {


std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// strip with the --text-* options draws, byte for byte, what its own options draw for the same
// look: the options land in the style's font, sizes, colours, outline, edges and names.
TEST(CliStyle, StripTextOptionsDrawWhatTheStripsOwnOptionsDraw) {
    struct Case {
        const char* kind;
        std::vector<std::string> text, own;
    };
    const Case cases[] = {
        // The date's size and the names are the face's; a strip of the time leaves them aside.
        {"time-digits",
         {"--text-names", "ja", "--text-font", "DejaVu Sans", "--text-time-size", "30", "--text-colour", "112233", "--text-outline",
          "445566:3", "--text-antialias", "FFFFFF", "--text-date-size", "5"},
         {"--font", "DejaVu Sans", "--size", "30", "--colour", "112233", "--outline", "445566:3", "--antialias",
          "FFFFFF"}},
        // The default style: DejaVu Sans Bold, white, a 2 px black outline, time 48 px.
        {"time-colon", {"--text-colour", "FFFFFF"}, {"--font", "DejaVu Sans:style=Bold", "--size", "48", "--colour",
                                                "FFFFFF", "--outline", "000000:2"}},
        // W 0 is no outline; the date's size; the names set the date line's height.
        {"date-digits",
         {"--text-font", "IPAGothic", "--text-date-size", "17", "--text-outline", "FF0000:0", "--text-names", "ja",
          "--text-colour", "00FF00"},
         {"--font", "IPAGothic", "--size", "17", "--colour", "00FF00", "--names", "日,月,火,水,木,金,土,"}},
        {"date-slash",
         {"--text-outline", "none", "--text-names", "A,B,C,D,E,F,Gy"},
         {"--font", "DejaVu Sans:style=Bold", "--size", "24", "--colour", "FFFFFF", "--names", "A,B,C,D,E,F,Gy"}},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const CliResult text = RunTool(Joined({"strip", c.kind, dir / "text.bmp"}, c.text));
        ASSERT_EQ(text.status, 0) << text.err;
        const CliResult own = RunTool(Joined({"strip", c.kind, dir / "own.bmp"}, c.own));
        ASSERT_EQ(own.status, 0) << own.err;
        EXPECT_EQ(ReadFile(dir / "text.bmp"), ReadFile(dir / "own.bmp"));
    }
}

// build makes every text part that is not given from the style, each as strip draws it with the
// same options; a part given as a picture stays that picture.
TEST(CliStyle, BuildMakesTheTextPartsNotGivenAsStripDrawsThem) {
    ScratchDir dir;
    const std::vector<std::string> style = {"--text-font", "DejaVu Serif:style=Bold", "--text-time-size", "40",
                                            "--text-date-size", "20", "--text-colour", "FFD760", "--text-outline",
                                            "none", "--text-shadow", "2,2,000000", "--text-names", "en"};
    WriteFile(dir / "colon.bmp", MakeBmp(7, 40, 24, [](int32_t, int32_t) { return 0x336699u; }));
    const CliResult r = RunTool(Joined({"build", dir / "face.scl", "--transparent", "FF00FF", "--time-colon",
                                        dir / "colon.bmp"},
                                       style));
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(RunTool({"extract", dir / "face.scl", dir / "parts"}).status, 0);
    for (const char* kind : {"time-digits", "date-digits", "date-slash", "weekday"}) {
        SCOPED_TRACE(kind);
        const std::string strip = dir / (std::string(kind) + ".bmp");
        const CliResult s = RunTool(Joined({"strip", kind, strip}, style));
        ASSERT_EQ(s.status, 0) << s.err;
        EXPECT_EQ(ReadFile(dir / ("parts/" + std::string(kind) + ".bmp")), ReadFile(strip));
    }
    const ClockFileInfo info = ReadClockFile(ReadFile(dir / "face.scl"));
    const PartRecordInfo& colon = info.groups.at(1).parts.at(1);
    EXPECT_EQ(colon.glyphWidth, 7);
    EXPECT_EQ(colon.height, 40);
}

// A photo-like background: a dark sky over a busy lower half, larger than the screen.
Bytes Photo() {
    return EncodePng(600, 900, [](int32_t x, int32_t y) {
        const uint32_t sky = static_cast<uint32_t>(20 + y / 12);
        const uint32_t ground = static_cast<uint32_t>((x * 7 + y * 13) % 97 + ((x / 9 + y / 5) % 2) * 120);
        const uint32_t v = y < 450 ? sky : ground;
        return 0xFF000000u | (v << 16) | (v << 8) | std::min<uint32_t>(255, v + 40);
    }, false);
}

struct Box {
    int32_t left, top, right, bottom;
};
// Where a group's glyphs lie on the screen: the digits' four cells and the other parts' one each,
// side by side from the group's offset (the time: 12:34; the date: 12/14 and a weekday).
Box GroupBox(const GroupRecordInfo& g) {
    int32_t width = 0, height = 0;
    for (const PartRecordInfo& p : g.parts) {
        width += p.glyphWidth * (p.glyphCount == 11 ? 4 : 1);
        height = std::max(height, p.height);
    }
    return {g.x, g.y, g.x + width, g.y + height};
}

// The face from a photo in one command: the background fitted, the five text parts made from the
// default style, the time and the date placed on the screen, centred, the date under the time;
// nothing to warn about.
TEST(CliStyle, AFaceFromAPhotoInOneCommand) {
    ScratchDir dir;
    WriteFile(dir / "photo.png", Photo());
    const std::vector<std::string> options = {"--background", dir / "photo.png", "--fit-background", "cover",
                                              "--time", "auto", "--date", "auto"};
    const CliResult r = RunTool(Joined({"build", dir / "face.scl"}, options));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const ClockFileInfo info = ReadClockFile(ReadFile(dir / "face.scl"));
    EXPECT_EQ(info.width, 240);
    EXPECT_EQ(info.height, 320);
    ASSERT_EQ(info.groups.size(), 3u);
    for (const GroupRecordInfo& g : info.groups)
        for (const PartRecordInfo& p : g.parts) {
            SCOPED_TRACE(p.kind);
            EXPECT_GT(p.glyphWidth, 4) << "every part is loaded and drawn";
            EXPECT_GT(p.height, 10);
        }
    const Box time = GroupBox(info.groups[1]);
    const Box date = GroupBox(info.groups[2]);
    for (const Box& b : {time, date}) {
        EXPECT_GE(b.left, 0);
        EXPECT_LE(b.right, 240);
        EXPECT_GE(b.top, 0);
        EXPECT_LE(b.bottom, 320);
        EXPECT_LE(std::abs(b.left - (240 - b.right)), 1) << "centred";
    }
    EXPECT_GE(date.top, time.bottom) << "the date under the time";
    // The time's and the date's parts are each of one height (one line, one baseline).
    for (const GroupRecordInfo& g : {info.groups[1], info.groups[2]})
        for (const PartRecordInfo& p : g.parts) EXPECT_EQ(p.height, g.parts.front().height);

    // One offset given, the other auto: the given one is kept, the other placed as before.
    const CliResult mixed =
        RunTool(Joined({"build", dir / "mixed.scl"},
                       {"--background", dir / "photo.png", "--fit-background", "cover", "--time", "auto", "--date",
                        "5,300"}));
    ASSERT_EQ(mixed.status, 0) << mixed.err;
    const ClockFileInfo m = ReadClockFile(ReadFile(dir / "mixed.scl"));
    EXPECT_EQ(m.groups.at(1).x, info.groups[1].x);
    EXPECT_EQ(m.groups.at(1).y, info.groups[1].y);
    EXPECT_EQ(m.groups.at(2).x, 5);
    EXPECT_EQ(m.groups.at(2).y, 300);

    // A styled face never placed is placed as by auto (the editor's rule); a face placed before
    // keeps its offsets when restyled; a point given is put last.
    ASSERT_EQ(RunTool(Joined({"build", dir / "placed.quorvane"},
                             {"--background", dir / "photo.png", "--fit-background", "cover", "--date", "5,300"}))
                  .status,
              0);
    const struct {
        const char* name;
        std::vector<std::string> options;
        int32_t timeX, timeY, dateX, dateY;
    } cases[] = {
        {"nothing given", {"--background", dir / "photo.png", "--fit-background", "cover"},
         info.groups[1].x, info.groups[1].y, info.groups[2].x, info.groups[2].y},
        {"the time given", {"--background", dir / "photo.png", "--fit-background", "cover", "--time", "10,20"},
         10, 20, info.groups[2].x, info.groups[2].y},
        {"restyled after a placing", {"--from", dir / "placed.quorvane", "--text-colour", "FFD760"},
         info.groups[1].x, info.groups[1].y, 5, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult built = RunTool(Joined({"build", dir / "rule.scl"}, c.options));
        ASSERT_EQ(built.status, 0) << built.err;
        const ClockFileInfo f = ReadClockFile(ReadFile(dir / "rule.scl"));
        EXPECT_EQ(f.groups.at(1).x, c.timeX);
        EXPECT_EQ(f.groups.at(1).y, c.timeY);
        EXPECT_EQ(f.groups.at(2).x, c.dateX);
        EXPECT_EQ(f.groups.at(2).y, c.dateY);
    }
}

// The style given on the command line is the project's: inspect shows it, and a build from the
// project starts from it (an option changes one field, the others stay).
TEST(CliStyle, TheStyleTravelsThroughAProject) {
    ScratchDir dir;
    WriteFile(dir / "photo.png", Photo());
    const CliResult made = RunTool({"build", dir / "face.quorvane", "--background", dir / "photo.png",
                                    "--fit-background", "cover", "--time", "auto", "--date", "auto",
                                    "--text-colour", "FFD760", "--text-shadow", "2,3,102030", "--text-names", "ja"});
    ASSERT_EQ(made.status, 0) << made.err;
    const Json style = ParseJson(RunTool({"inspect", "--json", dir / "face.quorvane"}).out)["style"];
    EXPECT_EQ(style["fill"].string, "FFD760");
    EXPECT_EQ(style["shadow"]["dy"].number, 3);
    EXPECT_EQ(style["names"].array.at(0).string, "日");

    const CliResult again = RunTool({"build", dir / "again.quorvane", "--from", dir / "face.quorvane",
                                     "--text-time-size", "60"});
    ASSERT_EQ(again.status, 0) << again.err;
    const Json changed = ParseJson(RunTool({"inspect", "--json", dir / "again.quorvane"}).out)["style"];
    EXPECT_EQ(changed["timeSize"].number, 60);
    EXPECT_EQ(changed["fill"].string, "FFD760");
    EXPECT_EQ(changed["shadow"]["dy"].number, 3);
    EXPECT_EQ(changed["names"].array.at(0).string, "日");
}

// White text without an outline on a white photo is hard to read: the build says so for both
// lines with the figures and the fix; with the default outline it is silent.
TEST(CliStyle, WhiteTextWithoutOutlineOnAWhitePhotoIsWarnedAbout) {
    ScratchDir dir;
    WriteFile(dir / "white.png", EncodePng(240, 320, [](int32_t, int32_t) { return 0xFFF8F8F8u; }, false));
    const std::vector<std::string> common = {"--background", dir / "white.png", "--time", "auto", "--date", "auto"};
    const CliResult bare = RunTool(Joined({"build", dir / "bare.scl", "--text-outline", "none"}, common));
    ASSERT_EQ(bare.status, 0) << bare.err;
    for (const char* line : {"the time is hard to read", "the date is hard to read"})
        EXPECT_NE(bare.err.find(line), std::string::npos) << line << " in " << bare.err;
    // F8F8F8 against white: (1 + 0.05) / (0.9387 + 0.05) = 1.06, shown rounded down.
    EXPECT_NE(bare.err.find("FFFFFF has a contrast of 1.0:1"), std::string::npos) << bare.err;
    EXPECT_NE(bare.err.find("--text-outline 000000:2"), std::string::npos) << bare.err;

    const CliResult outlined = RunTool(Joined({"build", dir / "outlined.scl"}, common));
    ASSERT_EQ(outlined.status, 0) << outlined.err;
    EXPECT_EQ(outlined.err, "");
}

}  // namespace
}  // namespace qv::test

// The built quorvane-cli words its failures in English, and in Japanese when the language
// settings ask for it: a missing input, an output in a folder that does not exist and a clock
// file cut short, a JPEG without a picture, a GIF cut short and a project whose entry is damaged,
// each in both languages, from the program run under those settings; a command
// line it does not understand and the warnings of build in Japanese too; the arguments reach
// the program as given and its standard output comes back apart from standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "clock/ClockFile.h"
#include "platform/Streams.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/TestBmp.h"

namespace qv::test {
namespace {

TEST(CliLanguage, TheProgramSpeaksTheLanguageTheSettingsAskFor) {
    ScratchDir dir;
    ASSERT_EQ(RunTool({"build", dir / "night.scl"}).status, 0);
    const Bytes whole = ReadFile(dir / "night.scl");
    const Bytes cut(whole.begin(), whole.begin() + 100);
    WriteFile(dir / "cut.scl", cut);
    // What the reader says about the cut file, given after the plain sentence.
    std::string detail;
    try {
        (void)ReadClockFile(cut);
        FAIL() << "the cut file reads";
    } catch (const EClockFileError& e) {
        detail = std::to_string(e.Offset()) + ": " + e.Data().detail;
    }
    const std::string missing = dir / "nosuch.scl";
    const std::string unwritable = dir / "no-such-folder/x.scl";
    const std::string damaged = dir / "cut.scl";
    const std::string jpeg = dir / "broken.jpg";
    WriteFile(jpeg, Bytes{0xFF, 0xD8, 0xFF, 0xD9});  // a start and an end, no frame between
    const std::string gif = dir / "cut.gif";
    WriteFile(gif, Bytes{'G', 'I', 'F', '8', '9', 'a', 16, 0, 16});
    // A project whose face.json is packed and then damaged: libzip's own words in English.
    const std::string project = dir / "bad-entry.quorvane";
    ASSERT_EQ(RunTool({"build", project}).status, 0);
    Bytes packed = ReadFile(project);
    const std::string name = "face.json";
    const auto at = std::search(packed.begin(), packed.end(), name.begin(), name.end());
    ASSERT_NE(at, packed.end());
    at[static_cast<std::ptrdiff_t>(name.size()) + 3] ^= 0x55;  // inside its deflated data (no extra field)
    WriteFile(project, packed);

    struct Case {
        std::vector<std::string> args;
        std::string english;
        std::string japanese;
    };
    const Case cases[] = {
        {{"inspect", missing},
         "Cannot open the file " + missing + ": there is no such file or folder.",
         "ファイル " + missing + " を開けません。そのようなファイルやディレクトリはありません"},
        // English weekday names: the failure to write is the subject, whatever the language.
        {{"build", unwritable, "--text-names", "en"},
         "Cannot write the file " + unwritable + ": there is no such file or folder.",
         "ファイル " + unwritable + " を書き出せません。そのようなファイルやディレクトリはありません"},
        {{"inspect", damaged},
         "Cannot read the file " + damaged + ": the clock file is damaged (offset " + detail + ").",
         "ファイル " + damaged + " を読み込めません。時計ファイルが途中で切れています（オフセット 100 で終わっています）"},
        {{"build", dir / "o.scl", "--background", jpeg},
         "--background " + jpeg + ": The JPEG file holds no picture.",
         "--background " + jpeg + ": JPEG ファイルには画像がありません"},
        {{"build", dir / "o.scl", "--background", gif},
         "--background " + gif + ": The GIF file ends before its picture does.",
         "--background " + gif + ": GIF ファイルは画像の途中で終わっています"},
        {{"inspect", project},
         "Cannot read the file " + project + ": the entry \"face.json\" of the project cannot be read: Zlib error: data error.",
         "ファイル " + project + " を読み込めません。プロジェクトの項目 \"face.json\" を読み込めません。ZIP のデータが壊れています"},
    };
    // The first entry of LANGUAGE in Japanese or English decides, else the first of LC_ALL,
    // LC_MESSAGES and LANG that is set; C and nothing at all give English.
    const std::vector<std::vector<std::string>> english = {
        {}, {"LANG=C"}, {"LANGUAGE=en:ja", "LANG=ja_JP.UTF-8"}, {"LC_ALL=de_DE.UTF-8", "LANG=ja_JP.UTF-8"}};
    const std::vector<std::vector<std::string>> japanese = {
        {"LANG=ja_JP.UTF-8"}, {"LANGUAGE=fr:ja", "LANG=C"}, {"LC_MESSAGES=ja_JP.UTF-8", "LANG=C"}};
    for (const Case& c : cases) {
        for (const bool inJapanese : {false, true}) {
            for (const auto& settings : inJapanese ? japanese : english) {
                std::string shown;
                for (const std::string& s : settings) shown += s + " ";
                SCOPED_TRACE(shown + c.args[0] + " " + c.args[1]);
                const CliResult r = RunBuiltTool(settings, c.args);
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.err, "quorvane-cli: " + (inJapanese ? c.japanese : c.english) + "\n");
            }
        }
    }
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"bad-entry.quorvane", "broken.jpg", "cut.gif", "cut.scl", "night.scl"}));
}

TEST(CliLanguage, UsageErrorsAndWarningsInJapanese) {
    ScratchDir dir;
    const std::vector<std::string> japanese = {"LANGUAGE=ja"};
    const CliResult usage = RunBuiltTool(japanese, {"build", dir / "out.scl", "--time", "10"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.err,
              "quorvane-cli: --time の値 \"10\" が正しくありません。X,Y（0 以上の十進数）か auto で指定してください\n"
              "詳しくは 'quorvane-cli --help' を見てください。\n");

    // On a small background the text made from the style (English names) reaches beyond it.
    WriteFile(dir / "small.bmp", MakeBmp(40, 30, 24, [](int32_t, int32_t) { return 0x336699u; }));
    const CliResult built =
        RunBuiltTool(japanese, {"build", dir / "out.scl", "--background", dir / "small.bmp", "--text-names", "en"});
    EXPECT_EQ(built.status, 0);
    EXPECT_EQ(built.err.substr(0, built.err.find('\n') + 1),
              "quorvane-cli: 警告: 背景が 40 x 30 です（画面は 240 x 320）\n");
    EXPECT_NE(built.err.find("quorvane-cli: 警告: 時刻が背景からはみ出しています。"), std::string::npos) << built.err;
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"out.scl", "small.bmp"}));
}

// The weekday names of the default style follow the language of the messages: under Japanese
// settings the weekday strip is the one --text-names ja draws (in a font that has both scripts).
TEST(CliLanguage, TheDefaultWeekdayNamesFollowTheLanguage) {
    ScratchDir dir;
    // The weekday strip of a face built under the settings, as extract writes it.
    const auto weekday = [&dir](const std::vector<std::string>& settings, const std::string& name,
                                const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"build", dir / (name + ".scl"), "--text-font", "IPAGothic"};
        args.insert(args.end(), extra.begin(), extra.end());
        const CliResult r = RunBuiltTool(settings, args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(RunTool({"extract", dir / (name + ".scl"), dir / name}).status, 0);
        return ReadFile(dir / (name + "/weekday.bmp"));
    };
    const Bytes ja = weekday({"LANGUAGE=ja"}, "ja", {});
    const Bytes en = weekday({"LANGUAGE=en"}, "en", {});
    EXPECT_EQ(ja, weekday({"LANGUAGE=en"}, "named-ja", {"--text-names", "ja"}));
    EXPECT_EQ(en, weekday({"LANGUAGE=ja"}, "named-en", {"--text-names", "en"}));
    EXPECT_NE(ja, en);
}

// Blanks, quotes, backslashes before a quote and at the end, Japanese and nothing at all: each
// value comes back inside the usage error, byte for byte (on Windows through the quoting of the
// command line and its reading by the program).
TEST(CliLanguage, ArgumentsReachTheBuiltProgramAsGiven) {
    for (const std::string value : {"a b", "say \"hi\"", "back\\", "x\\\"y", "tab\tend \\", "時刻 10", ""}) {
        SCOPED_TRACE(value);
        const CliResult r = RunBuiltTool({"LANGUAGE=en"}, {"build", "out.scl", "--time", value});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
                  "quorvane-cli: bad number \"" + value + "\" for --time: expected X,Y with decimal numbers 0 or more or auto");
        EXPECT_EQ(r.out, "");
    }
    const CliResult version = RunBuiltTool({}, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("quorvane-cli ", 0), 0u) << version.out;
    EXPECT_EQ(version.err, "");
}

}  // namespace
}  // namespace qv::test

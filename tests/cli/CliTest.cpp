// quorvane-cli: command-line parsing, refused inputs, the png and build commands.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <cstring>
#include <optional>
#include <regex>
#include <sstream>

#include "cli/Cli.h"
#include "cli/CommandLine.h"
#include "clock/ClockFile.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "platform/TextEncoding.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/PngDecode.h"
#include "tests/support/TestBmp.h"
#include "tests/support/LoadableNames.h"

namespace qv::test {
namespace {

// Leads each error line of the tool. The tests compare whole messages, so a change of this text
// shows in nearly all of them.
const std::string kPrefix = "quorvane-cli: ";

// Most callers care about the size alone and take the default colour; the parts' widths and
// heights are what the build tests check.
void WriteSolidBmp(const std::string& path, int32_t w, int32_t h, TColor colour = 0x336699) {
    WriteFile(path, MakeBmp(w, h, 24, [colour](int32_t, int32_t) { return colour; }));
}

// ---- usage errors ----

const std::string kTryHelp = "Try 'quorvane-cli --help' for more information.\n";

// One row of the usage table. The message is compared in full, not searched for, so any change of
// wording in the tool needs the same change in its row.
struct UsageCase {
    std::vector<std::string> args;  // "OUT" stands for a file in the scratch folder, "BG" for a
                                    // 30 x 20 background BMP
    std::string message;            // the whole first line, after "quorvane-cli: "
};

// The text is quoted as it was typed, blanks and signs included, so the rows also show that the
// tool does not trim or tidy a value before it reports it.
std::string BadPoint(const std::string& text, const std::string& option) {
    return "bad number \"" + text + "\" for " + option + ": expected X,Y with decimal numbers 0 or more or auto";
}
std::string BadColour(const std::string& text) {
    return "bad colour \"" + text + "\" for --transparent: expected six hexadecimal digits RRGGBB";
}
const std::string kAtForm = ": expected \"YYYY-MM-DD HH:MM\" (24 hours), for example \"2027-01-05 03:07\"";
// Without a reason the text has the wrong form, as with a one-digit month. With one, the form is
// right but a value is out of range, and the reason stands in parentheses between the option and
// the expected form.
std::string BadAt(const std::string& text, const std::string& why = "") {
    return "bad date and time \"" + text + "\" for --at" + (why.empty() ? "" : " (" + why + ")") + kAtForm;
}
// Both bounds belong to the range: a background of 30 x 20 gives "x must be 0..30 and y 0..20", so
// the offsets 30 and 20 are still accepted and 31 and 21 are not.
std::string Outside(const std::string& place, int32_t width, int32_t height) {
    return place + " lies outside the background: x must be 0.." + std::to_string(width) + " and y 0.." +
           std::to_string(height) + " (--allow-offsets-beyond-background keeps it)";
}

// Carries no state of its own; it only ties the test body below to the rows of the table.
class CliUsage : public ::testing::TestWithParam<UsageCase> {};

// Each row must end the same way: status 2, nothing on standard output, exactly two lines on
// standard error, and a folder that holds what it held before.
TEST_P(CliUsage, ExitsWithTwoOneLineAndAPointerToTheHelp) {
    ScratchDir dir;
    // Written for every row, used or not, so that the folder's expected content is the same list
    // for the whole table.
    WriteSolidBmp(dir / "bg.bmp", 30, 20);
    std::vector<std::string> args;
    // A placeholder is replaced only when it is the whole argument; anything else, quotes and
    // backslashes included, reaches the tool as the row has it.
    for (const std::string& a : GetParam().args)
        args.push_back(a == "OUT" ? dir / "out" : a == "BG" ? dir / "bg.bmp" : a);

    const CliResult r = RunTool(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kPrefix + GetParam().message + "\n" + kTryHelp);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"bg.bmp"}) << "no output may be written";
}

// Many rows sit just beyond a limit: 1001 for a size up to 1000, 21 and -21 for a shadow within
// 20, 31 for a background 30 wide. 99999999999 does not fit 32 bits and must be refused, not
// wrapped. "1,1,000000,2" is split at its first two commas only, so the rest is reported as a bad
// colour.
INSTANTIATE_TEST_SUITE_P(
    Table, CliUsage,
    ::testing::Values(
        UsageCase{{}, "no command given"}, UsageCase{{"frobnicate"}, "unknown command \"frobnicate\""},
        UsageCase{{"png"}, "png needs INPUT OUTPUT.png"},
        UsageCase{{"png", "BG"}, "png needs INPUT OUTPUT.png"},
        UsageCase{{"png", "BG", "OUT", "extra"}, "unexpected argument \"extra\" for png"},
        UsageCase{{"png", "BG", "OUT", "--time", "1,1"}, "unknown option \"--time\" for png"},
        UsageCase{{"build"}, "build needs OUTPUT"},
        UsageCase{{"build", "OUT", "--bogus"}, "unknown option \"--bogus\" for build"},
        UsageCase{{"build", "OUT", "-x"}, "unknown option \"-x\" for build"},
        UsageCase{{"build", "OUT", "--json"}, "unknown option \"--json\" for build"},
        UsageCase{{"build", "OUT", "--background"}, "option --background needs a value"},
        UsageCase{{"build", "OUT", "--time"}, "option --time needs a value"},
        UsageCase{{"build", "OUT", "--time", "10"}, BadPoint("10", "--time")},
        UsageCase{{"build", "OUT", "--time", "a,b"}, BadPoint("a,b", "--time")},
        UsageCase{{"build", "OUT", "--time", "-1,0"}, BadPoint("-1,0", "--time")},
        UsageCase{{"build", "OUT", "--time", "+1,0"}, BadPoint("+1,0", "--time")},
        UsageCase{{"build", "OUT", "--time", "1,2,3"}, BadPoint("1,2,3", "--time")},
        UsageCase{{"build", "OUT", "--time", " 1,2"}, BadPoint(" 1,2", "--time")},
        UsageCase{{"build", "OUT", "--time", "1,"}, BadPoint("1,", "--time")},
        UsageCase{{"build", "OUT", "--date", "99999999999,0"}, BadPoint("99999999999,0", "--date")},
        UsageCase{{"build", "OUT", "--transparent", "FFFFF"}, BadColour("FFFFF")},
        UsageCase{{"build", "OUT", "--transparent", "FFFFFFF"}, BadColour("FFFFFFF")},
        UsageCase{{"build", "OUT", "--transparent", "GG0000"}, BadColour("GG0000")},
        UsageCase{{"build", "OUT", "--transparent", "#FFFFF"}, BadColour("#FFFFF")},
        UsageCase{{"build", "OUT", "--transparent", "+FFFFF"}, BadColour("+FFFFF")},
        UsageCase{{"build", "OUT", "--transparent", "##FFFFF"}, BadColour("##FFFFF")},
        UsageCase{{"build", "OUT", "--fit-background", "stretch"},
                  "bad mode \"stretch\" for --fit-background: expected cover, contain or none"},
        UsageCase{{"png", "BG", "OUT", "--fit-background"}, "option --fit-background needs a value"},
        UsageCase{{"preview", "OUT", "--fit-background", "cover", "--fit-background", "none"},
                  "option --fit-background is given twice"},
        UsageCase{{"build", "OUT", "--time", "1,1", "--time", "1,1"}, "option --time is given twice"},
        UsageCase{{"build", "OUT", "--time", "2,0"}, Outside("--time 2,0", 1, 1)},  // background 1 x 1
        UsageCase{{"preview", "OUT", "--background", "BG", "--time", "31,0"}, Outside("--time 31,0", 30, 20)},
        UsageCase{{"preview", "OUT", "--background", "BG", "--date", "0,21"}, Outside("--date 0,21", 30, 20)},
        UsageCase{{"preview", "OUT", "--at"}, "option --at needs a value"},
        UsageCase{{"preview", "OUT", "--at", "2027-1-05 03:07"}, BadAt("2027-1-05 03:07")},
        UsageCase{{"preview", "OUT", "--at", "2027-01-05T03:07"}, BadAt("2027-01-05T03:07")},
        UsageCase{{"preview", "OUT", "--at", "2027-01-05 3:07"}, BadAt("2027-01-05 3:07")},
        UsageCase{{"preview", "OUT", "--at", "2027-01-05 03:07:00"}, BadAt("2027-01-05 03:07:00")},
        UsageCase{{"preview", "OUT", "--at", "+027-01-05 03:07"}, BadAt("+027-01-05 03:07")},
        UsageCase{{"preview", "OUT", "--at", ""}, BadAt("")},
        UsageCase{{"preview", "OUT", "--at", "2027-02-29 10:00"},
                  BadAt("2027-02-29 10:00", "2027-02-29 does not exist: that month has 28 days")},
        UsageCase{{"preview", "OUT", "--at", "2027-04-31 10:00"},
                  BadAt("2027-04-31 10:00", "2027-04-31 does not exist: that month has 30 days")},
        UsageCase{{"preview", "OUT", "--at", "2027-01-05 24:00"}, BadAt("2027-01-05 24:00", "hour 24 is not in 0 to 23")},
        UsageCase{{"preview", "OUT", "--at", "2027-01-05 23:60"},
                  BadAt("2027-01-05 23:60", "minute 60 is not in 0 to 59")},
        UsageCase{{"preview", "OUT", "--at", "2027-13-01 00:00"}, BadAt("2027-13-01 00:00", "month 13 is not in 1 to 12")},
        UsageCase{{"preview", "OUT", "--at", "0000-01-01 00:00"}, BadAt("0000-01-01 00:00", "year 0 is not in 1 to 9999")},
        UsageCase{{"preview", "OUT", "--at", "2027-01-05 03:07", "--at", "2027-01-05 03:07"},
                  "option --at is given twice"},
        UsageCase{{"build", "OUT", "--at", "2027-01-05 03:07"}, "unknown option \"--at\" for build"},
        UsageCase{{"inspect"}, "inspect needs FILE"},
        UsageCase{{"inspect", "OUT", "--json", "--json"}, "option --json is given twice"},
        UsageCase{{"inspect", "OUT", "--parts", "x"}, "unknown option \"--parts\" for inspect"},
        UsageCase{{"strip", "weekday", "OUT", "--size", "20"}, "strip needs --font FAMILY-or-FILE"},
        UsageCase{{"strip", "weekday", "OUT", "--font", "DejaVu Sans"}, "strip needs --size PX"},
        UsageCase{{"strip", "hours", "OUT", "--font", "DejaVu Sans", "--size", "20"},
                  "unknown strip kind \"hours\": expected one of time-digits, time-colon, date-digits, date-slash, "
                  "weekday"},
        UsageCase{{"extract", "OUT"}, "extract needs FILE DIR"},
        // The text style's options: each bad value in one line that names the option and the form.
        UsageCase{{"build", "OUT", "--time", "centre"}, BadPoint("centre", "--time")},
        UsageCase{{"build", "OUT", "--text-time-size", "0"}, "bad number \"0\" for --text-time-size: expected 1 to 1000"},
        UsageCase{{"preview", "OUT", "--text-date-size", "1001"},
                  "bad number \"1001\" for --text-date-size: expected 1 to 1000"},
        UsageCase{{"build", "OUT", "--text-colour", "white"},
                  "bad colour \"white\" for --text-colour: expected six hexadecimal digits RRGGBB"},
        UsageCase{{"build", "OUT", "--text-outline", "000000"},
                  "bad outline \"000000\" for --text-outline: expected RRGGBB:W or none"},
        UsageCase{{"build", "OUT", "--text-outline", "000000:101"},
                  "bad number \"101\" for --text-outline: expected 0 to 100"},
        UsageCase{{"build", "OUT", "--text-outline", "000000:-1"},
                  "bad number \"-1\" for --text-outline: expected 0 to 100"},
        UsageCase{{"build", "OUT", "--text-shadow", "2,2"},
                  "bad shadow \"2,2\" for --text-shadow: expected DX,DY,RRGGBB or none"},
        UsageCase{{"build", "OUT", "--text-shadow", "21,0,000000"},
                  "bad number \"21\" for --text-shadow: expected -20 to 20"},
        UsageCase{{"build", "OUT", "--text-shadow", "0,-21,000000"},
                  "bad number \"-21\" for --text-shadow: expected -20 to 20"},
        UsageCase{{"build", "OUT", "--text-shadow", "-,0,000000"},
                  "bad number \"-\" for --text-shadow: expected -20 to 20"},
        UsageCase{{"build", "OUT", "--text-shadow", "1,1,000000,2"},
                  "bad colour \"000000,2\" for --text-shadow: expected six hexadecimal digits RRGGBB"},
        UsageCase{{"build", "OUT", "--text-names", "jp"},
                  "bad weekday names \"jp\" for --text-names: expected ja, en or 7 or 8 names separated by commas, "
                  "Sunday first (1 given)"},
        UsageCase{{"build", "OUT", "--text-names", "1,2,3,4,5,6,7,8,9"},
                  "bad weekday names \"1,2,3,4,5,6,7,8,9\" for --text-names: expected ja, en or 7 or 8 names "
                  "separated by commas, Sunday first (9 given)"},
        UsageCase{{"build", "OUT", "--text-antialias", "grey"},
                  "bad colour \"grey\" for --text-antialias: expected six hexadecimal digits RRGGBB or none"},
        UsageCase{{"png", "BG", "OUT", "--text-colour", "FFFFFF"}, "unknown option \"--text-colour\" for png"},
        UsageCase{{"strip", "date-digits", "OUT", "--text-colour", "FFFFFF", "--size", "20"},
                  "--text-colour does not go with --size: strip takes the text style options or --font and --size, "
                  "not both"},
        // A folder in quotes that ends in a backslash, as Windows hands it over: the backslash kept
        // the closing quote, and the rest of the line joined the folder's name.
        UsageCase{{"build", "OUT", "--parts", "C:\\my parts\" --transparent FF00FF --time 70,100"},
                  "the value of --parts \"C:\\my parts\" --transparent FF00FF --time 70,100\" holds the rest of "
                  "the command line: in \"C:\\my parts\\\" the backslash before the closing quote makes the quote "
                  "part of the name; drop the trailing backslash or double it: \"C:\\my parts\" or "
                  "\"C:\\my parts\\\\\""},
        UsageCase{{"extract", "night.scl", "D:\\faces\" --force"},
                  "the argument \"D:\\faces\" --force\" holds the rest of the command line: in \"D:\\faces\\\" the "
                  "backslash before the closing quote makes the quote part of the name; drop the trailing backslash "
                  "or double it: \"D:\\faces\" or \"D:\\faces\\\\\""}),
    // Named by the row and its arguments' letters and digits, so that the names stay the same
    // from run to run.
    [](const ::testing::TestParamInfo<UsageCase>& row) {
        // GoogleTest wants test names of letters and digits, without repeats. The row number makes
        // each name unique, even where two rows keep the same letters or, like the first, have no
        // arguments: row 3, png BG, becomes "Row3pngBG".
        std::string name = "Row" + std::to_string(row.index);
        for (const std::string& a : row.param.args)
            for (const char c : a)
                if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name += c;
        return name;
    });

// The second argument list shows that --help wins over a command that is already complete, so
// x.scl is not built.
TEST(Cli, HelpGoesToStandardOutputWithStatusZero) {
    for (const auto& args : {std::vector<std::string>{"--help"},
                             std::vector<std::string>{"build", "x.scl", "--help"}}) {
        const CliResult r = RunTool(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, CliHelpText());
        EXPECT_EQ(r.err, "");
    }
    // The help names every part option and --parts file, and fits a terminal of 80 columns.
    for (const PartOption& p : kPartOptions) {
        // The blank and the F after the option make sure that it is listed together with its
        // value, not just mentioned inside a sentence or as the beginning of a longer option.
        EXPECT_NE(CliHelpText().find(std::string(p.option) + " F"), std::string::npos);
        EXPECT_NE(CliHelpText().find(std::string(p.fileStem) + ".bmp"), std::string::npos);
    }
    // The limit is 79, which leaves the last of 80 columns free. size() counts bytes, so a
    // character outside ASCII would count as more than one column.
    std::istringstream lines(CliHelpText());
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

// "/?" asks for the help on Windows, as the system's own commands take it, alone or among the
// arguments; elsewhere it is a name like any other (a file in the root folder).
TEST(Cli, QuestionMarkAsksForTheHelpOnWindowsOnly) {
    const CliResult alone = RunTool({"/?"});
    // On either system this run ends before it builds anything, so the relative name x.scl leaves
    // no file in the working folder.
    const CliResult among = RunTool({"build", "x.scl", "/?"});
#ifdef _WIN32
    // Both results must be plain help, with the same status and text as --help gives.
    for (const CliResult& r : {alone, among}) {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, CliHelpText());
        EXPECT_EQ(r.err, "");
    }
    EXPECT_NE(CliHelpText().find("\n  -h, /?, --help "), std::string::npos);
#else
    // Alone it stands where the command is expected, so it is reported as an unknown command;
    // after build's output it is one operand too many.
    EXPECT_EQ(alone.status, 2);
    EXPECT_EQ(alone.err, kPrefix + "unknown command \"/?\"\n" + kTryHelp);
    EXPECT_EQ(among.status, 2);
    EXPECT_EQ(among.err, kPrefix + "unexpected argument \"/?\" for build\n" + kTryHelp);
    // The help must not offer what this system does not accept, so its option line differs between
    // the two branches.
    EXPECT_EQ(CliHelpText().find("/?"), std::string::npos);
    EXPECT_NE(CliHelpText().find("\n  -h, --help "), std::string::npos);
#endif
}

// What a Windows command line makes of a name in quotes that ends in a backslash is told apart
// from a name that holds a quote: a quote, a blank and an option after it; or, with the line the
// arguments came from, a quote followed by a blank or the end where the line has "NAME\".
TEST(Cli, AnArgumentThatTookInTheRestOfTheLineIsToldApart) {
    // A row with an empty line is judged by the argument alone, which needs the quote, a blank and
    // an option after it. With the typed line, the quote may also be followed by nothing or by an
    // operand.
    struct Case {
        const char* argument;
        const char* line;  // the command line it was split from; "": none (POSIX)
        bool tookIn;
    };
    // The false rows guard against refusing ordinary names. In "the 3" - 4" gap" a blank and a
    // dash follow the quote, but a lone dash is no option; in "a"--time 1,2" the blank is missing.
    const Case cases[] = {
        {"C:\\my parts\" --transparent FF00FF", "", true},
        {"C:\\my parts\" --time 70,100 --at 2027-01-05", "", true},  // a later value in quotes ended it
        {"C:\\my parts\"\t--force", "", true},
        {"C:\\out\" -h", "", true},
        {"C:\\faces\" parts --force", "", true},  // an operand first, then an option
        {"C:\\my parts", "", false},
        {"C:\\my parts\"", "", false},  // the last argument: nothing followed it
        {"C:\\my parts\" night.scl", "", false},
        {"say \"hi\" there", "", false},
        {"the 3\" - 4\" gap", "", false},
        {"a\"--time 1,2", "", false},  // no blank after the quote
        {"--time 1,2", "", false},      // no quote
        // With the line as typed, where nothing or no option followed.
        {"C:\\my parts\"", R"(q.exe extract a.scl "C:\my parts\")", true},
        {"C:\\my parts\" ", R"(q.exe extract a.scl "C:\my parts\" )", true},
        {"C:\\my parts\" night.scl", R"(q.exe build --parts "C:\my parts\" night.scl)", true},
        {"C:\\my parts\"", R"(q.exe extract a.scl "C:\my parts\\")", false},  // as the line has it
        {"5\"", R"(q.exe strip time-digits d.bmp --eleventh 5\")", false},      // a quote on purpose
        {"\"", R"(q.exe strip time-digits d.bmp --eleventh "\")", false},
        {"say \"hi\" there", R"(q.exe strip weekday w.bmp --eleventh "say \"hi\" there")", false},
    };
    // The argument and the line are both printed on a failure, because several rows share an
    // argument and differ only in the line.
    for (const Case& c : cases)
        EXPECT_EQ(cli::TookInTheRestOfTheLine(c.argument, c.line), c.tookIn) << c.argument << " from " << c.line;
    // At the end of the line: told only with the line, and worded as a name that ends in a quote.
    std::ostringstream out, err;
    // Calls RunCli directly to hand over the typed line as its last argument. Without it, an
    // argument that merely ends in a quote would count as an ordinary name.
    EXPECT_EQ(RunCli({"extract", "night.scl", "D:\\faces\""}, out, err, R"(q.exe extract night.scl "D:\faces\")"),
              kExitUsage);
    // The wording differs from the table's rows because nothing was swallowed here: the message
    // says that the name ends in a quote instead of saying that it holds the rest of the line.
    EXPECT_EQ(err.str(), kPrefix +
                             "the argument \"D:\\faces\"\" ends in a quote: in \"D:\\faces\\\" the backslash before the "
                             "closing quote makes the quote part of the name; drop the trailing backslash or double it: "
                             "\"D:\\faces\" or \"D:\\faces\\\\\"\n" + kTryHelp);
    // A value with a quote that took in nothing goes on to be read as what it is.
    const CliResult r = RunTool({"build", "x.scl", "--time", "say \"hi\" there"});
    // The quotes in this value are followed by a word or nothing like an option, so the check lets
    // it pass and the reader of --time refuses it with its usual message.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, kPrefix + BadPoint("say \"hi\" there", "--time") + "\n" + kTryHelp);
}

// --version answers before the rest is judged: the second list would otherwise build a file, and
// the third names a command that does not exist.
TEST(Cli, VersionGoesToStandardOutputWithStatusZero) {
    ScratchDir dir;
    for (const auto& args : {std::vector<std::string>{"--version"},
                             std::vector<std::string>{"build", dir / "x.scl", "--version"},
                             std::vector<std::string>{"frobnicate", "--version", "--help"}}) {
        const CliResult r = RunTool(args);
        EXPECT_EQ(r.status, 0);
        // regex_match needs the whole output to fit, the newline included. The version must have
        // at least two numbers, so "1.0" fits and "1" does not; the numbers themselves stay free,
        // and a new release needs no change here.
        EXPECT_TRUE(std::regex_match(r.out, std::regex("quorvane-cli [0-9]+(\\.[0-9]+)+\n")))
            << r.out;
        EXPECT_EQ(r.err, "");
    }
    EXPECT_TRUE(dir.List().empty()) << "--version writes no file";
    // Whichever of --help and --version comes first answers.
    EXPECT_EQ(RunTool({"--help", "--version"}).out, CliHelpText());
}

// ---- refused and unreadable inputs ----

Bytes GoodBmp() { return MakeBmp(4, 3, 24, [](int32_t x, int32_t y) { return RGB(uint8_t(x), uint8_t(y), 9); }); }

// A picture the reader must refuse, with the reader's own text alone. The program's name, the
// option and the file in front of it are added by the test, since they depend on the command.
struct RefusedCase {
    const char* name;
    Bytes bmp;
    std::string message;
};

// Each entry breaks one thing in a file that is otherwise good, so the message can only come from
// that fault. The order and the number of the entries are used as indices by the table below.
std::vector<RefusedCase> RefusedBmps() {
    // Overwrites bytes in place and keeps the length; the bytes must fit behind the offset, since
    // nothing checks it. Header numbers have their low byte first, so writing 64 at offset 14
    // turns the header size 40 into 64, and one byte at 28 changes the bit count.
    auto patched = [](size_t offset, std::vector<uint8_t> bytes) {
        Bytes b = GoodBmp();
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(offset));
        return b;
    };
    // The header still promises 4 x 3 pixels, 12 bytes a row, but the last stored row now lacks 5
    // bytes, so the fault shows only while the pixels are read.
    Bytes cut = GoodBmp();
    cut.resize(cut.size() - 5);
    return {
        {"NotAPicture", {'P', 'N', 'G', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, std::string("Not a picture: only ") + test::kLoadableNames + " pictures load."},
        {"Header64", patched(14, {64}), "TNkInternalDIB.LoadFromStream: Invalid Bitmap Header Size"},
        {"BitCount7", patched(28, {7}), "TNkInternalDIB.LoadFromStream: Invalid BitCout"},
        {"WidthZero", patched(18, {0, 0, 0, 0}), "TNkInternalDIB.LoadFromStream: Invalid Width or Height"},
        {"PixelsCut", cut, "The data ends before it should (read error)."},
    };
}

// One way to hand the tool a picture. "PARTS" is a third placeholder, for a folder in which the
// refused picture lies as time-colon.bmp.
struct CommandCase {
    const char* name;
    std::vector<std::string> args;  // "IN" is the refused BMP, "OUT" the output
    const char* label;              // what names the file in front of it in the message
};
// The last row names no single file, yet its label is --time-colon: a picture found in a parts
// folder is reported under the option that would have loaded it. Adding a row here needs a larger
// second range in the table below.
const CommandCase kLoadingCommands[] = {
    {"Png", {"png", "IN", "OUT"}, ""},
    {"BuildBackground", {"build", "OUT", "--background", "IN"}, "--background "},
    {"PreviewWeekday", {"preview", "OUT", "--weekday", "IN"}, "--weekday "},
    {"BuildFromParts", {"build", "OUT", "--parts", "PARTS"}, "--time-colon "},
};

// The parameters are two indices, the picture first and the command second, so that every command
// meets every broken picture.
class CliRefusedInput
    : public ::testing::TestWithParam<std::tuple<size_t, size_t>> {};

TEST_P(CliRefusedInput, StatusOneReaderTextAndNoOutputChange) {
    // A copy, not a reference: RefusedBmps() returns a temporary vector, which is gone at the end
    // of this line. The command below can be a reference because its array lives as long as the
    // program.
    const RefusedCase bad = RefusedBmps()[std::get<0>(GetParam())];
    const CommandCase& command = kLoadingCommands[std::get<1>(GetParam())];
    ScratchDir dir;
    // The folder and the single file are both written for each command, so the listing taken later
    // holds the same inputs whichever one the command reads.
    std::filesystem::create_directory(dir.Path() / "parts");
    WriteFile(dir / "parts/time-colon.bmp", bad.bmp);
    WriteFile(dir / "in.bmp", bad.bmp);
    // The output is a parameter because the same command runs twice, first towards a new file and
    // then towards an existing one.
    auto args = [&](const std::string& out) {
        std::vector<std::string> a;
        for (const std::string& s : command.args)
            a.push_back(s == "IN" ? dir / "in.bmp" : s == "PARTS" ? dir / "parts" : s == "OUT" ? out : s);
        return a;
    };

    // The message names the option and the file in front of the reader's text.
    const std::string file = command.args[1] == "OUT" && command.args[2] == "--parts" ? dir / "parts/time-colon.bmp"
                                                                                       : dir / "in.bmp";
    // The label already ends in a blank, or is empty for png, where no option names the input; the
    // file then follows directly after the program's name.
    const std::string message = kPrefix + command.label + file + ": " + bad.message + "\n";

    // A new output is not created ...
    CliResult r = RunTool(args(dir / "new.out"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, message);
    // The picture is read before the output is opened for good, so a refusal must leave no empty
    // or half-written file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "new.out"));

    // ... and an existing one keeps its bytes; no temporary file stays behind.
    const Bytes old = {'o', 'l', 'd'};
    WriteFile(dir / "old.out", old);
    // Taken after old.out is written, so comparing the whole listing later finds any file that was
    // added, whatever its name.
    const auto before = dir.List();
    r = RunTool(args(dir / "old.out"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, message);
    EXPECT_EQ(ReadFile(dir / "old.out"), old);
    EXPECT_EQ(dir.List(), before);
}

// Five pictures times four commands make 20 tests. The ranges are plain numbers and must grow with
// RefusedBmps() and kLoadingCommands, or new entries are never run.
INSTANTIATE_TEST_SUITE_P(
    Table, CliRefusedInput,
    ::testing::Combine(::testing::Range<size_t>(0, 5), ::testing::Range<size_t>(0, 4)),
    [](const auto& param) {
        // The two names joined, picture first, as in "PixelsCutPng". Each pair of names has to
        // stay unique, because GoogleTest does not accept two tests of one name.
        return std::string(RefusedBmps()[std::get<0>(param.param)].name) +
               kLoadingCommands[std::get<1>(param.param)].name;
    });

TEST(Cli, UnreadableInputsAndUnwritableOutputsGiveStatusOneAndTheSystemsMessage) {
    ScratchDir dir;
    WriteFile(dir / "in.bmp", GoodBmp());
    const std::string missing = dir / "missing.bmp";
    // None of the three levels exists, so it serves both as a parts folder that cannot be read and
    // as a place where no output can be created.
    const std::string noDir = dir / "no/such/dir";
    // The tool speaks English here (LANGUAGE=en, see CMakeLists.txt).
    const std::string cannotOpen = "Cannot open the file " + FullPathName(missing) + ": there is no such file or folder.";
    // The messages show the full path, so the expected text passes through FullPathName like the
    // tool's own.
    const std::string cannotCreate =
        "Cannot create the file " + FullPathName(noDir + "/o.png") + ": there is no such file or folder.";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        // The failure names the file; only the option leads it.
        {{"png", missing, dir / "o.png"}, cannotOpen},
        {{"build", dir / "o.scl", "--date-slash", missing}, "--date-slash: " + cannotOpen},
        {{"preview", dir / "o.png", "--parts", noDir},
         "Cannot open the file " + FullPathName(noDir) + ": there is no such file or folder."},
        {{"build", dir / "o.scl", "--parts", dir / "in.bmp"},
         "Cannot open the file " + FullPathName(dir / "in.bmp") + ": a name in the path is not a folder."},
        {{"inspect", missing}, cannotOpen},
        {{"png", dir / "in.bmp", noDir + "/o.png"}, cannotCreate},
        {{"preview", noDir + "/o.png"}, cannotCreate},
    };
    // All rows give status 1: the command line is well formed and it is the file system that
    // refuses. So the line pointing to the help must not follow, which the comparison of the whole
    // text checks.
    for (const Case& c : cases) {
        const CliResult r = RunTool(c.args);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(r.err, kPrefix + c.message + "\n");
        EXPECT_EQ(r.out, "");
    }
    // The clock file writer's own failure, also on one line.
    const CliResult r = RunTool({"build", noDir + "/o.scl"});
    EXPECT_EQ(r.status, 1);
    // Position 0 as the start of the search makes rfind look at the beginning only, which turns it
    // into a test for the prefix.
    EXPECT_EQ(r.err.rfind(kPrefix, 0), 0u);
    // The first newline must also be the last character, which means exactly one line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1);
    // Covers all the runs above at once: no output, whole or temporary, was left by any of them.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"in.bmp"});
}

// ---- png ----

struct PngCase {
    const char* name;
    int32_t width, height;
    // Bits per pixel of the BMP; below 24 the pixels are indices into the palette.
    uint16_t bits;
    // Empty for a picture that holds its colours directly.
    std::vector<uint32_t> palette;
};

class CliPng : public ::testing::TestWithParam<PngCase> {};

// Checks the file in two ways: its bytes against the encoding that the clock file uses for a part,
// and its pixels, decoded by libpng, against the function that drew the picture.
TEST_P(CliPng, WritesTheBytesOfThePartEncodingThatLibpngDecodesToThePicture) {
    const PngCase& c = GetParam();
    const uint32_t entries = c.palette.empty() ? 0 : static_cast<uint32_t>(c.palette.size());
    // Gives a palette index or a colour, whichever the picture stores. With the five colours of
    // Palette8, the pixel 2,1 gets (6 + 1) % 5 = 2, the third colour. The products stay at 120 or
    // less for the 7 x 5 picture, so the casts to a byte lose nothing.
    auto value = [&](int32_t x, int32_t y) -> uint32_t {
        if (entries) return static_cast<uint32_t>(x * 3 + y) % entries;
        return RGB(uint8_t(x * 20), uint8_t(y * 30), uint8_t(x ^ y));
    };
    ScratchDir dir;
    WriteFile(dir / "in.bmp", MakeBmp(c.width, c.height, c.bits, value, c.palette));
    // The output exists already, so the run also shows that old bytes are replaced as a whole and
    // not added to.
    WriteFile(dir / "out.png", {'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's'});

    const CliResult r = RunTool({"png", dir / "in.bmp", dir / "out.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");

    // The reference goes through the design and the encoder without the command line, so a
    // difference can only come from what the png command does in between.
    ClockDesign design;
    design.LoadPart(Background, dir / "in.bmp");
    const Bytes png = ReadFile(dir / "out.png");
    EXPECT_EQ(png, EncodePartAsPng(design, Background));

    const DecodedPng decoded = DecodePng(png);
    // These stop the test at once, because the loop below reads decoded pixels by position and
    // needs the expected size.
    ASSERT_TRUE(decoded.ok);
    ASSERT_EQ(decoded.width, static_cast<uint32_t>(c.width));
    ASSERT_EQ(decoded.height, static_cast<uint32_t>(c.height));
    for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x)
            ASSERT_EQ(decoded.At(uint32_t(x), uint32_t(y)),
                      entries ? c.palette[value(x, y)] : value(x, y))
                << x << "," << y;
    // The parentheses keep the commas of the braces from being taken as separate arguments of the
    // macro.
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.bmp", "out.png"}));
}

// Each width leaves its BMP rows short of a multiple of 4 bytes: 7 x 3 = 21, 9, 5 half bytes in 3,
// and 13 bits in 2. So every depth also tests that the padding is skipped.
INSTANTIATE_TEST_SUITE_P(
    Table, CliPng,
    ::testing::Values(PngCase{"Rgb24", 7, 5, 24, {}},
                      PngCase{"Palette8", 9, 4, 8, {0x0000FF, 0x00FF00, 0xFF0000, 0x123456, 0xFFFFFF}},
                      PngCase{"Palette4", 5, 6, 4, {0x101010, 0x808080, 0xF0E0D0}},
                      PngCase{"Mono", 13, 3, 1, {0x000000, 0xFFFFFF}}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- outputs ----

[[maybe_unused]] mode_t ModeOf(const std::string& path) {
    // stat follows a symbolic link, so the mode is that of the file it points to. The mask drops
    // the file type and keeps the permission bits with the set-id and sticky bits. If stat fails,
    // the expectation reports it and the result is 0.
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Every output replaces the file a symbolic link points to (the link stays) and keeps the old
// file's permission bits.
TEST(CliOutputs, KeepPermissionsAndWriteThroughASymbolicLink) {
#if !__has_include(<sys/wait.h>)  // no POSIX system
    GTEST_SKIP() << "permission bits and symbolic links are POSIX things";
#else
    const Bytes old = {'o', 'l', 'd'};
    // The three commands write their outputs for different formats, yet each must treat an
    // existing file in the same way.
    for (const std::string command : {"png", "build", "preview"}) {
        SCOPED_TRACE(command);
        ScratchDir dir;
        WriteSolidBmp(dir / "in.bmp", 6, 4);
        std::filesystem::create_directory(dir.Path() / "real");
        WriteFile(dir / "real/out", old);
        // 0640 and 0604 differ from each other and from the usual mode of a new file, so a
        // replacement that forgot to copy the old bits would show.
        ASSERT_EQ(::chmod((dir / "real/out").c_str(), 0640), 0);
        // A relative target counts from the folder of the link, not from the working folder, so
        // the tool must resolve it against the scratch folder.
        ASSERT_EQ(::symlink("real/out", (dir / "link").c_str()), 0);
        WriteFile(dir / "plain", old);
        ASSERT_EQ(::chmod((dir / "plain").c_str(), 0604), 0);

        for (const std::string& output : {dir / "link", dir / "plain"}) {
            // build and preview need nothing but an output and work on a face without given parts;
            // png also needs its input, put in on the next line.
            std::vector<std::string> args = {command, output};
            if (command == "png") args = {command, dir / "in.bmp", output};
            const CliResult r = RunTool(args);
            ASSERT_EQ(r.status, 0) << r.err;
        }
        struct stat st {};
        // lstat looks at the link itself. With stat, a link replaced by a plain file could not be
        // told from one that was kept.
        ASSERT_EQ(::lstat((dir / "link").c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(std::filesystem::read_symlink(dir / "link"), "real/out");
        const Bytes written = ReadFile(dir / "real/out");
        // The content is read through the link's target, which shows that the new bytes landed
        // there and are a complete file of the command's format.
        if (command == "build") {
            EXPECT_NO_THROW(ReadClockFile(written));
        } else {
            const DecodedPng decoded = DecodePng(written);
            EXPECT_TRUE(decoded.ok);
        }
        EXPECT_NE(ReadFile(dir / "plain"), old);
        EXPECT_EQ(ModeOf(dir / "real/out"), mode_t{0640});
        EXPECT_EQ(ModeOf(dir / "plain"), mode_t{0604});
        EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.bmp", "link", "plain", "real"}));
        // A temporary file would most likely lie beside the real file rather than beside the link,
        // so that folder is counted as well. The empty braces make the end iterator.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path() / "real"), {}), 1);
    }
#endif
}

// ---- build ----

// Loads the files the way --parts plus explicit options should, for an independent reference.
ClockDesign ReferenceDesign(const std::vector<std::pair<PartSlot, std::string>>& files) {
    // Starts from a design with nothing loaded, so a slot that is left out of the list keeps its
    // initial part.
    ClockDesign d;
    for (const auto& [slot, file] : files) d.LoadPart(slot, file);
    return d;
}

// Compares the built file byte for byte with one made from a design that is filled directly, then
// reads the fields back, so a fault shared by both ways is still noticed.
TEST(CliBuild, PartsFolderWithExplicitOverridesGivesTheEditorsFile) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.Path() / "parts");
    WriteSolidBmp(dir / "parts/background.bmp", 40, 30);
    WriteSolidBmp(dir / "parts/time-digits.bmp", 33, 10);  // overridden below
    WriteSolidBmp(dir / "parts/time-colon.bmp", 1, 12);
    WriteSolidBmp(dir / "parts/date-digits.bmp", 22, 7);
    WriteSolidBmp(dir / "parts/weekday.bmp", 17, 7);
    // A picture whose name belongs to no part; it must neither stop the run nor change the file.
    WriteSolidBmp(dir / "parts/unrelated.bmp", 5, 5);
    // 45 columns over 11 glyphs give cells 4 wide and 1 column left over, which is meant to cause
    // the first warning below. The weekday's 17 columns over 8 names do the same with cells 2
    // wide.
    WriteSolidBmp(dir / "digits.bmp", 45, 12, 0x00FFFF);
    WriteSolidBmp(dir / "slash.bmp", 5, 7, 0xFF0000);

    // The name is kept in the clock file, so characters outside ASCII test its conversion as well
    // as the opening of the path.
    const std::string out = dir / "夜のclock.scl";
    // The folder comes before the single options here, and its time-digits.bmp must still give way
    // to the explicit file. The time's offset 40,30 is the background's far corner, the largest
    // one accepted, so it passes but its glyphs end outside.
    const CliResult r = RunTool({"build", out, "--parts", dir / "parts", "--time-digits",
                                 dir / "digits.bmp", "--date-slash", dir / "slash.bmp",
                                 "--transparent", "12ab9F", "--time", "40,30", "--date", "3,4"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // What the editor would ask about before exporting this design follows as warnings. The
    // time: four digit cells 4 wide and the colon 1 wide from 40,30, as high as the digits.
    EXPECT_EQ(r.err,
              "quorvane-cli: warning: the width 45 of the part time digits (--time-digits) is no multiple of its 11 "
              "glyphs: the 1 rightmost column is not used\n"
              "quorvane-cli: warning: the width 17 of the part weekday (--weekday) is no multiple of its 8 glyphs: "
              "the 1 rightmost column is not used\n"
              "quorvane-cli: warning: the background is 40 x 30 (the screen is 240 x 320)\n"
              "quorvane-cli: warning: the time reaches beyond the background: its glyphs cover 40,30 to 57,42 of "
              "40 x 30\n");

    // Lists the files that should have won: two explicit ones and four from the folder.
    ClockDesign ref = ReferenceDesign({{Background, dir / "parts/background.bmp"},
                                       {TimeDigits, dir / "digits.bmp"},
                                       {TimeColon, dir / "parts/time-colon.bmp"},
                                       {DateDigits, dir / "parts/date-digits.bmp"},
                                       {DateSlash, dir / "slash.bmp"},
                                       {Weekday, dir / "parts/weekday.bmp"}});
    // The option was typed as 12ab9F, so this also shows that the case of the digits does not
    // matter.
    ref.TransparentColor = RGB(0x12, 0xAB, 0x9F);
    ref.Time.x = 40;
    ref.Time.y = 30;
    ref.Date.x = 3;
    ref.Date.y = 4;
    const Bytes file = ReadFile(out);
    // The path is passed along because the name inside the file comes from it; another path would
    // give other bytes.
    EXPECT_EQ(file, BuildClockFile(ref, out));

    const ClockFileInfo info = ReadClockFile(file);
    // The name field holds the file's name without folder and extension, in code page 932 and not
    // in the UTF-8 of the path.
    EXPECT_EQ(info.name, Utf8ToCp932("夜のclock"));
    EXPECT_EQ(info.width, 40);
    EXPECT_EQ(info.height, 30);
    EXPECT_EQ((std::array<int, 3>{info.red, info.green, info.blue}), (std::array<int, 3>{0x12, 0xAB, 0x9F}));
    // Asserted, because the lines below index the groups: 0 is the background, 1 the time and 2
    // the date.
    ASSERT_EQ(info.groups.size(), 3u);
    EXPECT_EQ(info.groups[1].x, 40);
    EXPECT_EQ(info.groups[1].y, 30);
    EXPECT_EQ(info.groups[2].x, 3);
    EXPECT_EQ(info.groups[2].y, 4);
    // Glyph width and height of the six parts, slot order: explicit files won over the folder.
    const int32_t expected[6][3] = {{40, 40, 30}, {45, 4, 12}, {1, 1, 12}, {22, 2, 7}, {5, 5, 7}, {17, 2, 7}};
    // Runs on across the groups, whose one, two and three parts together follow the order of the
    // six rows. It must not start again with each group.
    size_t slot = 0;
    for (const GroupRecordInfo& g : info.groups)
        for (const PartRecordInfo& p : g.parts) {
            // The stored picture keeps its full width, leftover columns included, while the glyph
            // width is the rounded-down share: 45 stays 45 with glyphs of 4.
            EXPECT_EQ(static_cast<int32_t>(p.png.width), expected[slot][0]) << slot;
            EXPECT_EQ(p.glyphWidth, expected[slot][1]) << slot;
            EXPECT_EQ(p.height, expected[slot][2]) << slot;
            ++slot;
        }

    // inspect reads back what build wrote.
    const CliResult text = RunTool({"inspect", out});
    ASSERT_EQ(text.status, 0) << text.err;
    // inspect prints the colour in capitals, whatever case the option had.
    EXPECT_NE(text.out.find("transparent colour: 12AB9F\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("name field at 32: \"夜のclock\"\n"), std::string::npos) << text.out;
}

// --transparent: red first, "#" before it allowed; white when left out (the text parts given as
// pictures, so that no text style chooses a colour).
TEST(CliBuild, TransparentColourBytes) {
    const struct {
        // An empty optional leaves the option out altogether, which is not the same as passing an
        // empty value.
        std::optional<std::string> option;
        uint8_t rgb[3];
    } cases[] = {{std::nullopt, {0xFF, 0xFF, 0xFF}},
                 {"FF00FF", {0xFF, 0x00, 0xFF}},
                 {"00ff80", {0x00, 0xFF, 0x80}},
                 {"123456", {0x12, 0x34, 0x56}},
                 {"#FF00FF", {0xFF, 0x00, 0xFF}},
                 {"#ab0C12", {0xAB, 0x0C, 0x12}},
                 {"000000", {0, 0, 0}}};
    ScratchDir dir;
    std::filesystem::create_directory(dir.Path() / "text");
    // 88 divides evenly by the 11 cells of the digits and by the 8 of the weekday, so one size
    // suits all five parts.
    for (const char* part : {"time-digits", "time-colon", "date-digits", "date-slash", "weekday"})
        WriteSolidBmp(dir / ("text/" + std::string(part) + ".bmp"), 88, 8);
    for (const auto& c : cases) {
        std::vector<std::string> args = {"build", dir / "t.scl", "--parts", dir / "text"};
        if (c.option) args.insert(args.end(), {"--transparent", *c.option});
        ASSERT_EQ(RunTool(args).status, 0);
        const Bytes file = ReadFile(dir / "t.scl");
        // The colour's three bytes stand at 144 to 146, red first. Reading them straight from the
        // file checks the order without relying on ReadClockFile.
        EXPECT_EQ(Bytes(file.begin() + 144, file.begin() + 147), Bytes(c.rgb, c.rgb + 3))
            << c.option.value_or("default");
        // Makes sure that the file is still read as a clock file with each of the colours, black
        // and white included.
        ASSERT_EQ(RunTool({"inspect", dir / "t.scl"}).status, 0);
    }
}

// Offsets reach the background's width and height, both ends included; one more is a usage
// error.
TEST(CliBuild, OffsetRangeIncludesBothEnds) {
    // The background is 30 x 20, so 30,20 is the last accepted point. The rows beyond it exceed
    // one coordinate at a time, which tests each limit by itself.
    const struct {
        const char* option;
        const char* value;
        int status;
    } cases[] = {{"--time", "0,0", 0},   {"--time", "30,20", 0}, {"--time", "31,20", 2},
                 {"--time", "30,21", 2}, {"--date", "0,0", 0},   {"--date", "30,20", 0},
                 {"--date", "31,0", 2},  {"--date", "0,21", 2},  {"--time", "15,7", 0}};
    ScratchDir dir;
    WriteSolidBmp(dir / "bg.bmp", 30, 20);
    for (const auto& c : cases) {
        // All rows write to one name. Without the removal, a refused row would find the file of
        // the row before and fail the check that nothing was written.
        std::filesystem::remove(dir / "o.scl");
        const CliResult r =
            RunTool({"build", dir / "o.scl", "--background", dir / "bg.bmp", c.option, c.value});
        ASSERT_EQ(r.status, c.status) << c.option << " " << c.value << ": " << r.err;
        if (c.status != 0) {
            EXPECT_FALSE(std::filesystem::exists(dir / "o.scl"));
            continue;
        }
        const CliResult inspect = RunTool({"inspect", dir / "o.scl", "--json"});
        ASSERT_EQ(inspect.status, 0) << inspect.err;
        const Json doc = ParseJson(inspect.out);
        // The option is made a std::string first, since comparing two char pointers would compare
        // addresses. The reference stays valid because doc lives to the end of the loop body.
        const Json& g = doc["groups"][std::string(c.option) == "--time" ? 1 : 2];
        // The numbers are joined in the form of the option's value, so 30 and 20 become "30,20"
        // and one comparison covers both. The cast to int drops the decimals that a double would
        // print.
        EXPECT_EQ(std::to_string(int(g["x"].number)) + "," + std::to_string(int(g["y"].number)),
                  c.value);
    }
}

// The committed sample parts build into a clock file that reads back.
TEST(CliBuild, SampleParts) {
    const std::string parts = std::string(QV_SOURCE_DIR) + "/samples/night";
    // Skipped rather than failed where the samples are absent; the background alone is taken as
    // the sign that they are there.
    if (!std::filesystem::exists(parts + "/background.bmp")) GTEST_SKIP() << "no samples in " << parts;
    ScratchDir dir;
    const CliResult r = RunTool({"build", dir / "night.scl", "--parts", parts, "--transparent",
                                 "FF00FF", "--time", "70,100", "--date", "70,150"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The background has the size of the screen, and the glyphs divide evenly and stay inside it;
    // otherwise one of the warnings seen in the test with the parts folder would appear.
    EXPECT_EQ(r.err, "") << "the sample gives the editor nothing to ask about";
    const ClockFileInfo info = ReadClockFile(ReadFile(dir / "night.scl"));
    // Taken from the output night.scl; that the sample folder has the same name plays no part.
    EXPECT_EQ(info.name, "night");
    EXPECT_EQ(info.width, 240);
    EXPECT_EQ(info.height, 320);
    // A part that was not loaded is a single pixel, so a width above 1 shows that each of the
    // pictures was found and used.
    for (const GroupRecordInfo& g : info.groups)
        for (const PartRecordInfo& p : g.parts) EXPECT_GT(p.glyphWidth, 1);
}

}  // namespace
}  // namespace qv::test

// The command line's own words per language: each usage problem and each warning of build, with
// its fields, as the exact line a person reads in English and in Japanese.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "words/CliWords.h"

namespace qv {
namespace {

using K = UsageProblemKind;

// One row of a usage table: the problem handed to DescribeUsage and the two sentences it must
// give. They are compared character by character, so a changed space, quote or comma in the words
// fails the row.
struct UsageCase {
    // The rows fill this with designated initializers, which C++ requires in the order
    // UsageProblem declares its fields; a field left out takes its default. The role of form
    // changes with the kind: the operands to give (INPUT OUTPUT.png), a word also accepted (auto,
    // none), the option that lifts the limit (--allow-beyond) or a list of choices.
    UsageProblem problem;
    std::string english;
    // Option names, typed values and detail stay untranslated here. The BadDateTime row with the
    // detail "no such day" expects that English phrase inside the Japanese sentence as well.
    std::string japanese;
};

// The length of the table is asserted before a sentence is compared, and a failed ASSERT ends the
// test at once. The EXPECT lines in the loop carry on after a mismatch, so one run can show
// several wrong sentences.
TEST(CliWords, EveryUsageProblemInBothLanguages) {
    // There are 31 rows for 27 kinds, so RestOfLineInArgument must have the value 27, and the 4
    // stands for the second rows of BadPoint, BadColour, BadOutline and BadDateTime. A new kind
    // declared ahead of RestOfLineInArgument raises that value and fails the count until its row
    // is added. A further row for a kind already in the table means raising the 4. The check
    // counts rows, not distinct kinds.
    const std::vector<UsageCase> cases = {
        {{.kind = K::NoCommand}, "no command given", "コマンドが指定されていません"},
        {{.kind = K::UnknownCommand, .value = "bild"}, "unknown command \"bild\"", "コマンド \"bild\" はありません"},
        {{.kind = K::UnknownOption, .command = "png", .value = "--time"}, "unknown option \"--time\" for png",
         "png にオプション \"--time\" はありません"},
        {{.kind = K::NeedsValue, .option = "--time"}, "option --time needs a value",
         "オプション --time には値が必要です"},
        {{.kind = K::GivenTwice, .option = "-h"}, "option -h is given twice", "オプション -h が2回指定されています"},
        {{.kind = K::MissingOperands, .command = "png", .form = "INPUT OUTPUT.png"}, "png needs INPUT OUTPUT.png",
         "png には INPUT OUTPUT.png が必要です"},
        {{.kind = K::UnexpectedArgument, .command = "build", .value = "extra"}, "unexpected argument \"extra\" for build",
         "build に余分な引数 \"extra\" があります"},
        {{.kind = K::MissingOption, .command = "strip", .option = "--size", .form = "PX"}, "strip needs --size PX",
         "strip には --size PX が必要です"},
        {{.kind = K::BadPoint, .option = "--time", .value = "10"},
         "bad number \"10\" for --time: expected X,Y with decimal numbers 0 or more",
         "--time の値 \"10\" が正しくありません。X,Y（0 以上の十進数）で指定してください"},
        {{.kind = K::BadPoint, .option = "--time", .value = "top", .form = "auto"},
         "bad number \"top\" for --time: expected X,Y with decimal numbers 0 or more or auto",
         "--time の値 \"top\" が正しくありません。X,Y（0 以上の十進数）か auto で指定してください"},
        {{.kind = K::BadColour, .option = "--key", .value = "red"},
         "bad colour \"red\" for --key: expected six hexadecimal digits RRGGBB",
         "--key の値 \"red\" が正しくありません。16 進数 6 桁の RRGGBB で指定してください"},
        {{.kind = K::BadColour, .option = "--text-antialias", .value = "red", .form = "none"},
         "bad colour \"red\" for --text-antialias: expected six hexadecimal digits RRGGBB or none",
         "--text-antialias の値 \"red\" が正しくありません。16 進数 6 桁の RRGGBB か none で指定してください"},
        {{.kind = K::BadNumber, .option = "--size", .value = "0", .min = 1, .max = 1000},
         "bad number \"0\" for --size: expected 1 to 1000",
         "--size の値 \"0\" が正しくありません。1～1000 の十進数で指定してください"},
        {{.kind = K::BadOutline, .option = "--outline", .value = "000000"},
         "bad outline \"000000\" for --outline: expected RRGGBB:W",
         "--outline の値 \"000000\" が正しくありません。RRGGBB:W で指定してください"},
        {{.kind = K::BadOutline, .option = "--text-outline", .value = "2", .form = "none"},
         "bad outline \"2\" for --text-outline: expected RRGGBB:W or none",
         "--text-outline の値 \"2\" が正しくありません。RRGGBB:W か none で指定してください"},
        {{.kind = K::BadNameCount, .option = "--names", .count = 2},
         "--names needs 7 or 8 names separated by commas, Sunday first; 2 given",
         "--names には日曜日から順に7つか8つの名前をコンマで区切って指定してください（2 個あります）"},
        {{.kind = K::BadDateTime, .option = "--at", .value = "noon"},
         "bad date and time \"noon\" for --at: expected \"YYYY-MM-DD HH:MM\" (24 hours), for example "
         "\"2027-01-05 03:07\"",
         "--at の日時 \"noon\" が正しくありません。\"YYYY-MM-DD HH:MM\"（24 時間制）で指定してください。例: "
         "\"2027-01-05 03:07\""},
        {{.kind = K::BadDateTime, .option = "--at", .value = "2027-02-30 10:00", .detail = "no such day"},
         "bad date and time \"2027-02-30 10:00\" for --at (no such day): expected \"YYYY-MM-DD HH:MM\" (24 hours), "
         "for example \"2027-01-05 03:07\"",
         "--at の日時 \"2027-02-30 10:00\" が正しくありません（no such day）。\"YYYY-MM-DD HH:MM\"（24 時間制）で"
         "指定してください。例: \"2027-01-05 03:07\""},
        {{.kind = K::BadFitMode, .option = "--fit-background", .value = "fill"},
         "bad mode \"fill\" for --fit-background: expected cover, contain or none",
         "--fit-background の値 \"fill\" が正しくありません。cover、contain、none のいずれかを指定してください"},
        {{.kind = K::OffsetOutside,
          .option = "--date",
          .form = "--allow-beyond",
          .x = 300,
          .y = 5,
          .width = 240,
          .height = 320},
         "--date 300,5 lies outside the background: x must be 0..240 and y 0..320 (--allow-beyond keeps it)",
         "--date 300,5 は背景の外です。x は 0～240、y は 0～320 にしてください（--allow-beyond を付けるとそのまま使え"
         "ます）"},
        {{.kind = K::UnknownStripKind, .value = "hour", .form = "time-digits, weekday"},
         "unknown strip kind \"hour\": expected one of time-digits, weekday",
         "ストリップの種類 \"hour\" はありません。次のどれかを指定してください: time-digits, weekday"},
        {{.kind = K::NamesNotForStrip, .option = "--names"},
         "--names is only for the strips of the date line (date-digits, date-slash, weekday)",
         "--names は日付の行のストリップ（date-digits、date-slash、weekday）にだけ指定できます"},
        {{.kind = K::OutputIsInput, .command = "preview", .value = "a.png"},
         "the output \"a.png\" is one of the inputs of preview; name another output file",
         "出力 \"a.png\" は preview の入力でもあります。別の出力ファイルを指定してください"},
        {{.kind = K::OutputExtension, .command = "build", .value = "a.png", .form = ".scl .quorvane", .detail = ".png"},
         "the output \"a.png\" has the extension .png of another format; build writes .scl or .quorvane",
         "出力 \"a.png\" の拡張子 .png は別の形式のものです。build が書き出すのは .scl か .quorvane です"},
        {{.kind = K::BadShadow, .option = "--text-shadow", .value = "2,2"},
         "bad shadow \"2,2\" for --text-shadow: expected DX,DY,RRGGBB or none",
         "--text-shadow の値 \"2,2\" が正しくありません。DX,DY,RRGGBB か none で指定してください"},
        {{.kind = K::BadTextNames, .option = "--text-names", .value = "jp", .count = 1},
         "bad weekday names \"jp\" for --text-names: expected ja, en or 7 or 8 names separated by commas, Sunday "
         "first (1 given)",
         "--text-names の値 \"jp\" が正しくありません。ja、en か、日曜日から順に7つか8つの名前をコンマで区切って"
         "指定してください（1 個あります）"},
        {{.kind = K::StripStylesMixed, .option = "--text-colour", .form = "--font"},
         "--text-colour does not go with --font: strip takes the text style options or --font and --size, not both",
         "--text-colour は --font といっしょに指定できません。strip には文字スタイルのオプションか --font と --size "
         "のどちらかを指定してください"},
        {{.kind = K::BadTurn, .option = "--turn", .value = "45"},
         "bad turn \"45\" for --turn: expected 90, 180 or 270 (degrees clockwise)",
         "--turn の値 \"45\" が正しくありません。90、180、270（時計回りの角度）のいずれかを指定してください"},
        {{.kind = K::BadCrop, .option = "--crop", .value = "1,2,0,4"},
         "bad crop \"1,2,0,4\" for --crop: expected X,Y,W,H with decimal numbers 0 or more, W and H 1 or more",
         "--crop の値 \"1,2,0,4\" が正しくありません。X,Y,W,H（十進数、W と H は 1 以上）で指定してください"},
        {{.kind = K::FramingWithoutFit, .option = "--crop"},
         "--crop needs --fit-background cover or contain",
         "--crop には --fit-background cover または contain が必要です"},
        {{.kind = K::FramingWithoutPicture, .option = "--turn"},
         "--turn needs a background picture file: --background F (or --from a project whose background is one)",
         "--turn には背景の画像ファイルが必要です。--background F（または背景が画像ファイルのプロジェクトを --from）で"
         "指定してください"},
    };
    // Every kind up to the last but one (the last has a test of its own below); BadDateTime twice,
    // BadPoint, BadColour and BadOutline with and without a word also taken.
    ASSERT_EQ(cases.size(), static_cast<size_t>(K::RestOfLineInArgument) + 4);
    for (const UsageCase& c : cases) {
        // The comparisons have the same source line for every row, so a failure is told apart by
        // this trace, which shows the English sentence the row expects.
        SCOPED_TRACE(c.english);
        // Fields are worked into the sentence as the kind needs. The form ".scl .quorvane" of
        // OutputExtension must come out as ".scl or .quorvane", while the list of UnknownStripKind
        // is shown as given. OffsetOutside turns width 240 and height 320 into the inclusive
        // ranges 0..240 and 0..320; x = 300 breaks the first and y = 5 meets the second.
        EXPECT_EQ(DescribeUsage(c.problem, Language::English), c.english);
        EXPECT_EQ(DescribeUsage(c.problem, Language::Japanese), c.japanese);
    }
    // The hint needs no problem, just the program's name, and it holds the command to run in
    // single quotes in both languages.
    EXPECT_EQ(UsageHint("quorvane-cli", Language::English), "Try 'quorvane-cli --help' for more information.");
    EXPECT_EQ(UsageHint("quorvane-cli", Language::Japanese), "詳しくは 'quorvane-cli --help' を見てください。");
}

// An argument that took in the rest of a Windows command line: the words name the option (or
// call it an argument), show the name as typed and give both ways to write it.
TEST(CliWords, AnArgumentThatTookInTheRestOfTheLineInBothLanguages) {
    // On a Windows command line a backslash before a quote makes the quote an ordinary character,
    // so the argument runs on past it. Typed as "C:\my parts\" --time 1,2 the value arrives as
    // C:\my parts" --time 1,2, without the backslash. The words must put the backslash back when
    // they show what was typed. An empty option selects "the argument" in place of "the value of
    // --parts", and a value with nothing but a space after the quote is said to end in a quote.
    const std::vector<UsageCase> cases = {
        {{.kind = K::RestOfLineInArgument, .option = "--parts", .value = "C:\\my parts\" --time 1,2"},
         "the value of --parts \"C:\\my parts\" --time 1,2\" holds the rest of the command line: in "
         "\"C:\\my parts\\\" the backslash before the closing quote makes the quote part of the name; drop the "
         "trailing backslash or double it: \"C:\\my parts\" or \"C:\\my parts\\\\\"",
         "--parts の値 \"C:\\my parts\" --time 1,2\" にコマンドラインの残りが入っています。\"C:\\my parts\\\" では"
         "閉じる引用符の前の \\（円記号）のために引用符が名前の一部になります。末尾の \\ を取るか二つ重ねてください: "
         "\"C:\\my parts\" または \"C:\\my parts\\\\\""},
        {{.kind = K::RestOfLineInArgument, .value = "部品\" --force"},
         "the argument \"部品\" --force\" holds the rest of the command line: in \"部品\\\" the backslash before the "
         "closing quote makes the quote part of the name; drop the trailing backslash or double it: \"部品\" or "
         "\"部品\\\\\"",
         "引数 \"部品\" --force\" にコマンドラインの残りが入っています。\"部品\\\" では閉じる引用符の前の \\（円記号）"
         "のために引用符が名前の一部になります。末尾の \\ を取るか二つ重ねてください: \"部品\" または \"部品\\\\\""},
        // At the end of the line nothing followed the kept quote.
        {{.kind = K::RestOfLineInArgument, .option = "--parts", .value = "部品\" "},
         "the value of --parts \"部品\" \" ends in a quote: in \"部品\\\" the backslash before the closing quote makes "
         "the quote part of the name; drop the trailing backslash or double it: \"部品\" or \"部品\\\\\"",
         "--parts の値 \"部品\" \" の末尾に引用符があります。\"部品\\\" では閉じる引用符の前の \\（円記号）のために"
         "引用符が名前の一部になります。末尾の \\ を取るか二つ重ねてください: \"部品\" または \"部品\\\\\""},
    };
    // No count is asserted for these rows because they are variants of one kind: with an option,
    // without one, and with nothing left after the quote.
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.english);
        // The name is the part of the value before the quote, and the sentence spells it three
        // ways. For C:\my parts these are "C:\my parts\" as typed, "C:\my parts" without the
        // backslash and "C:\my parts\\" with it doubled.
        EXPECT_EQ(DescribeUsage(c.problem, Language::English), c.english);
        EXPECT_EQ(DescribeUsage(c.problem, Language::Japanese), c.japanese);
    }
}

// One row for DescribeWarning: its first three fields are the arguments of the call, the last two
// the sentences expected from it.
struct WarningCase {
    DesignWarning warning;
    // The option name that the sentence shows for a part. PartNotLoaded and ColumnsDropped print
    // it; the background, contrast and line height rows pass "--background" and their sentences do
    // not take the name from it. The line height sentences list the options of the whole group
    // instead.
    std::string part;
    // Whether advice to use --fit-background may be given. It changes the words in the
    // BackgroundNotScreenSize rows: 480 x 640 gets the advice with true and goes without it with
    // false, while 40 x 30 gets none even with true.
    bool suggestFit;
    std::string english;
    std::string japanese;
};

// Builds a warning from the fields the size and position kinds use; fill, contrast and share keep
// their defaults, and Contrast below sets them. The meaning of width and height follows the kind:
// the size of the part's picture for ColumnsDropped, the size of the background for
// BackgroundNotScreenSize and GroupOutside.
DesignWarning Warning(DesignWarningKind kind, PartSlot slot, Group group, int32_t width, int32_t height,
                      int32_t dropped = 0, TRect area = {}) {
    DesignWarning w;
    w.kind = kind;
    w.slot = slot;
    w.group = group;
    w.width = width;
    w.height = height;
    // The number of columns left over after whole glyphs, given by the row and not worked out
    // here. It has to agree with the width: 45 = 11 x 4 + 1 gives 1 for the time digits, 19 = 8 x
    // 2 + 3 gives 3 for the weekday. The English words switch between "column is" and "columns
    // are" on it.
    w.dropped = dropped;
    // The area the glyphs cover, read by GroupOutside. Its four numbers appear in the order given
    // to Rect, negative ones too, as in "-2,0 to 10,8".
    w.area = area;
    return w;
}

// Builds a LowContrast warning on top of Warning. The size is passed as 0 x 0 because the sentence
// for this kind shows no size.
DesignWarning Contrast(Group group, TColor fill, double contrast, double share) {
    DesignWarning w = Warning(DesignWarningKind::LowContrast, Background, group, 0, 0);
    // The text colour, shown as RRGGBB with red first, so RGB(0x20, 0x20, 0x60) reads 202060. It
    // also decides the colour of the suggested outline and shadow: 000000 for white text, FFFFFF
    // for this dark blue.
    w.fill = fill;
    // The lowest ratio, cut to one decimal and not rounded up: 2.96 must read 2.9:1. Rounded to
    // the nearest it would read 3.0:1 in a sentence that says the contrast is less than 3:1.
    w.contrast = contrast;
    // A fraction of the glyph cells from 0 to 1, shown as a whole percentage rounded to the
    // nearest: 0.666 reads 67%, 0.25 reads 25%.
    w.share = share;
    return w;
}

TEST(CliWords, EveryWarningInBothLanguages) {
    using W = DesignWarningKind;
    // Several kinds have more than one row because their words branch on a field: singular and
    // plural columns, a background smaller or larger than the screen, time and date. The length of
    // this table is not asserted, so a new kind needs its row added by hand.
    const std::vector<WarningCase> cases = {
        {Warning(W::PartNotLoaded, TimeColon, Group::Time, 0, 0), "--time-colon", true,
         "the part time colon (--time-colon) is not loaded: it is a 1 x 1 black picture",
         "部品 --time-colon が読み込まれていません。1 x 1 の黒い画像のままです"},
        {Warning(W::ColumnsDropped, TimeDigits, Group::Time, 45, 12, 1), "--time-digits", true,
         "the width 45 of the part time digits (--time-digits) is no multiple of its 11 glyphs: the 1 rightmost "
         "column is not used",
         "部品 --time-digits の幅 45 は字数 11 の倍数ではありません。右端の 1 列は使われません"},
        {Warning(W::ColumnsDropped, Weekday, Group::Date, 19, 12, 3), "--weekday", false,
         "the width 19 of the part weekday (--weekday) is no multiple of its 8 glyphs: the 3 rightmost columns are "
         "not used",
         "部品 --weekday の幅 19 は字数 8 の倍数ではありません。右端の 3 列は使われません"},
        // A smaller background is not helped by fitting; a larger one is, unless --fit-background was given.
        {Warning(W::BackgroundNotScreenSize, Background, Group::Background, 40, 30), "--background", true,
         "the background is 40 x 30 (the screen is 240 x 320)", "背景が 40 x 30 です（画面は 240 x 320）"},
        {Warning(W::BackgroundNotScreenSize, Background, Group::Background, 480, 640), "--background", true,
         "the background is 480 x 640 (the screen is 240 x 320); --fit-background cover fits it to the screen",
         "背景が 480 x 640 です（画面は 240 x 320）。--fit-background cover で画面に合わせられます"},
        {Warning(W::BackgroundNotScreenSize, Background, Group::Background, 480, 640), "--background", false,
         "the background is 480 x 640 (the screen is 240 x 320)", "背景が 480 x 640 です（画面は 240 x 320）"},
        {Warning(W::GroupOutside, Background, Group::Time, 40, 30, 0, Rect(40, 30, 57, 42)), "--background", true,
         "the time reaches beyond the background: its glyphs cover 40,30 to 57,42 of 40 x 30",
         "時刻が背景からはみ出しています。字は 40,30 から 57,42 までを占めます（背景は 40 x 30）"},
        {Warning(W::GroupOutside, Background, Group::Date, 40, 30, 0, Rect(-2, 0, 10, 8)), "--background", true,
         "the date reaches beyond the background: its glyphs cover -2,0 to 10,8 of 40 x 30",
         "日付が背景からはみ出しています。字は -2,0 から 10,8 までを占めます（背景は 40 x 30）"},
        // Low contrast: the figures rounded, and the fix in black or white, whichever stands out on the fill.
        {Contrast(Group::Time, clWhite, 1.04, 0.666), "--background", true,
         "the time is hard to read on the background: its colour FFFFFF has a contrast of 1.0:1 at the lowest and "
         "less than 3:1 behind 67% of its glyph cells; an outline (--text-outline 000000:2) or a shadow "
         "(--text-shadow 2,2,000000) makes it legible",
         "時刻が背景の上で読みにくくなっています。文字色 FFFFFF と背景のコントラスト比は最低 1.0:1 で、字の枠の 67% "
         "で 3:1 を下回ります。縁取り（--text-outline 000000:2）か影（--text-shadow 2,2,000000）を付けると読みやすく"
         "なります"},
        {Contrast(Group::Date, RGB(0x20, 0x20, 0x60), 2.96, 0.25), "--background", true,
         "the date is hard to read on the background: its colour 202060 has a contrast of 2.9:1 at the lowest and "
         "less than 3:1 behind 25% of its glyph cells; an outline (--text-outline FFFFFF:2) or a shadow "
         "(--text-shadow 2,2,FFFFFF) makes it legible",
         "日付が背景の上で読みにくくなっています。文字色 202060 と背景のコントラスト比は最低 2.9:1 で、字の枠の 25% "
         "で 3:1 を下回ります。縁取り（--text-outline FFFFFF:2）か影（--text-shadow 2,2,FFFFFF）を付けると読みやすく"
         "なります"},
        {Warning(W::LineHeightsDiffer, Background, Group::Date, 0, 0), "--background", true,
         "the parts of the date (--date-digits, --date-slash, --weekday) differ in height: make them from the text "
         "style or give pictures of one height",
         "日付の部品（--date-digits、--date-slash、--weekday）の高さがそろっていません。文字スタイルで作るか、同じ高さの"
         "画像を指定してください"},
        {Warning(W::LineHeightsDiffer, Background, Group::Time, 0, 0), "--background", true,
         "the parts of the time (--time-digits, --time-colon) differ in height: make them from the text style or "
         "give pictures of one height",
         "時刻の部品（--time-digits、--time-colon）の高さがそろっていません。文字スタイルで作るか、同じ高さの画像を"
         "指定してください"},
    };
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(c.english);
        // The part's option name and the fit advice are arguments beside the warning, so the same
        // warning can be worded differently: two rows hold an identical 480 x 640 warning and
        // differ just in suggestFit and the sentences.
        EXPECT_EQ(DescribeWarning(c.warning, c.part, c.suggestFit, Language::English), c.english);
        EXPECT_EQ(DescribeWarning(c.warning, c.part, c.suggestFit, Language::Japanese), c.japanese);
    }
    // The label is fetched on its own because the sentences from DescribeWarning do not begin with
    // it.
    EXPECT_EQ(WarningLabel(Language::English), "warning");
    EXPECT_EQ(WarningLabel(Language::Japanese), "警告");
}

}  // namespace
}  // namespace qv

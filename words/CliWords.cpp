#include "words/CliWords.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "clock/ClockDesign.h"
#include "clock/FaceStyle.h"
#include "clock/Screen.h"
#include "platform/Colour.h"

namespace qv {

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }
std::string N(int64_t n) { return std::to_string(n); }
std::string Size(int64_t width, int64_t height) { return N(width) + " x " + N(height); }

// The words of a list separated by blanks as alternatives: "a", "a or b", "a, b or c" (Japanese:
// "a か b", "a、b か c").
std::string Alternatives(const std::string& list, Language language) {
    std::vector<std::string> items;
    for (size_t start = 0; start < list.size();) {
        const size_t blank = std::min(list.find(' ', start), list.size());
        if (blank > start) items.push_back(list.substr(start, blank - start));
        start = blank + 1;
    }
    const bool japanese = language == Language::Japanese;
    std::string s;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) s += i + 1 == items.size() ? (japanese ? " か " : " or ") : (japanese ? "、" : ", ");
        s += items[i];
    }
    return s;
}

const char* const kEnglishDateForm = ": expected \"YYYY-MM-DD HH:MM\" (24 hours), for example \"2027-01-05 03:07\"";

std::string EnglishUsage(const UsageProblem& p) {
    const std::string bad = Quoted(p.value) + " for " + p.option;
    const std::string orWord = p.form.empty() ? "" : " or " + p.form;
    switch (p.kind) {
        case UsageProblemKind::NoCommand: return "no command given";
        case UsageProblemKind::UnknownCommand: return "unknown command " + Quoted(p.value);
        case UsageProblemKind::UnknownOption: return "unknown option " + Quoted(p.value) + " for " + p.command;
        case UsageProblemKind::NeedsValue: return "option " + p.option + " needs a value";
        case UsageProblemKind::GivenTwice: return "option " + p.option + " is given twice";
        case UsageProblemKind::MissingOperands: return p.command + " needs " + p.form;
        case UsageProblemKind::UnexpectedArgument:
            return "unexpected argument " + Quoted(p.value) + " for " + p.command;
        case UsageProblemKind::MissingOption: return p.command + " needs " + p.option + " " + p.form;
        case UsageProblemKind::BadPoint:
            return "bad number " + bad + ": expected X,Y with decimal numbers 0 or more" + orWord;
        case UsageProblemKind::BadColour:
            return "bad colour " + bad + ": expected six hexadecimal digits RRGGBB" + orWord;
        case UsageProblemKind::BadNumber: return "bad number " + bad + ": expected " + N(p.min) + " to " + N(p.max);
        case UsageProblemKind::BadOutline: return "bad outline " + bad + ": expected RRGGBB:W" + orWord;
        case UsageProblemKind::BadNameCount:
            return p.option + " needs 7 or 8 names separated by commas, Sunday first; " + N(p.count) + " given";
        case UsageProblemKind::BadDateTime:
            return "bad date and time " + bad + (p.detail.empty() ? "" : " (" + p.detail + ")") + kEnglishDateForm;
        case UsageProblemKind::BadFitMode: return "bad mode " + bad + ": expected cover, contain or none";
        case UsageProblemKind::OffsetOutside:
            return p.option + " " + N(p.x) + "," + N(p.y) + " lies outside the background: x must be 0.." +
                   N(p.width) + " and y 0.." + N(p.height) + " (" + p.form + " keeps it)";
        case UsageProblemKind::UnknownStripKind:
            return "unknown strip kind " + Quoted(p.value) + ": expected one of " + p.form;
        case UsageProblemKind::NamesNotForStrip:
            return p.option + " is only for the strips of the date line (date-digits, date-slash, weekday)";
        case UsageProblemKind::OutputIsInput:
            return "the output " + Quoted(p.value) + " is one of the inputs of " + p.command +
                   "; name another output file";
        case UsageProblemKind::OutputExtension:
            return "the output " + Quoted(p.value) + " has the extension " + p.detail + " of another format; " +
                   p.command + " writes " + Alternatives(p.form, Language::English);
        case UsageProblemKind::BadShadow: return "bad shadow " + bad + ": expected DX,DY,RRGGBB or none";
        case UsageProblemKind::BadTextNames:
            return "bad weekday names " + bad + ": expected ja, en or 7 or 8 names separated by commas, Sunday first (" +
                   N(p.count) + " given)";
        case UsageProblemKind::StripStylesMixed:
            return p.option + " does not go with " + p.form +
                   ": strip takes the text style options or --font and --size, not both";
        case UsageProblemKind::BadTurn: return "bad turn " + bad + ": expected 90, 180 or 270 (degrees clockwise)";
        case UsageProblemKind::BadCrop:
            return "bad crop " + bad + ": expected X,Y,W,H with decimal numbers 0 or more, W and H 1 or more";
        case UsageProblemKind::FramingWithoutFit: return p.option + " needs --fit-background cover or contain";
        case UsageProblemKind::FramingWithoutPicture:
            return p.option + " needs a background picture file: --background F (or --from a project whose background is one)";
    }
    return {};
}

std::string JapaneseUsage(const UsageProblem& p) {
    const std::string bad = p.option + " の値 " + Quoted(p.value) + " が正しくありません。";
    const std::string orWord = p.form.empty() ? "" : "か " + p.form + " ";
    switch (p.kind) {
        case UsageProblemKind::NoCommand: return "コマンドが指定されていません";
        case UsageProblemKind::UnknownCommand: return "コマンド " + Quoted(p.value) + " はありません";
        case UsageProblemKind::UnknownOption:
            return p.command + " にオプション " + Quoted(p.value) + " はありません";
        case UsageProblemKind::NeedsValue: return "オプション " + p.option + " には値が必要です";
        case UsageProblemKind::GivenTwice: return "オプション " + p.option + " が2回指定されています";
        case UsageProblemKind::MissingOperands: return p.command + " には " + p.form + " が必要です";
        case UsageProblemKind::UnexpectedArgument:
            return p.command + " に余分な引数 " + Quoted(p.value) + " があります";
        case UsageProblemKind::MissingOption: return p.command + " には " + p.option + " " + p.form + " が必要です";
        case UsageProblemKind::BadPoint: return bad + "X,Y（0 以上の十進数）" + orWord + "で指定してください";
        case UsageProblemKind::BadColour: return bad + "16 進数 6 桁の RRGGBB " + orWord + "で指定してください";
        case UsageProblemKind::BadNumber: return bad + N(p.min) + "～" + N(p.max) + " の十進数で指定してください";
        case UsageProblemKind::BadOutline: return bad + "RRGGBB:W " + orWord + "で指定してください";
        case UsageProblemKind::BadNameCount:
            return p.option + " には日曜日から順に7つか8つの名前をコンマで区切って指定してください（" + N(p.count) +
                   " 個あります）";
        case UsageProblemKind::BadDateTime:
            return p.option + " の日時 " + Quoted(p.value) + " が正しくありません" +
                   (p.detail.empty() ? "" : "（" + p.detail + "）") +
                   "。\"YYYY-MM-DD HH:MM\"（24 時間制）で指定してください。例: \"2027-01-05 03:07\"";
        case UsageProblemKind::BadFitMode: return bad + "cover、contain、none のいずれかを指定してください";
        case UsageProblemKind::OffsetOutside:
            return p.option + " " + N(p.x) + "," + N(p.y) + " は背景の外です。x は 0～" + N(p.width) + "、y は 0～" +
                   N(p.height) + " にしてください（" + p.form + " を付けるとそのまま使えます）";
        case UsageProblemKind::UnknownStripKind:
            return "ストリップの種類 " + Quoted(p.value) + " はありません。次のどれかを指定してください: " + p.form;
        case UsageProblemKind::NamesNotForStrip:
            return p.option + " は日付の行のストリップ（date-digits、date-slash、weekday）にだけ指定できます";
        case UsageProblemKind::OutputIsInput:
            return "出力 " + Quoted(p.value) + " は " + p.command + " の入力でもあります。別の出力ファイルを指定してください";
        case UsageProblemKind::OutputExtension:
            return "出力 " + Quoted(p.value) + " の拡張子 " + p.detail + " は別の形式のものです。" + p.command +
                   " が書き出すのは " + Alternatives(p.form, Language::Japanese) + " です";
        case UsageProblemKind::BadShadow: return bad + "DX,DY,RRGGBB か none で指定してください";
        case UsageProblemKind::BadTextNames:
            return bad + "ja、en か、日曜日から順に7つか8つの名前をコンマで区切って指定してください（" + N(p.count) +
                   " 個あります）";
        case UsageProblemKind::StripStylesMixed:
            return p.option + " は " + p.form +
                   " といっしょに指定できません。strip には文字スタイルのオプションか --font と --size のどちらかを指定してください";
        case UsageProblemKind::BadTurn: return bad + "90、180、270（時計回りの角度）のいずれかを指定してください";
        case UsageProblemKind::BadCrop:
            return bad + "X,Y,W,H（十進数、W と H は 1 以上）で指定してください";
        case UsageProblemKind::FramingWithoutFit:
            return p.option + " には --fit-background cover または contain が必要です";
        case UsageProblemKind::FramingWithoutPicture:
            return p.option + " には背景の画像ファイルが必要です。--background F（または背景が画像ファイルのプロジェクトを --from）で指定してください";
    }
    return {};
}

// A number with one decimal, the same in every locale ("1.4"), rounded down so that a ratio
// just under 3 never reads "3.0".
std::string OneDecimal(double v) {
    if (!std::isfinite(v)) return "?";
    const long long tenths = std::llround(std::floor(v * 10));
    const unsigned long long size = static_cast<unsigned long long>(tenths < 0 ? -tenths : tenths);
    return (tenths < 0 ? "-" : "") + std::to_string(size / 10) + "." + std::to_string(size % 10);
}
std::string Percent(double share) { return N(std::llround(share * 100)) + "%"; }

// The options of a line's parts: "--time-digits, --time-colon".
std::string LineOptions(Group group, Language language) {
    return group == Group::Time ? (language == Language::Japanese ? "--time-digits、--time-colon"
                                                                 : "--time-digits, --time-colon")
                                : (language == Language::Japanese ? "--date-digits、--date-slash、--weekday"
                                                                 : "--date-digits, --date-slash, --weekday");
}

// The fix a low contrast warning suggests: an outline or a shadow in black or white, whichever
// stands out more against the fill.
struct ContrastFix {
    std::string outline, shadow;
};
ContrastFix FixFor(TColor fill) {
    const std::string edge = ColourText(ContrastRatio(fill, clBlack) >= ContrastRatio(fill, clWhite) ? clBlack : clWhite);
    return {"--text-outline " + edge + ":2", "--text-shadow 2,2," + edge};
}

// "the part time colon (--time-colon)": the option's words and the option.
std::string EnglishPart(const std::string& option) {
    std::string name = option.substr(option.find_first_not_of('-'));
    std::replace(name.begin(), name.end(), '-', ' ');
    return "the part " + name + " (" + option + ")";
}

std::string EnglishWarning(const DesignWarning& w, const std::string& part, bool suggestFit) {
    switch (w.kind) {
        case DesignWarningKind::PartNotLoaded:
            return EnglishPart(part) + " is not loaded: it is a 1 x 1 black picture";
        case DesignWarningKind::ColumnsDropped: {
            const int32_t glyphs = kPartSlots[static_cast<size_t>(w.slot)].glyphCount;
            return "the width " + N(w.width) + " of " + EnglishPart(part) + " is no multiple of its " + N(glyphs) +
                   " glyphs: the " + N(w.dropped) + " rightmost " + (w.dropped == 1 ? "column is" : "columns are") +
                   " not used";
        }
        case DesignWarningKind::BackgroundNotScreenSize:
            return "the background is " + Size(w.width, w.height) + " (the screen is " +
                   Size(kScreenWidth, kScreenHeight) + ")" +
                   (suggestFit ? "; --fit-background cover fits it to the screen" : "");
        case DesignWarningKind::GroupOutside:
            return std::string(w.group == Group::Time ? "the time" : "the date") +
                   " reaches beyond the background: its glyphs cover " + N(w.area.Left) + "," + N(w.area.Top) +
                   " to " + N(w.area.Right) + "," + N(w.area.Bottom) + " of " + Size(w.width, w.height);
        case DesignWarningKind::LowContrast: {
            const ContrastFix fix = FixFor(w.fill);
            return std::string(w.group == Group::Time ? "the time" : "the date") +
                   " is hard to read on the background: its colour " + ColourText(w.fill) + " has a contrast of " +
                   OneDecimal(w.contrast) + ":1 at the lowest and less than 3:1 behind " + Percent(w.share) +
                   " of its glyph cells; an outline (" + fix.outline + ") or a shadow (" + fix.shadow +
                   ") makes it legible";
        }
        case DesignWarningKind::LineHeightsDiffer:
            return std::string("the parts of ") + (w.group == Group::Time ? "the time" : "the date") + " (" +
                   LineOptions(w.group, Language::English) +
                   ") differ in height: make them from the text style or give pictures of one height";
    }
    return {};
}

std::string JapaneseWarning(const DesignWarning& w, const std::string& part, bool suggestFit) {
    switch (w.kind) {
        case DesignWarningKind::PartNotLoaded:
            return "部品 " + part + " が読み込まれていません。1 x 1 の黒い画像のままです";
        case DesignWarningKind::ColumnsDropped: {
            const int32_t glyphs = kPartSlots[static_cast<size_t>(w.slot)].glyphCount;
            return "部品 " + part + " の幅 " + N(w.width) + " は字数 " + N(glyphs) + " の倍数ではありません。右端の " +
                   N(w.dropped) + " 列は使われません";
        }
        case DesignWarningKind::BackgroundNotScreenSize:
            return "背景が " + Size(w.width, w.height) + " です（画面は " + Size(kScreenWidth, kScreenHeight) + "）" +
                   (suggestFit ? "。--fit-background cover で画面に合わせられます" : "");
        case DesignWarningKind::GroupOutside:
            return std::string(w.group == Group::Time ? "時刻" : "日付") + "が背景からはみ出しています。字は " +
                   N(w.area.Left) + "," + N(w.area.Top) + " から " + N(w.area.Right) + "," + N(w.area.Bottom) +
                   " までを占めます（背景は " + Size(w.width, w.height) + "）";
        case DesignWarningKind::LowContrast: {
            const ContrastFix fix = FixFor(w.fill);
            return std::string(w.group == Group::Time ? "時刻" : "日付") + "が背景の上で読みにくくなっています。文字色 " +
                   ColourText(w.fill) + " と背景のコントラスト比は最低 " + OneDecimal(w.contrast) + ":1 で、字の枠の " +
                   Percent(w.share) + " で 3:1 を下回ります。縁取り（" + fix.outline + "）か影（" + fix.shadow +
                   "）を付けると読みやすくなります";
        }
        case DesignWarningKind::LineHeightsDiffer:
            return std::string(w.group == Group::Time ? "時刻" : "日付") + "の部品（" +
                   LineOptions(w.group, Language::Japanese) +
                   "）の高さがそろっていません。文字スタイルで作るか、同じ高さの画像を指定してください";
    }
    return {};
}

}  // namespace

std::string DescribeUsage(const UsageProblem& problem, Language language) {
    return language == Language::Japanese ? JapaneseUsage(problem) : EnglishUsage(problem);
}

std::string UsageHint(const std::string& program, Language language) {
    if (language == Language::Japanese) return "詳しくは '" + program + " --help' を見てください。";
    return "Try '" + program + " --help' for more information.";
}

std::string WarningLabel(Language language) { return language == Language::Japanese ? "警告" : "warning"; }

std::string DescribeWarning(const DesignWarning& warning, const std::string& partOption, bool suggestFit,
                            Language language) {
    // Fitting helps only a background larger than the screen.
    suggestFit = suggestFit && (warning.kind == DesignWarningKind::BackgroundNotScreenSize &&
                                (warning.width > kScreenWidth || warning.height > kScreenHeight));
    return language == Language::Japanese ? JapaneseWarning(warning, partOption, suggestFit)
                                          : EnglishWarning(warning, partOption, suggestFit);
}

}  // namespace qv

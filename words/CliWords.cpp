/*
 * Puts what a command line program has to tell its user into English or Japanese: usage errors,
 * design warnings, and the lines about memory cards and the faces on them. A usage error arrives
 * as a UsageProblem and goes through DescribeUsage to one of two parallel switches, which fit its
 * fields into a sentence for its kind. Warnings are handed on to the DescribeWarning overload that
 * takes terms, once the command line's own terms are filled in. The card lines share one size
 * formatter. Nothing here prints or keeps state; every function returns a new string, and any
 * language other than Japanese is answered in English.
 */
#include "words/CliWords.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "clock/ClockDesign.h"
#include "clock/FaceStyle.h"
#include "clock/Screen.h"
#include "platform/Colour.h"

namespace qv {

namespace {

// Nothing inside the text is escaped. The message about a trailing backslash relies on this, since
// it must show backslashes exactly as they would be typed.
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }
std::string N(int64_t n) { return std::to_string(n); }

// The words of a list separated by blanks as alternatives: "a", "a or b", "a, b or c" (Japanese:
// "a か b", "a、b か c").
std::string Alternatives(const std::string& list, Language language) {
    std::vector<std::string> items;
    // Each round takes the word between start and the next blank. For the last word find gives
    // npos, which min turns into the list's size, so that word needs no code of its own and start
    // then passes the end.
    for (size_t start = 0; start < list.size();) {
        const size_t blank = std::min(list.find(' ', start), list.size());
        // A leading blank or two in a row give blank == start; skipping that keeps empty items out
        // of the sentence.
        if (blank > start) items.push_back(list.substr(start, blank - start));
        start = blank + 1;
    }
    const bool japanese = language == Language::Japanese;
    std::string s;
    for (size_t i = 0; i < items.size(); ++i) {
        // The separator goes before an item, so a single item gets none. With three items, i = 1
        // gets the comma and i = 2, the last, gets the "or"; with two items only the "or" appears.
        if (i > 0) s += i + 1 == items.size() ? (japanese ? " か " : " or ") : (japanese ? "、" : ", ");
        s += items[i];
    }
    return s;
}

// The name an argument that took in the rest of the command line was meant to be: up to the
// quote that its trailing backslash kept ("C:\my parts" of `C:\my parts" --time 1,2`).
std::string NameBeforeQuote(const std::string& argument) { return argument.substr(0, argument.find('"')); }
// True when nothing but blanks came after that quote: the name stood at the end of the line.
bool NothingAfterQuote(const std::string& argument) {
    // For `C:\my parts" --time 1,2` the search after the quote stops at the first dash, so the
    // answer is false; for `C:\my parts"` it finds nothing and the answer is true.
    return argument.find_first_not_of(" \t", argument.find('"') + 1) == std::string::npos;
}

// Begins with the colon because it is joined straight onto the refused value or onto the detail in
// parentheses after it.
const char* const kEnglishDateForm = ": expected \"YYYY-MM-DD HH:MM\" (24 hours), for example \"2027-01-05 03:07\"";

// What p.form holds depends on the kind: a further accepted spelling, the operands a command
// needs, another option's name, or a list to choose from. A new kind needs its case both here and
// in JapaneseUsage. The sentences carry no closing full stop.
std::string EnglishUsage(const UsageProblem& p) {
    // Made up front for the cases that refuse a value, for example `"abc" for --size`; the other
    // kinds leave it unused.
    const std::string bad = Quoted(p.value) + " for " + p.option;
    // An empty form adds nothing; a form of "none" turns "expected X,Y with decimal numbers 0 or
    // more" into the same text followed by " or none".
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
            // Here p.form is a list separated by blanks, which Alternatives turns into "a, b or
            // c"; the detail is the extension that was refused.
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
        case UsageProblemKind::RestOfLineInArgument: {
            // For `C:\my parts" --time 1,2` the name is `C:\my parts`. The message shows it with
            // one backslash, as it was typed, and then the two spellings that work: without the
            // backslash, and with two of them.
            const std::string name = NameBeforeQuote(p.value);
            // An empty option means that the text was an argument standing on its own, not the
            // value of an option.
            return (p.option.empty() ? "the argument " : "the value of " + p.option + " ") + Quoted(p.value) +
                   (NothingAfterQuote(p.value) ? " ends in a quote" : " holds the rest of the command line") +
                   ": in " + Quoted(name + "\\") +
                   " the backslash before the closing quote makes the quote part of the name; drop the trailing "
                   "backslash or double it: " + Quoted(name) + " or " + Quoted(name + "\\\\");
        }
    }
    // Reached only by a kind that no case names. Leaving out a default lets compilers that check
    // switches over enums point out a kind that has no words yet.
    return {};
}

// The same kinds as in EnglishUsage, built from the same fields. The pieces are cut differently
// because the verb comes last in Japanese.
std::string JapaneseUsage(const UsageProblem& p) {
    // Unlike its English counterpart this is a whole sentence with its full stop, so a case adds
    // what is expected as a second sentence.
    const std::string bad = p.option + " の値 " + Quoted(p.value) + " が正しくありません。";
    // Ends in a blank because the particle and verb follow it directly. When the form is empty,
    // the text before it has to read on to the verb by itself.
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
            // Spelled out instead of using bad, because the detail in parentheses has to stand
            // before the full stop that bad already contains.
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
        case UsageProblemKind::RestOfLineInArgument: {
            const std::string name = NameBeforeQuote(p.value);
            return (p.option.empty() ? "引数 " : p.option + " の値 ") + Quoted(p.value) +
                   (NothingAfterQuote(p.value) ? " の末尾に引用符があります。" : " にコマンドラインの残りが入っています。") +
                   Quoted(name + "\\") +
                   " では閉じる引用符の前の \\（円記号）のために引用符が名前の一部になります。末尾の \\ を取るか二つ重ねてください: " +
                   Quoted(name) + " または " + Quoted(name + "\\\\");
        }
    }
    return {};
}

}  // namespace

std::string DescribeUsage(const UsageProblem& problem, Language language) {
    return language == Language::Japanese ? JapaneseUsage(problem) : EnglishUsage(problem);
}

// A sentence of its own, with its full stop, unlike the texts of DescribeUsage. The program's name
// is put in as given.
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
    // The overload taking three arguments does the wording, so this is no recursion. The terms
    // must be made after suggestFit has been narrowed above, or they would be built for a fit that
    // cannot help.
    return DescribeWarning(warning, CommandLineTerms(warning, partOption, suggestFit, language), language);
}


namespace {

// A size for a person: "512 bytes", "1.4 MB" (decimal units, as cards are sold).
std::string Size(uint64_t bytes, Language language) {
    // Large enough for any input: the greatest 64-bit count gives "18446744073.7 GB", 16
    // characters and the terminator.
    char text[32];
    // Small sizes are given exactly, and only this unit is translated; kB, MB and GB read the same
    // in both languages.
    if (bytes < 1000) return std::to_string(bytes) + (language == Language::Japanese ? " バイト" : " bytes");
    // These limits must stay the same as those that choose the divisor on the next line, or number
    // and unit would disagree. 1,440,000 bytes takes MB and 1e6, giving "1.4 MB". GB is the
    // largest unit, so 2,000,000,000,000 bytes reads "2000.0 GB".
    const char* unit = bytes < 1000000 ? "kB" : bytes < 1000000000 ? "MB" : "GB";
    const double scaled = static_cast<double>(bytes) / (bytes < 1000000 ? 1e3 : bytes < 1000000000 ? 1e6 : 1e9);
    std::snprintf(text, sizeof text, "%.1f %s", scaled, unit);
    return text;
}

}  // namespace

std::string DescribeCard(const std::string& root, const std::string& type, uint64_t freeBytes, uint64_t totalBytes,
                         Language language) {
    if (language == Language::Japanese)
        return root + " (" + type + ")  空き " + Size(freeBytes, language) + " / " + Size(totalBytes, language);
    return root + " (" + type + ")  " + Size(freeBytes, language) + " free of " + Size(totalBytes, language);
}

// The size must be 0 or more: it is cast to unsigned for Size, where a negative one would turn
// into a huge count.
std::string DescribeCardFace(const std::string& name, int64_t size, int32_t timeX, int32_t timeY, int32_t dateX,
                             int32_t dateY, Language language) {
    // The lambda is called on the spot with the two captions, so the layout of the positions is
    // written once for both languages, for example "time 10,20  date 10,80".
    const std::string at = [&](const char* time, const char* date) {
        return std::string(time) + " " + std::to_string(timeX) + "," + std::to_string(timeY) + "  " + date + " " +
               std::to_string(dateX) + "," + std::to_string(dateY);
    }(language == Language::Japanese ? "時刻" : "time", language == Language::Japanese ? "日付" : "date");
    return name + "  " + Size(static_cast<uint64_t>(size), language) + "  " + at;
}

std::string NoCardsMounted(Language language) {
    return language == Language::Japanese ? "メモリーカードはマウントされていません" : "no memory card is mounted";
}

// The size takes the same path as in DescribeCardFace, so it must not be negative here either;
// 1,440,000 bytes ends the line with "(1.4 MB)".
std::string DescribeCopied(const std::string& file, int64_t size, Language language) {
    if (language == Language::Japanese) return file + " に書き込みました (" + Size(static_cast<uint64_t>(size), language) + ")";
    return "written to " + file + " (" + Size(static_cast<uint64_t>(size), language) + ")";
}

}  // namespace qv

/*
 * Turns a design warning, which carries only a kind and numbers, into one English or Japanese
 * phrase. The front end supplies the names through WarningTerms, and DescribeWarning passes both
 * to the switch of the chosen language, which puts the numbers into the sentence. CommandLineTerms
 * prepares those terms for the command line, so there it runs before DescribeWarning. The two
 * switches handle the same kinds in the same order, so a change to one sentence usually needs its
 * counterpart changed too. No state is kept between calls.
 */
#include "words/WarningWords.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "clock/ClockDesign.h"
#include "clock/Screen.h"
#include "platform/Colour.h"

namespace qv {

namespace {

std::string N(int64_t n) { return std::to_string(n); }
std::string Size(int64_t width, int64_t height) { return N(width) + " x " + N(height); }

// A number with one decimal, the same in every locale ("1.4"), rounded down so that a ratio
// just under 3 never reads "3.0".
// Whole tenths in integers: the same text on every C++ library (the browser build's has no
// floating-point to_chars).
std::string OneDecimal(double v) {
    // Infinity and NaN have no whole number of tenths for llround to return, so they leave here as
    // "?".
    if (!std::isfinite(v)) return "?";
    // The rounding down is done by floor, and llround only converts the result: 2.96 gives 29.6,
    // then 29, then "2.9". The sign is split off below because a negative remainder would print a
    // second minus.
    const long long tenths = std::llround(std::floor(v * 10));
    const unsigned long long size = static_cast<unsigned long long>(tenths < 0 ? -tenths : tenths);
    return (tenths < 0 ? "-" : "") + std::to_string(size / 10) + "." + std::to_string(size % 10);
}
// Rounds to the nearest whole percent, unlike OneDecimal: a share of 0.125 reads "13%", and one of
// 0.004 reads "0%".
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
    // Both texts are complete options with their values, ready to be pasted into a command line.
    std::string outline, shadow;
};
ContrastFix FixFor(TColor fill) {
    // A tie goes to black. A white fill contrasts with black at 21:1 and with white at 1:1, so
    // edge is black and the options become "--text-outline 000000:2" and "--text-shadow
    // 2,2,000000".
    const std::string edge = ColourText(ContrastRatio(fill, clBlack) >= ContrastRatio(fill, clWhite) ? clBlack : clWhite);
    return {"--text-outline " + edge + ":2", "--text-shadow 2,2," + edge};
}

// "the part time colon (--time-colon)": the option's words and the option.
std::string EnglishPart(const std::string& option) {
    // Only the leading dashes are cut off; those between words become blanks, so "--date-slash"
    // gives "the part date slash (--date-slash)".
    std::string name = option.substr(option.find_first_not_of('-'));
    std::replace(name.begin(), name.end(), '-', ' ');
    return "the part " + name + " (" + option + ")";
}

std::string EnglishWarning(const DesignWarning& w, const WarningTerms& t) {
    switch (w.kind) {
        case DesignWarningKind::PictureReadInPart: return t.part + ": " + DescribeAsPhrase(w.damage, Language::English);
        case DesignWarningKind::PartNotLoaded: return t.part + " is not loaded: it is a 1 x 1 black picture";
        // The slot indexes kPartSlots unchecked, so a warning of this kind must carry a valid one.
        // The count of dropped columns is taken from the warning, not worked out again from the
        // width.
        case DesignWarningKind::ColumnsDropped: {
            const int32_t glyphs = kPartSlots[static_cast<size_t>(w.slot)].glyphCount;
            return "the width " + N(w.width) + " of " + t.part + " is no multiple of its " + N(glyphs) +
                   " glyphs: the " + N(w.dropped) + " rightmost " + (w.dropped == 1 ? "column is" : "columns are") +
                   " not used";
        }
        // An empty fitFix drops the whole clause from the semicolon on, so the phrase ends after
        // the screen size.
        case DesignWarningKind::BackgroundNotScreenSize:
            return "the background is " + Size(w.width, w.height) + " (the screen is " +
                   Size(kScreenWidth, kScreenHeight) + ")" +
                   (t.fitFix.empty() ? "" : "; " + t.fitFix + " fits it to the screen");
        case DesignWarningKind::GroupOutside:
            return t.line + " reaches beyond the background: its glyphs cover " + N(w.area.Left) + "," +
                   N(w.area.Top) + " to " + N(w.area.Right) + "," + N(w.area.Bottom) + " of " + Size(w.width, w.height);
        // The 3:1 in the sentence is fixed text and not a field of the warning, so it has to agree
        // with the limit by which the share was counted. An empty outline switches the advice from
        // options to the named dialog, and the shadow is then not read either.
        case DesignWarningKind::LowContrast:
            return t.line + " is hard to read on the background: its colour " + ColourText(w.fill) +
                   " has a contrast of " + OneDecimal(w.contrast) + ":1 at the lowest and less than 3:1 behind " +
                   Percent(w.share) + " of its glyph cells; " +
                   (t.outline.empty() ? "an outline or a shadow in \"" + t.styleDialog + "\""
                                      : "an outline (" + t.outline + ") or a shadow (" + t.shadow + ")") +
                   " makes it legible";
        case DesignWarningKind::LineHeightsDiffer:
            return "the parts of " + t.line + (t.lineParts.empty() ? "" : " (" + t.lineParts + ")") +
                   " differ in height: make them from the text style or give pictures of one height";
    }
    // Reached only by a kind without a case, which gives an empty phrase. Leaving out a default
    // lets compilers that check switches over an enum report a kind not handled.
    return {};
}

std::string JapaneseWarning(const DesignWarning& w, const WarningTerms& t) {
    switch (w.kind) {
        case DesignWarningKind::PictureReadInPart: return t.part + ": " + DescribeAsPhrase(w.damage, Language::Japanese);
        case DesignWarningKind::PartNotLoaded: return t.part + " が読み込まれていません。1 x 1 の黒い画像のままです";
        case DesignWarningKind::ColumnsDropped: {
            const int32_t glyphs = kPartSlots[static_cast<size_t>(w.slot)].glyphCount;
            return t.part + " の幅 " + N(w.width) + " は字数 " + N(glyphs) + " の倍数ではありません。右端の " +
                   N(w.dropped) + " 列は使われません";
        }
        case DesignWarningKind::BackgroundNotScreenSize:
            return "背景が " + Size(w.width, w.height) + " です（画面は " + Size(kScreenWidth, kScreenHeight) + "）" +
                   (t.fitFix.empty() ? "" : "。" + t.fitFix + " で画面に合わせられます");
        case DesignWarningKind::GroupOutside:
            return t.line + "が背景からはみ出しています。字は " + N(w.area.Left) + "," + N(w.area.Top) + " から " +
                   N(w.area.Right) + "," + N(w.area.Bottom) + " までを占めます（背景は " + Size(w.width, w.height) + "）";
        // The same fields as in English, but the advice is one clause that both branches must lead
        // into: each ends in a noun to which the closing words attach.
        case DesignWarningKind::LowContrast:
            return t.line + "が背景の上で読みにくくなっています。文字色 " + ColourText(w.fill) +
                   " と背景のコントラスト比は最低 " + OneDecimal(w.contrast) + ":1 で、字の枠の " + Percent(w.share) +
                   " で 3:1 を下回ります。" +
                   (t.outline.empty() ? "「" + t.styleDialog + "」で縁取りか影"
                                      : "縁取り（" + t.outline + "）か影（" + t.shadow + "）") +
                   "を付けると読みやすくなります";
        case DesignWarningKind::LineHeightsDiffer:
            return t.line + "の部品" + (t.lineParts.empty() ? "" : "（" + t.lineParts + "）") +
                   "の高さがそろっていません。文字スタイルで作るか、同じ高さの画像を指定してください";
    }
    return {};
}

}  // namespace

std::string DescribeWarning(const DesignWarning& warning, const WarningTerms& terms, Language language) {
    return language == Language::Japanese ? JapaneseWarning(warning, terms) : EnglishWarning(warning, terms);
}

WarningTerms CommandLineTerms(const DesignWarning& warning, const std::string& partOption, bool suggestFit,
                              Language language) {
    const bool japanese = language == Language::Japanese;
    // Worked out for every kind of warning, though only the low contrast sentence uses it. As the
    // outline is then never empty, the command line always gets the options as advice, and
    // styleDialog can stay unset.
    const ContrastFix fix = FixFor(warning.fill);
    WarningTerms t;
    t.part = japanese ? "部品 " + partOption : EnglishPart(partOption);
    t.line = warning.group == Group::Time ? (japanese ? "時刻" : "the time") : (japanese ? "日付" : "the date");
    t.lineParts = LineOptions(warning.group, language);
    t.outline = fix.outline;
    t.shadow = fix.shadow;
    // Left empty otherwise, which the background sentence takes as a sign to suggest nothing.
    if (suggestFit) t.fitFix = "--fit-background cover";
    return t;
}

}  // namespace qv

/*
 * Converts option texts into typed values without reading or keeping any state. Values made of
 * several pieces are cut at their separators, and number and colour pieces go to ParseNumber and
 * ParseColourOption, apart from the point of ParsePlacement, which reads its own digits. A missing
 * separator is therefore reported with the whole text, while a wrong piece is reported as a bad
 * number or colour with only that piece. Spaces are not trimmed anywhere here. The functions at
 * the end wrap a parser as a ValueReader whose result is an OptionValue.
 */
#include "cli/ValueParsers.h"

#include <charconv>
#include <optional>
#include <string>
#include <system_error>

#include "platform/Colour.h"
#include "text/TextStrip.h"
#include "words/Words.h"

namespace qv::cli {

// Takes "auto" or "X,Y" in plain digits: "12,34" gives Point{12, 34}. Nothing here compares the
// point with a background, so the only upper limit is that of int32_t.
Placement ParsePlacement(const std::string& text, const std::string& option) {
    if (text == "auto") return Placement{.automatic = true, .point = {}};
    // Built once up front, so that a missing comma and a bad coordinate raise the same error, with
    // the whole text as its value.
    const UsageError bad{.kind = UsageProblemKind::BadPoint, .option = option, .value = text, .form = "auto"};
    const size_t comma = text.find(',');
    if (comma == std::string::npos) throw bad;
    auto number = [&](const char* first, const char* last) {
        int32_t v = 0;
        // from_chars would accept a leading minus, so the first character must be a digit. An
        // empty piece, as in "12,", is refused here too.
        if (first == last || *first < '0' || *first > '9') throw bad;
        const auto [end, ec] = std::from_chars(first, last, v);
        // A number too large for int32_t sets ec. Leftover characters leave end short of last,
        // which refuses "12px" and also a second comma, since the Y piece runs to the end of the
        // text.
        if (ec != std::errc() || end != last) throw bad;
        return v;
    };
    const char* begin = text.data();
    return Placement{.automatic = false, .point = Point{number(begin, begin + comma), number(begin + comma + 1, begin + text.size())}};
}

// "RRGGBB" or "#RRGGBB" (platform/Colour.h).
TColor ParseColourOption(const std::string& text, const std::string& option) {
    if (const std::optional<TColor> colour = ParseColour(text)) return *colour;
    throw UsageError{.kind = UsageProblemKind::BadColour, .option = option, .value = text};
}

// A decimal number from min to max; a minus sign in front only where min is below 0.
int32_t ParseNumber(const std::string& text, const std::string& option, int32_t min, int32_t max) {
    int32_t v = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, ec] = std::from_chars(first, last, v);
    // The index where the first digit must stand. With min -8, "-5" gives 1 and passes; with min 0
    // it stays 0, so the minus itself fails the digit test, even in "-0".
    const size_t digit = min < 0 && !text.empty() && text[0] == '-' ? 1 : 0;
    // The size test comes first because it guards text[digit] for an empty text and for a lone
    // "-". The range is compared last, once the whole text is known to have been read as a number.
    if (text.size() <= digit || text[digit] < '0' || text[digit] > '9' || ec != std::errc() || end != last ||
        v < min || v > max)
        throw UsageError{.kind = UsageProblemKind::BadNumber, .option = option, .value = text, .min = min, .max = max};
    return v;
}

// "RRGGBB:W": the outline's colour and width in pixels, from minWidth.
Outline ParseOutlineFrom(const std::string& text, const std::string& option, int32_t minWidth) {
    const size_t colon = text.find(':');
    // Only a minWidth of 0 puts "none" in the error, because ParseTextOutline, which passes 0, is
    // the caller that accepts that word.
    if (colon == std::string::npos)
        throw UsageError{.kind = UsageProblemKind::BadOutline,
                         .option = option,
                         .value = text,
                         .form = minWidth == 0 ? "none" : ""};
    // The braces evaluate in order, so a wrong colour is reported before a wrong width. A second
    // colon stays in the width piece and fails there as a bad number.
    return {ParseColourOption(text.substr(0, colon), option),
            ParseNumber(text.substr(colon + 1), option, minWidth, kMaxStripOutline)};
}
Outline ParseOutline(const std::string& text, const std::string& option) {
    return ParseOutlineFrom(text, option, 1);
}

// The text style's outline: "RRGGBB:W" with W from 0, or "none" (W 0: none as well).
OutlineOrNone ParseTextOutline(const std::string& text, const std::string& option) {
    if (text == "none") return std::nullopt;
    const Outline outline = ParseOutlineFrom(text, option, 0);
    // The colour has been checked by now, so a width of 0 does not excuse a wrong colour.
    if (outline.second == 0) return std::nullopt;
    return outline;
}

// "DX,DY,RRGGBB": a shadow's offset (each -kMaxStripShadow .. kMaxStripShadow) and colour;
// or "none".
ShadowOrNone ParseShadow(const std::string& text, const std::string& option) {
    if (text == "none") return std::nullopt;
    const size_t first = text.find(',');
    // Without a first comma the search is skipped and npos carried on, so one test below covers
    // both commas. Searching anyway would start at npos + 1, which wraps to 0.
    const size_t second = first == std::string::npos ? first : text.find(',', first + 1);
    if (second == std::string::npos)
        throw UsageError{.kind = UsageProblemKind::BadShadow, .option = option, .value = text};
    // For "2,-3,808080" the commas are at 1 and 4, so the middle piece is substr(2, 2), "-3". The
    // negative minimum is what lets ParseNumber accept the minus sign.
    return TextShadow{ParseNumber(text.substr(0, first), option, -kMaxStripShadow, kMaxStripShadow),
                      ParseNumber(text.substr(first + 1, second - first - 1), option, -kMaxStripShadow,
                                  kMaxStripShadow),
                      ParseColourOption(text.substr(second + 1), option)};
}

// "RRGGBB" or "none".
ColourOrNone ParseColourOrNone(const std::string& text, const std::string& option) {
    if (text == "none") return std::nullopt;
    if (const std::optional<TColor> colour = ParseColour(text)) return *colour;
    // Reported here and not through ParseColourOption, whose error does not mention that "none" is
    // accepted.
    throw UsageError{.kind = UsageProblemKind::BadColour, .option = option, .value = text, .form = "none"};
}

// "SUN,MON,...": 7 or 8 names separated by commas.
std::vector<std::string> ParseNames(const std::string& text, const std::string& option) {
    // Each piece is stored before the test for a further comma, so even an empty text yields one
    // name. Empty pieces count as names and are kept.
    std::vector<std::string> names;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        names.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (names.size() != 7 && names.size() != 8)
        throw UsageError{.kind = UsageProblemKind::BadNameCount,
                         .option = option,
                         .count = static_cast<int64_t>(names.size())};
    return names;
}

// "ja" (日 .. 土), "en" (SUN .. SAT) or 7 or 8 names separated by commas, Sunday first.
std::vector<std::string> ParseTextNames(const std::string& text, const std::string& option) {
    if (text == "ja") return WeekdayNamesOf(WeekdayNames::Japanese);
    if (text == "en") return WeekdayNamesOf(WeekdayNames::EnglishUpper);
    try {
        return ParseNames(text, option);
    } catch (const UsageError& e) {
        // Replaces the error of ParseNames by one that also carries the text, keeping its count.
        // An unknown word such as "fr" arrives here with a count of 1.
        throw UsageError{.kind = UsageProblemKind::BadTextNames, .option = option, .value = text, .count = e.count};
    }
}

// "YYYY-MM-DD HH:MM": a date and time that exists, 24 hours.
PreviewTime ParseAt(const std::string& text, const std::string& option) {
    const std::string form = "dddd-dd-dd dd:dd";
    bool ok = text.size() == form.size();
    // In the form, d stands for a digit and every other character for itself. The length is
    // compared first, which keeps text[i] in range.
    for (size_t i = 0; ok && i < form.size(); ++i)
        ok = form[i] == 'd' ? text[i] >= '0' && text[i] <= '9' : text[i] == form[i];
    UsageError bad{.kind = UsageProblemKind::BadDateTime, .option = option, .value = text};
    if (!ok) throw bad;
    // stoi cannot fail here: the form has already proved each field to be two or four digits.
    const auto field = [&text](size_t at, size_t length) { return std::stoi(text.substr(at, length)); };
    try {
        // The form lets "2024-02-30 10:00" through; PreviewTimeAt judges whether the values make a
        // real time.
        return PreviewTimeAt(field(0, 4), field(5, 2), field(8, 2), field(11, 2), field(14, 2));
    } catch (const Exception& e) {
        bad.detail = Describe(e.Data(), CommandLineLanguage());
        throw bad;
    }
}

// "cover", "contain" or "none".
import::FitMode ParseFit(const std::string& text, const std::string& option) {
    const std::optional<import::FitMode> fit = import::ParseFitMode(text);
    if (!fit) throw UsageError{.kind = UsageProblemKind::BadFitMode, .option = option, .value = text};
    return *fit;
}

// --turn: 90, 180 or 270 degrees clockwise.
int32_t ParseTurn(const std::string& text, const std::string& option) {
    // Compares with the printed number, so "090" and "+90" are refused, and so is "0".
    for (const int32_t turn : {90, 180, 270})
        if (text == std::to_string(turn)) return turn;
    throw UsageError{.kind = UsageProblemKind::BadTurn, .option = option, .value = text};
}

// --crop: "X,Y,W,H" in pixels (import::ParseCrop).
import::PixelRect ParseCropOption(const std::string& text, const std::string& option) {
    if (const std::optional<import::PixelRect> crop = import::ParseCrop(text)) return *crop;
    throw UsageError{.kind = UsageProblemKind::BadCrop, .option = option, .value = text};
}

// Any text will do, an empty one included, so the option's name is not used.
ValueReader TextValue() {
    return [](const std::string& text, const std::string&) { return OptionValue(text); };
}
ValueReader NumberValue(int32_t min, int32_t max) {
    // The limits are captured by value because the reader outlives this call.
    return [min, max](const std::string& text, const std::string& option) {
        return OptionValue(ParseNumber(text, option, min, max));
    };
}

}  // namespace qv::cli

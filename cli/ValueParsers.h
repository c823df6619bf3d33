// The readers of option values: each takes the text given and the option as spelled, and throws
// UsageError naming the option when the text is wrong. Internal to cli/.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/CommandLine.h"

namespace qv::cli {

Placement ParsePlacement(const std::string& text, const std::string& option);
TColor ParseColourOption(const std::string& text, const std::string& option);
int32_t ParseNumber(const std::string& text, const std::string& option, int32_t min, int32_t max);
Outline ParseOutline(const std::string& text, const std::string& option);
OutlineOrNone ParseTextOutline(const std::string& text, const std::string& option);
ShadowOrNone ParseShadow(const std::string& text, const std::string& option);
ColourOrNone ParseColourOrNone(const std::string& text, const std::string& option);
std::vector<std::string> ParseNames(const std::string& text, const std::string& option);
std::vector<std::string> ParseTextNames(const std::string& text, const std::string& option);
PreviewTime ParseAt(const std::string& text, const std::string& option);
import::FitMode ParseFit(const std::string& text, const std::string& option);
int32_t ParseTurn(const std::string& text, const std::string& option);
import::PixelRect ParseCropOption(const std::string& text, const std::string& option);

// The reader of a value taken as given.
ValueReader TextValue();
// The reader that runs parse.
template <typename T>
ValueReader ValueOf(T (*parse)(const std::string&, const std::string&)) {
    return [parse](const std::string& text, const std::string& option) { return OptionValue(parse(text, option)); };
}
// The reader of a decimal number from min to max.
ValueReader NumberValue(int32_t min, int32_t max);

}  // namespace qv::cli

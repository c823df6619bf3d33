// What "inspect" prints about a clock file that reads back whole: as lines of text, or as one
// JSON object.
#pragma once

#include <ostream>
#include <string>

#include "clock/ClockFile.h"

namespace qv {

// The structure, one item per line.
void PrintClockFileText(const ClockFileInfo& info, std::ostream& out);
// The structure as one JSON object followed by a line end.
void PrintClockFileJson(const ClockFileInfo& info, std::ostream& out);

// The text as a JSON string literal, quotes included: quote, backslash and control characters
// escaped, every other byte as it is.
std::string JsonString(const std::string& text);

}  // namespace qv

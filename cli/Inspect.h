// What "inspect" prints about a clock file that reads back whole, or about a project file: as
// lines of text, or as one JSON object.
#pragma once

#include <ostream>
#include <string>

#include "clock/ClockFile.h"
#include "project/ProjectFile.h"

namespace qv {

// The structure, one item per line.
void PrintClockFileText(const ClockFileInfo& info, std::ostream& out);
// The structure as one JSON object followed by a line end.
void PrintClockFileJson(const ClockFileInfo& info, std::ostream& out);

// What the project holds, one item per line: each part's picture and how it was made, the
// transparent colour and whether it was chosen, the offsets, the preview choice and the style.
// fileSize: the file's size in bytes.
void PrintProjectText(const project::Project& project, int64_t fileSize, std::ostream& out);
// The same as one JSON object followed by a line end.
void PrintProjectJson(const project::Project& project, int64_t fileSize, std::ostream& out);

// The text as a JSON string literal, quotes included: quote, backslash and control characters
// escaped, every other byte as it is.
std::string JsonString(const std::string& text);

}  // namespace qv

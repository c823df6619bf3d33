// What the commands check and say about their outputs: an output's extension and that it is not
// one of the inputs, how it replaces a file, and the warnings before an export. Internal to cli/.
#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

#include "cli/CommandLine.h"
#include "clock/ClockDesign.h"
#include "platform/AtomicFile.h"

namespace qv::cli {

// The extension of a file's name in lower case, with its dot; empty when it has none.
std::string LowerExtension(const std::string& fileName);

// Refuses, as a usage error, an output whose extension is that of another format the tool
// writes than the command's `extensions`, and an output that is one of the command's own inputs.
void CheckOutput(const CommandLine& line, const std::string& output, std::initializer_list<std::string_view> extensions);

// How the outputs replace a file (--force).
ReplaceOptions ReplaceOf(const CommandLine& line);

// What the window asks about before an export, on err in the command line's language.
void PrintWarnings(const ClockDesign& design, const CommandLine& line, std::ostream& err);

}  // namespace qv::cli

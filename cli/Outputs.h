// What the commands check and say about their outputs: an output's extension and that it is not
// one of the inputs, how it replaces a file, and the warnings before an export. Internal to cli/.
#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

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

// What the window asks about before an export, on err in the command line's language; only the
// pictures read in part when not `all` (png and preview, which are no export). Returns the
// number of warnings printed.
int PrintWarnings(const ClockDesign& design, const CommandLine& line, std::ostream& err, bool all = true);

// The notes of a run (a journal line left alone) as warnings on err; returns their number.
int PrintNotes(const std::vector<Failure>& notes, std::ostream& err);

// The exit status of a command that did its work: with --strict, a warning fails it.
int StatusAfter(const CommandLine& line, int warnings);

// A message on one line: line breaks inside it become spaces.
std::string OneLine(std::string text);

}  // namespace qv::cli

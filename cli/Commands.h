// The commands of the tool, one function each, as the command table runs them. Internal to cli/.
#pragma once

#include <ostream>

#include "cli/CommandLine.h"

namespace qv::cli {

int RunPng(const CommandLine& line, std::ostream& out, std::ostream& err);
int RunBuild(const CommandLine& line, std::ostream& out, std::ostream& err);
int RunPreview(const CommandLine& line, std::ostream& out, std::ostream& err);
int RunInspect(const CommandLine& line, std::ostream& out, std::ostream& err);
int RunStrip(const CommandLine& line, std::ostream& out, std::ostream& err);
int RunExtract(const CommandLine& line, std::ostream& out, std::ostream& err);
int RunCards(const CommandLine& line, std::ostream& out, std::ostream& err);
int RunCopy(const CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace qv::cli

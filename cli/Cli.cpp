// The tool as a function: reads the command line, runs its command and words every failure.
#include "cli/Cli.h"

#include <exception>

#include "cli/CommandLine.h"
#include "cli/Outputs.h"
#include "words/CliWords.h"
#include "words/Words.h"

namespace qv {

using namespace cli;

std::vector<std::string> CliCommandNames() {
    std::vector<std::string> names;
    for (const CommandRow& c : CommandTable()) names.emplace_back(c.name);
    return names;
}

std::vector<CliOptionUse> CliOptionUses() {
    std::vector<CliOptionUse> uses;
    for (const CommandRow& c : CommandTable())
        for (const OptionRow& o : OptionTable())
            if ((o.commands & c.bit) != 0) uses.push_back({c.name, o.name, o.value});
    return uses;
}

namespace {

// Words the exception being handled on err and gives the exit status: a usage error on one
// line with a pointer to --help (2), any other failure on one line (1). Called only inside a
// catch block; every message of a failed run is worded here.
int ReportFailure(std::ostream& err) {
    try {
        throw;
    } catch (const UsageError& e) {
        const Language language = CommandLineLanguage();
        err << kProgram << ": " << OneLine(DescribeUsage(e, language)) << "\n"
            << UsageHint(kProgram, language) << "\n";
        return kExitUsage;
    } catch (const InputFailure& e) {
        err << kProgram << ": " << OneLine(e.label + Describe(e.failure, CommandLineLanguage())) << "\n";
    } catch (const std::exception& e) {
        err << kProgram << ": " << OneLine(DescribeException(e, CommandLineLanguage())) << "\n";
    }
    return kExitFailure;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const std::string& commandLine) {
    // --help and --version answer whatever else the command line holds; the first one wins.
    for (const std::string& arg : args) {
        const OptionRow* option = FindOption(arg);
        if (option != nullptr && option->name == "--help") {
            out << CliHelpText();
            return kExitSuccess;
        }
        if (option != nullptr && option->name == "--version") {
            out << CliVersionText();
            return kExitSuccess;
        }
    }
    try {
        const CommandLine line = ParseArguments(args, commandLine);
        return line.Command().run(line, out, err);
    } catch (...) {
        return ReportFailure(err);
    }
}

}  // namespace qv

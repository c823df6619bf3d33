// The options of quorvane-cli, its manual page and its bash completion agree: the parser takes
// exactly the options the table gives each command, the manual page describes each under a
// heading that names the commands taking it with the same value form, and the completion, which
// reads the program's --help, offers the commands and then each command's options. The tool runs
// in-process; the completion runs once in bash, with the help text standing in for the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "tests/cli/CliTestSupport.h"

namespace qv::test {
namespace {

// "COMMAND OPTION VALUE" lines, VALUE "-" for an option that takes none: the form the manual
// page and the completion are read into.
using Table = std::set<std::string>;

std::string Row(const std::string& command, const std::string& option, const std::string& value) {
    return command + " " + option + " " + (value.empty() ? "-" : value);
}

Table OptionTable() {
    Table rows;
    for (const CliOptionUse& u : CliOptionUses()) rows.insert(Row(u.command, u.option, u.value));
    return rows;
}

std::set<std::string> OptionNames() {
    std::set<std::string> names;
    for (const CliOptionUse& u : CliOptionUses()) names.insert(u.option);
    return names;
}

std::vector<std::string> OptionsOf(const std::string& command) {
    std::vector<std::string> options;
    for (const CliOptionUse& u : CliOptionUses())
        if (u.command == command) options.push_back(u.option);
    std::sort(options.begin(), options.end());
    return options;
}

std::string Text(const std::string& path) {
    const Bytes bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
}

// Every "--name" the text mentions.
std::set<std::string> MentionedOptions(const std::string& text) {
    static const std::regex option("--[a-z][a-z-]*");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    return found;
}

const std::string kManPage = std::string(QV_BINARY_DIR) + "/man/quorvane-cli.1";
const std::string kCompletion = std::string(QV_BINARY_DIR) + "/desktop/quorvane-cli.bash-completion";

// Given each command with each option of any command, the parser refuses exactly the options
// the command does not take, as unknown. No command gets its operands, so nothing runs.
TEST(OptionDocs, TheParserTakesExactlyEachCommandsOptions) {
    const Table table = OptionTable();
    for (const std::string& command : CliCommandNames()) {
        for (const std::string& option : OptionNames()) {
            SCOPED_TRACE(command + " " + option);
            const auto use = std::find_if(table.begin(), table.end(), [&](const std::string& row) {
                return row.rfind(command + " " + option + " ", 0) == 0;
            });
            const bool takes = use != table.end();
            std::vector<std::string> args = {command, option};
            if (takes && use->substr(use->size() - 2) != " -") args.push_back("x");
            const CliResult r = RunTool(args);
            const std::string unknown = "quorvane-cli: unknown option \"" + option + "\" for " + command;
            if (!takes) {
                EXPECT_EQ(r.status, kExitUsage);
                EXPECT_EQ(r.err, unknown + "\nTry 'quorvane-cli --help' for more information.\n");
            } else if (option == "--help" || option == "--version") {
                EXPECT_EQ(r.status, kExitSuccess) << r.err;
            } else {
                EXPECT_NE(r.err.substr(0, r.err.find('\n')), unknown);
            }
        }
    }
}

// The manual page describes each option, with the same value form, under a heading that names
// the commands taking it ("Options for build and preview", "Options for every command"), and
// names no option the program lacks.
TEST(OptionDocs, TheManualPageDescribesEachOptionUnderItsCommands) {
    const std::string page = Text(kManPage);
    const std::vector<std::string> commands = CliCommandNames();
    static const std::regex heading(R"(^\.SS Options? for (.*)$)");
    static const std::regex fontMacro(R"(^\.[A-Z]+ )");
    static const std::regex option("--[a-z][a-z-]*");
    Table described;
    std::vector<std::string> taking;
    bool head = false;
    for (const std::string& line : Lines(page)) {
        std::smatch m;
        if (line.rfind(".SH", 0) == 0) {
            taking.clear();
            head = false;
        } else if (line.rfind(".SS", 0) == 0) {
            taking.clear();
            head = false;
            if (std::regex_match(line, m, heading)) {
                if (m[1] == "every command") {
                    taking = commands;
                } else {
                    std::istringstream names(Replaced(Replaced(m[1], ",", " "), " and ", " "));
                    for (std::string name; names >> name;) taking.push_back(name);
                }
            }
        } else if (line.rfind(".TP", 0) == 0) {
            head = true;
        } else if (head && !taking.empty()) {
            head = false;
            std::string item = std::regex_replace(line, fontMacro, "", std::regex_constants::format_first_only);
            item = Replaced(Replaced(Replaced(item, "\"", ""), "\\-", "-"), "\\(dq", "\"");
            if (!std::regex_search(item, m, option)) continue;
            std::string value = m.suffix();
            value.erase(0, value.find_first_not_of(' '));
            value.erase(value.find_last_not_of(' ') + 1);
            for (const std::string& command : taking) described.insert(Row(command, m.str(), value));
        } else {
            head = false;
        }
    }
    EXPECT_EQ(described, OptionTable());
    for (const std::string& name : MentionedOptions(Replaced(page, "\\-", "-")))
        EXPECT_TRUE(OptionNames().count(name)) << "the manual page names " << name << ", which the program lacks";
}

// The completion read in bash with stand-ins for bash-completion's helpers, the program given as
// a function that prints the help text: first the table it reads from the help, then what it
// offers for each line of words (the last one the word being completed, "" spelled EMPTY).
std::vector<std::string> Completion(const std::vector<std::string>& queries) {
    ScratchDir dir;
    const std::string help = CliHelpText();
    WriteFile(dir / "help.txt", Bytes(help.begin(), help.end()));
    std::string list;
    for (const std::string& q : queries) list += q + "\n";
    WriteFile(dir / "queries.txt", Bytes(list.begin(), list.end()));
    const std::string script = R"(
help=$1 completion=$2 queries=$3
program() { cat "$help"; }
_init_completion() {
  words=("${COMP_WORDS[@]}") cword=$COMP_CWORD
  cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
}
_filedir() { COMPREPLY+=("<files ${*:-any}>"); }
source "$completion" || exit 3
_quorvane_cli_table program
while read -r -a q; do
  [ "${q[-1]}" = EMPTY ] && q[-1]=""
  COMP_WORDS=(program "${q[@]}") COMP_CWORD=${#q[@]}
  COMPREPLY=()
  _quorvane_cli quorvane-cli
  echo "== ${q[*]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort
done <"$queries"
)";
    const ProgramResult r =
        RunProgram("/bin/bash", {"-c", script, "bash", dir / "help.txt", kCompletion, dir / "queries.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return Lines(r.out);
}

// What the completion offered for the query, in the output of Completion.
std::vector<std::string> Offered(const std::vector<std::string>& out, const std::string& query) {
    const std::string shown = query == "EMPTY" ? "" : query;
    const auto start = std::find(out.begin(), out.end(), "== " + shown);
    if (start == out.end()) return {"(no answer for " + query + ")"};
    std::vector<std::string> offered;
    for (auto it = start + 1; it != out.end() && it->rfind("== ", 0) != 0; ++it)
        if (!it->empty()) offered.push_back(*it);
    return offered;
}

// The completion reads from --help the commands and each command's options with their value
// forms; it offers the commands, then a command's options; after an option that takes a value
// it offers no option, after one that takes none the options again. It names no option the
// program lacks.
TEST(OptionDocs, TheCompletionOffersTheCommandsThenEachCommandsOptions) {
    std::vector<std::string> queries = {"EMPTY"};
    for (const std::string& command : CliCommandNames()) {
        queries.push_back(command + " --");
        for (const std::string& option : OptionsOf(command)) queries.push_back(command + " " + option + " --");
    }
    const std::vector<std::string> out = Completion(queries);

    Table read;
    std::vector<std::string> commandsRead;
    for (const std::string& line : out) {
        if (line.rfind("== ", 0) == 0) break;
        if (line.find(' ') == std::string::npos) commandsRead.push_back(line);
        else read.insert(line);
    }
    EXPECT_EQ(commandsRead, CliCommandNames());
    EXPECT_EQ(read, OptionTable());

    std::vector<std::string> first = CliCommandNames();
    first.insert(first.end(), {"--help", "--version"});
    std::sort(first.begin(), first.end());
    EXPECT_EQ(Offered(out, "EMPTY"), first);
    for (const std::string& command : CliCommandNames())
        EXPECT_EQ(Offered(out, command + " --"), OptionsOf(command)) << command;
    for (const CliOptionUse& u : CliOptionUses()) {
        const std::vector<std::string> after = Offered(out, u.command + " " + u.option + " --");
        if (u.value.empty()) {
            EXPECT_EQ(after, OptionsOf(u.command)) << "after " << u.command << " " << u.option;
        } else {
            for (const std::string& word : after)
                EXPECT_NE(word.rfind("--", 0), 0u) << "an option offered where the value of " << u.option << " goes";
        }
    }
    for (const std::string& name : MentionedOptions(Text(kCompletion)))
        EXPECT_TRUE(OptionNames().count(name)) << "the completion names " << name << ", which the program lacks";
}
}  // namespace
}  // namespace qv::test

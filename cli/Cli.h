// The command-line tool quorvane-cli as a function, so that tests can run it in-process.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "clock/ClockDesign.h"

namespace qv {

// How the command line names each part slot: its option and the file name (without
// extension) that --parts DIR looks for.
struct PartOption {
    PartSlot slot;
    const char* option;    // "--background", ...
    const char* fileStem;  // "background", ...
};
inline constexpr std::array<PartOption, kPartSlotCount> kPartOptions = {{
    {Background, "--background", "background"},
    {TimeDigits, "--time-digits", "time-digits"},
    {TimeColon, "--time-colon", "time-colon"},
    {DateDigits, "--date-digits", "date-digits"},
    {DateSlash, "--date-slash", "date-slash"},
    {Weekday, "--weekday", "weekday"},
}};

// Exit statuses of the tool.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // an input refused, a file not read or not written
inline constexpr int kExitUsage = 2;    // unknown option, bad number, offset out of range, ...

// Runs the tool on its arguments (without the program name). Results go to out, messages to
// err; returns the exit status. Output files are written whole or not at all. commandLine: the
// line the arguments were split from, where the program splits it (Windows), else empty.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           const std::string& commandLine = {});

// The text that --help prints.
std::string CliHelpText();

// The text that --version prints: "quorvane-cli" and the project's version on one line.
std::string CliVersionText();

// One line of the option table as --help shows it: a command, an option it takes and the form
// of the option's value ("" when it takes none). For the checks that the manual page and the
// completion describe the options the program has.
struct CliOptionUse {
    std::string command;
    std::string option;
    std::string value;
};
// The commands in the order of --help.
std::vector<std::string> CliCommandNames();
// Every command's options, command by command in the order of --help.
std::vector<CliOptionUse> CliOptionUses();

}  // namespace qv

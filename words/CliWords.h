// The command line's own words: a command line it does not understand, reported by cli/ as data
// and worded here per language, and the warnings of build in the command line's terms (the
// sentences are those of words/WarningWords.h, which the window uses too).
#pragma once

#include <cstdint>
#include <string>

#include "clock/DesignCheck.h"
#include "words/WarningWords.h"
#include "words/Words.h"

namespace qv {

enum class UsageProblemKind {
    NoCommand,           // nothing given
    UnknownCommand,      // value: the word given as the command
    UnknownOption,       // value: the option given; command
    NeedsValue,          // option: the option given last without its value
    GivenTwice,          // option: as spelled the second time
    MissingOperands,     // command; form: its operands ("INPUT OUTPUT.png")
    UnexpectedArgument,  // value: the first operand too many; command
    MissingOption,       // command; option and form: the required option and its value's form
    BadPoint,            // option, value: not "X,Y" with decimal numbers 0 or more; form: a word also taken
                         // ("auto"), empty for none
    BadColour,           // option, value: not six hexadecimal digits; form: a word also taken ("none") or empty
    BadNumber,           // option, value: not a decimal number from min to max
    BadOutline,          // option, value: no ':' between colour and width; form: a word also taken or empty
    BadNameCount,        // option; count: the names given, not 7 or 8
    BadDateTime,         // option, value; detail: why the date does not exist, empty when the form is wrong
    BadFitMode,          // option, value: not cover, contain or none
    OffsetOutside,       // option; x, y: the offset; width, height: the background; form: the option that allows it
    UnknownStripKind,    // value: the kind given; form: the kinds, separated by ", "
    NamesNotForStrip,    // option: the weekday names given for a strip of the time line
    OutputIsInput,       // command; value: the output, the same file as one of the command's inputs
    OutputExtension,     // command; value: the output; detail: its extension, another format's; form: the command's,
                         // separated by blanks
    BadShadow,           // option, value: not "DX,DY,RRGGBB" nor "none"
    BadTextNames,        // option, value: not ja, en or 7 or 8 names; count: the names given
    StripStylesMixed,    // option: a text style option; form: a strip style option given with it
    BadTurn,             // option, value: not 90, 180 or 270
    BadCrop,             // option, value: not "X,Y,W,H" with decimal numbers, W and H 1 or more
    FramingWithoutFit,   // option: --turn or --crop given without --fit-background cover or contain
    FramingWithoutPicture,  // option: --turn or --crop given with no background picture file to frame
    RestOfLineInArgument,   // value: an argument that took in the rest of the command line after a name in
                            // quotes ending in a backslash, which Windows reads as a quote inside the name
                            // ("C:\my parts\" --time 1,2 arrives as `C:\my parts" --time 1,2`, at the end of
                            // the line as `C:\my parts"`); option: the option whose value it is, empty for
                            // an operand
};

// What was wrong with a command line; the fields each kind uses are named above.
struct UsageProblem {
    UsageProblemKind kind = UsageProblemKind::NoCommand;
    std::string command{};
    std::string option{};
    std::string value{};
    std::string form{};
    std::string detail{};
    int64_t min = 0, max = 0, count = 0;
    int64_t x = 0, y = 0, width = 0, height = 0;
};

// The problem as one line a person reads (without the program's name in front).
std::string DescribeUsage(const UsageProblem& problem, Language language);

// The line after a usage problem that points to the help: "Try 'PROGRAM --help' for more
// information."
std::string UsageHint(const std::string& program, Language language);

// The word in front of a warning: "warning", "警告".
std::string WarningLabel(Language language);

// A warning of build in a person's words (DescribeWarning with CommandLineTerms). partOption names
// the warning's part by its option ("--time-colon"); suggestFit adds, to a background larger
// than the screen, that --fit-background cover fits it.
std::string DescribeWarning(const DesignWarning& warning, const std::string& partOption, bool suggestFit,
                            Language language);

// The lines of `cards`: a memory card (its folder, file system and space), a face on it (its
// file's name, size and the time's and date's offsets), and the line when no card is mounted.
std::string DescribeCard(const std::string& root, const std::string& type, uint64_t freeBytes, uint64_t totalBytes,
                         Language language);
std::string DescribeCardFace(const std::string& name, int64_t size, int32_t timeX, int32_t timeY, int32_t dateX,
                             int32_t dateY, Language language);
std::string NoCardsMounted(Language language);
// The line after `copy` has written the face: "written to FILE (N bytes)".
std::string DescribeCopied(const std::string& file, int64_t size, Language language);

}  // namespace qv

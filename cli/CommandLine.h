// The command line as the tool reads it: the values its options hold, the command and option
// tables (one home: parsing, --help, the manual page check all read them) and the parsed line.
// Internal to cli/.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "clock/ClockDesign.h"
#include "clock/FaceStyle.h"
#include "clock/Preview.h"
#include "import/PictureFormats.h"
#include "platform/Colour.h"
#include "platform/Exceptions.h"
#include "words/CliWords.h"

namespace qv::cli {

constexpr const char* kProgram = "quorvane-cli";

// A command line that does not say what to do: thrown as the problem's data (words/CliWords.h),
// reported on one line with a pointer to --help, exit status 2.
using UsageError = UsageProblem;

// A failure of one input, printed behind the option and file it came from ("--background F: ").
struct InputFailure {
    std::string label;
    Failure failure;
};

// ---- option values ----

using Outline = std::pair<TColor, int32_t>;  // colour, width in pixels
// --time and --date: a place, or "auto" (placed as the editor places them).
struct Placement {
    bool automatic = false;
    Point point;
};
// The text style's optional pieces; nullopt: "none" (no outline, no shadow, crisp edges).
using OutlineOrNone = std::optional<Outline>;
using ShadowOrNone = std::optional<TextShadow>;
using ColourOrNone = std::optional<TColor>;
// What an option holds once read: true for an option without a value, else the value read
// from its text.
using OptionValue = std::variant<bool, std::string, Placement, TColor, int32_t, import::FitMode, PreviewTime,
                                 Outline, std::vector<std::string>, OutlineOrNone, ShadowOrNone, ColourOrNone,
                                 import::PixelRect>;
// Reads an option's value from its text; throws UsageError naming the option when it is wrong.
using ValueReader = std::function<OptionValue(const std::string& text, const std::string& option)>;


// ---- the commands and their options ----

// The commands as bits, so that an option names the set of commands that take it.
enum CommandBit : unsigned {
    kPng = 1, kBuild = 2, kPreview = 4, kInspect = 8, kStrip = 16, kExtract = 32, kCards = 64, kCopy = 128
};
constexpr unsigned kEveryCommand = kPng | kBuild | kPreview | kInspect | kStrip | kExtract | kCards | kCopy;
// The commands that write files.
constexpr unsigned kWriting = kPng | kBuild | kPreview | kStrip | kExtract | kCopy;

class CommandLine;

struct CommandRow {
    const char* name;
    unsigned bit;
    const char* operands;  // "INPUT OUTPUT.png": one word per operand
    std::string help;
    int (*run)(const CommandLine& line, std::ostream& out, std::ostream& err);
};

// How a text style option changes the face style: its value read, put into the style.
using StyleSetter = void (*)(FaceStyle& style, const OptionValue& value);

// One option: the option table drives both the parsing and --help.
struct OptionRow {
    std::string name;       // "--time"
    std::string value;      // the form of its value in the help, "X,Y"; empty: it takes none
    unsigned commands;      // the commands that take it
    std::string help;       // one paragraph, wrapped into the help's column
    ValueReader read;       // empty when it takes no value
    bool required = false;  // every command that takes it needs it
    std::vector<std::string> aliases;  // its other names, as --help lists them before it: "-h", "/?"
    StyleSetter style = nullptr;  // a --text-* option: what it changes in the face style
};

// The one option table and the one command table, in the order --help lists them.
const std::vector<CommandRow>& CommandTable();
const std::vector<OptionRow>& OptionTable();

// The option of that name (or one of its aliases), or null.
const OptionRow* FindOption(std::string_view name);
// The command of that name, or null.
const CommandRow* FindCommand(const std::string& name);

// A command line as read: the command, its operands and the options given with their values.
class CommandLine {
public:
    explicit CommandLine(const CommandRow& command) : command_(command) {}

    const CommandRow& Command() const { return command_; }
    std::vector<std::string> operands;

    // The option's value when it was given. Asking for an option the command does not take
    // is a fault of this program, not of the command line.
    template <typename T>
    std::optional<T> Get(std::string_view option) const {
        const auto it = values_.find(Known(option));
        if (it == values_.end()) return std::nullopt;
        return std::get<T>(it->second);
    }
    bool Has(std::string_view option) const { return values_.count(Known(option)) != 0; }
    // The option's value as read when it was given, else null.
    const OptionValue* Value(std::string_view option) const {
        const auto it = values_.find(Known(option));
        return it == values_.end() ? nullptr : &it->second;
    }

    // Records an option read from the command line; it may be given once.
    void Set(const OptionRow& option, const std::string& spelled, OptionValue value) {
        if (!values_.emplace(option.name, std::move(value)).second)
            throw UsageError{.kind = UsageProblemKind::GivenTwice, .option = spelled};
    }

private:
    std::string_view Known(std::string_view option) const {
        const OptionRow* row = FindOption(option);
        if (row == nullptr || (row->commands & command_.bit) == 0)
            throw std::logic_error(std::string(command_.name) + " asks for the option " + std::string(option) +
                                   " that it does not take");
        return option;
    }

    const CommandRow& command_;
    std::map<std::string, OptionValue, std::less<>> values_;
};

// The option that lets --time and --date lie beyond the background, as a clock file may hold
// them (the editor keeps the offsets when a smaller background is loaded).
constexpr const char* kAllowBeyondOption = "--allow-offsets-beyond-background";

// The picture files --parts DIR looks for: the slot's file stem with the extension of a format
// that loads (".bmp" first).
std::vector<std::string> PartExtensions();

// True when the argument is what a Windows command line gives for a name in quotes that ends in
// a backslash: the backslash made the closing quote part of the name, and what followed up to
// the next quote joined it (`--parts "C:\my parts\" --time 1,2` gives the one argument
// `C:\my parts" --time 1,2`; at the end of the line, `C:\my parts"`). Told for sure by a quote
// followed by a blank and then an option among the words after it; or, given the command line
// the arguments were split from (commandLine, empty where there is none), by a quote followed
// by a blank or the end where the line has the name in quotes with a backslash before the
// closing one.
bool TookInTheRestOfTheLine(const std::string& argument, const std::string& commandLine = {});

// Reads the command line: the command, its operands and options; throws UsageError.
// commandLine: the line the arguments were split from, or empty (see TookInTheRestOfTheLine).
CommandLine ParseArguments(const std::vector<std::string>& args, const std::string& commandLine = {});

// "a, b or c"
std::string Listed(const std::vector<std::string>& items, const char* last);
// "240 x 320"
std::string ScreenSize();

}  // namespace qv::cli

// The text of --help, made from the command and option tables, and of --version.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/CommandLine.h"
#include "import/PictureFormats.h"
#include "QuorvaneVersion.h"

namespace qv {

using namespace cli;

namespace {

constexpr size_t kHelpWidth = 79;  // the longest line of the help
// Option texts start at this column. With the default gap of 2 and the two leading spaces, an
// option's spelling of up to 22 characters shares the line with its text; a longer one gets its
// own line.
constexpr size_t kOptionColumn = 26;
// The two leading spaces, a seven-letter name such as preview and the gap of 2 fill these 11
// exactly. A longer command name would push its help text onto the next line.
constexpr size_t kCommandColumn = 11;

// `lead` at the left and the text from `column` on, wrapped before kHelpWidth; a lead that
// leaves less than `gap` spaces before the column stands on a line of its own.
void Column(std::ostream& h, const std::string& lead, const std::string& text, size_t column, size_t gap = 2) {
    std::string line = lead;
    // An empty lead has nothing to print first. Without that test, Paragraph at indent 0 would
    // open with a blank line, since 0 + 2 is greater than 0.
    if (!lead.empty() && line.size() + gap > column) {
        h << line << "\n";
        line.clear();
    }
    line.resize(column, ' ');
    std::istringstream words(text);
    std::string word;
    // Reading word by word drops the spacing and line breaks of the text, so the tables may hold
    // it in any layout.
    while (words >> word) {
        // The first test is true once the line holds a word, so a word too long for the width
        // stands alone and unbroken instead of wrapping forever onto padded lines. From a line of
        // 70 characters, a word of 8 still fits (70 + 1 + 8 = 79) and one of 9 wraps.
        if (line.size() > column && line.size() + 1 + word.size() > kHelpWidth) {
            h << line << "\n";
            line.assign(column, ' ');
        }
        line += (line.size() > column ? " " : "") + word;
    }
    h << line << "\n";
}

// The words of the text wrapped before kHelpWidth, every line indented by `indent`.
void Paragraph(std::ostream& h, const std::string& text, size_t indent = 0) {
    Column(h, std::string(indent, ' '), text, indent);
}

// "png, build and preview", or "every command"
std::string CommandNames(unsigned commands) {
    // The argument is a mask with one bit per command. The full mask gets its own wording; any
    // other is spelled out in the order of the command table.
    if (commands == kEveryCommand) return "every command";
    std::vector<std::string> names;
    for (const CommandRow& c : CommandTable())
        if ((commands & c.bit) != 0) names.emplace_back(c.name);
    return Listed(names, "and");
}

// Aliases come before the name and the value last: alias -a, name --all and value N would give
// "-a, --all N".
std::string Spelled(const OptionRow& o) {
    std::string spelled;
    for (const std::string& alias : o.aliases) spelled += alias + ", ";
    return spelled + o.name + (o.value.empty() ? "" : " " + o.value);
}

}  // namespace

std::string CliHelpText() {
    std::ostringstream h;
    h << "Usage:\n";
    std::string global;
    // Options that every command takes are collected for one usage line of their own, joined by "
    // | ", and are left out of the lines of the single commands.
    for (const OptionRow& o : OptionTable())
        if (o.commands == kEveryCommand) global += (global.empty() ? "" : " | ") + o.name;
    const std::string program = std::string("  ") + kProgram;
    for (const CommandRow& c : CommandTable()) {
        std::string usage = std::string(c.name) + " " + c.operands;
        bool optional = false;
        for (const OptionRow& o : OptionTable()) {
            if ((o.commands & c.bit) == 0 || o.commands == kEveryCommand) continue;
            // A required option is written out with its value. The others only raise the flag, so
            // that however many there are, the line gets a single [OPTION]... at its end.
            if (o.required)
                usage += " " + o.name + " " + o.value;
            else
                optional = true;
        }
        // The column lies one past the program name, so the gap must be 1 here; the default of 2
        // would put the name on a line of its own.
        Column(h, program, usage + (optional ? " [OPTION]..." : ""), program.size() + 1, 1);
    }
    h << program << " " << global << "\n\nCommands:\n";
    for (const CommandRow& c : CommandTable()) Column(h, std::string("  ") + c.name, c.help, kCommandColumn);

    // The options grouped by the commands that take them, in the order of the table.
    std::vector<unsigned> groups;
    // Options are grouped by their exact mask, so one for png and build is listed apart from one
    // for build alone. As an option has one mask, it is listed under one heading.
    for (const OptionRow& o : OptionTable())
        if (std::find(groups.begin(), groups.end(), o.commands) == groups.end()) groups.push_back(o.commands);
    for (const unsigned group : groups) {
        const auto count = std::count_if(OptionTable().begin(), OptionTable().end(),
                                         [group](const OptionRow& o) { return o.commands == group; });
        h << "\n" << (count == 1 ? "Option for " : "Options for ") << CommandNames(group) << ":\n";
        for (const OptionRow& o : OptionTable())
            if (o.commands == group) Column(h, "  " + Spelled(o), o.help, kOptionColumn);
    }
    h << "\n";
    // The format names are asked of the import code, so this paragraph follows what the build can
    // load.
    Paragraph(h, "Part pictures are " + import::LoadableFormatNames() +
                     " files; a background left out is a 1 x 1 black picture. Each option may be given once. "
                     "This build does not read " + import::UnloadableFormatNames() + " pictures.");
    h << "\n";
    Paragraph(h, "build and preview make each text part that no option, --parts or --from gives from one text "
                 "style: the --text-* options over the legible default (DejaVu Sans Bold, white with a 2 px black "
                 "outline, time 48 px, date 24 px), or over the style of a --from project, whose parts made from "
                 "its style follow the options.");
    h << "\n";
    Paragraph(h, "The strips of one line (time: digits, colon; date: digits, slash, weekday) share one height and "
                 "baseline, taken from all the line's glyphs: make them with the same font, size, outline, edges, "
                 "--names and --eleventh. strip draws with --font and --size (and --colour, --outline, --antialias, "
                 "--names), or with the --text-* options over the default style; not with both.");
    h << "\n";
    Paragraph(h, "Exit status: 0 done, 1 an input was refused or a file could not be read or written, 2 the "
                 "command line was not understood. Warnings do not change it.");
    return h.str();
}

std::string CliVersionText() {
    return std::string(kProgram) + " " + kVersion + "\n";
}

}  // namespace qv

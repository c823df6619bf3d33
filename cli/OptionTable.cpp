/*
 * Holds the command line's grammar as two tables, one of commands and one of options, and turns
 * the argument list into a CommandLine by looking things up in them. ParseArguments finds the
 * command's row first, then sorts each further argument into operand, flag or option with value,
 * and checks operand counts and required options last. The same rows carry the help texts, so a
 * change to a row alters both what is accepted and what is described. Both tables are built on
 * their first use and stay in place afterwards, which is why the lookups can hand out pointers
 * into them.
 */
#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/Cli.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/ValueParsers.h"
#include "clock/Screen.h"
#include "project/ProjectFile.h"
#include "text/TextStrip.h"

namespace qv::cli {

namespace {

// Derives the number of operands from the words of the help form: "KIND OUTPUT.bmp" gives 2 and
// the empty form of cards gives 0. ParseArguments demands exactly this number, so an operand's
// name in the command table must not contain a space, and adding a word there changes what the
// command accepts.
size_t OperandCount(const CommandRow& command) {
    std::istringstream words(command.operands);
    return static_cast<size_t>(std::distance(std::istream_iterator<std::string>(words),
                                             std::istream_iterator<std::string>()));
}

// Makes a row with a reader. ParseArguments takes a non-empty reader as the sign that the next
// argument belongs to the option, so an empty one here would turn the option into a flag.
OptionRow Valued(std::string name, std::string value, unsigned commands, std::string help, ValueReader read,
                 bool required = false) {
    // The initialiser goes by position, so a member added to OptionRow or moved in it has to be
    // followed here and in the two functions below. The braces at the end stand for no aliases.
    return OptionRow{std::move(name), std::move(value), commands, std::move(help), std::move(read), required, {}};
}
// A --text-* option: build, preview and strip take it, and it changes the face style.
OptionRow Styled(std::string name, std::string value, std::string help, ValueReader read, StyleSetter style) {
    // The setter picks its type out of the OptionValue with std::get, so the reader and the setter
    // of one row must agree on the exact type: a row that reads a number needs a setter that asks
    // for int32_t.
    return OptionRow{std::move(name), std::move(value), kBuild | kPreview | kStrip, std::move(help),
                     std::move(read),  false,           {},                         style};
}
// Leaves the value form and the reader empty. The empty reader makes ParseArguments store true for
// the option without consuming another argument.
OptionRow Flag(std::string name, unsigned commands, std::string help, std::vector<std::string> aliases = {}) {
    return OptionRow{std::move(name), {}, commands, std::move(help), {}, false, std::move(aliases)};
}

// The other names of --help: on Windows "/?" too, as the system's own commands take it; not
// elsewhere, where "/?" names a file (a one-letter one in the root folder).
std::vector<std::string> HelpAliases() {
#ifdef _WIN32
    return {"-h", "/?"};
#else
    return {"-h"};
#endif
}

}  // namespace

// Compares names and aliases exactly, with case, and returns the first row that matches, or null
// for an unknown name. The pointer leads into the static table, so it stays valid for callers that
// keep it.
const OptionRow* FindOption(std::string_view name) {
    for (const OptionRow& row : OptionTable())
        if (name == row.name || std::find(row.aliases.begin(), row.aliases.end(), name) != row.aliases.end())
            return &row;
    return nullptr;
}

// Puts the dot before each loadable extension and keeps their order, on which the help of --parts
// relies when it leaves out the first one.
std::vector<std::string> PartExtensions() {
    std::vector<std::string> extensions;
    for (const std::string& e : import::LoadableExtensions()) extensions.push_back("." + e);
    return extensions;
}

// Returns null for an unknown name, which ParseArguments reports as a usage error. As with
// FindOption, the pointer leads into a static table.
const CommandRow* FindCommand(const std::string& name) {
    for (const CommandRow& row : CommandTable())
        if (name == row.name) return &row;
    return nullptr;
}

// Detects an argument that swallowed what followed it. Windows splits a command line so that \" is
// a literal quote, so a folder typed as "D:\out\" --force arrives as the single argument D:\out"
// --force. Two signs are accepted: an option among the words after the quote, or the typed line
// showing the quoted name with a backslash before its closing quote.
bool TookInTheRestOfTheLine(const std::string& argument, const std::string& commandLine) {
    // An argument can hold several quotes, and an early one may be harmless, so the search goes on
    // until one of them shows a sign or none is left.
    for (size_t quote = argument.find('"'); quote != std::string::npos; quote = argument.find('"', quote + 1)) {
        const bool atEnd = quote + 1 == argument.size();
        // A quote in the middle of a word, as in a"b, cannot be the end of a typed name, so it is
        // passed over. One at the end or before a blank can be.
        if (!atEnd && argument[quote + 1] != ' ' && argument[quote + 1] != '\t') continue;
        // When the quote is the last character, quote + 1 equals the size, which substr allows.
        // The rest is then empty, the word loop does nothing and the decision falls to the typed
        // line. For D:\faces" the quote is at 8 and the text looked for there is "D:\faces\".
        std::istringstream words(argument.substr(quote + 1));
        for (std::string word; words >> word;)
            if (word.rfind("--", 0) == 0 || FindOption(word) != nullptr) return true;
        // The line as typed: "NAME\" (a quote given as a character on purpose, \" with no
        // opening quote before its name, does not count).
        if (quote > 0 && commandLine.find('"' + argument.substr(0, quote) + "\\\"") != std::string::npos) return true;
    }
    return false;
}

// Expects the command's name in args[0], so the program's own name must already be gone. The first
// problem met is thrown as a UsageError: bad options and values surface in the order typed, before
// any complaint about operand counts or required options.
CommandLine ParseArguments(const std::vector<std::string>& args, const std::string& commandLine) {
    // Has to come before the lookup, which reads args[0].
    if (args.empty()) throw UsageError{.kind = UsageProblemKind::NoCommand};
    const CommandRow* command = FindCommand(args[0]);
    if (command == nullptr) throw UsageError{.kind = UsageProblemKind::UnknownCommand, .value = args[0]};
    CommandLine line(*command);
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An empty argument and a lone "-" count as operands, while a longer one that starts with
        // a dash must be an option. A value such as -5,0 after --time does not get here, because
        // it is consumed together with its option.
        if (arg.size() < 2 || arg[0] != '-') {
            if (TookInTheRestOfTheLine(arg, commandLine))
                throw UsageError{.kind = UsageProblemKind::RestOfLineInArgument, .value = arg};
            line.operands.push_back(arg);
            continue;
        }
        const OptionRow* option = FindOption(arg);
        // An option that exists but whose mask lacks this command's bit is reported just like an
        // unknown one, so --json with build is refused.
        if (option == nullptr || (option->commands & command->bit) == 0)
            throw UsageError{.kind = UsageProblemKind::UnknownOption, .command = command->name, .value = arg};
        // No reader means a flag. The name is passed on as typed, which can be an alias such as
        // -h.
        if (!option->read) {
            line.Set(*option, arg, true);
            continue;
        }
        // Keeps the read of the next argument inside the list when the option is the last thing on
        // the line.
        if (i + 1 >= args.size()) throw UsageError{.kind = UsageProblemKind::NeedsValue, .option = arg};
        // Advances the loop's own index, so the value is not looked at again as an operand or
        // option. It is taken whatever it looks like: after --parts, the word --force is the
        // folder's name.
        const std::string& value = args[++i];
        // Checked before the reader runs, so that the user hears of the stray quote and not of a
        // malformed value.
        if (TookInTheRestOfTheLine(value, commandLine))
            throw UsageError{.kind = UsageProblemKind::RestOfLineInArgument, .option = arg, .value = value};
        line.Set(*option, arg, option->read(value, arg));
    }
    // Counted after the loop because operands and options may be mixed in any order.
    const size_t operands = OperandCount(*command);
    if (line.operands.size() < operands)
        throw UsageError{.kind = UsageProblemKind::MissingOperands, .command = command->name, .form = command->operands};
    // The index is that of the first surplus operand: with one expected and three given, the
    // second is named in the message.
    if (line.operands.size() > operands)
        throw UsageError{.kind = UsageProblemKind::UnexpectedArgument,
                         .command = command->name,
                         .value = line.operands[operands]};
    // Options not meant for this command are skipped by their mask, so a required option binds
    // just the commands that take it.
    for (const OptionRow& option : OptionTable()) {
        if (option.required && (option.commands & command->bit) != 0 && !line.Has(option.name))
            throw UsageError{.kind = UsageProblemKind::MissingOption,
                             .command = command->name,
                             .option = option.name,
                             .form = option.value};
    }
    return line;
}

// Used in the help texts, so that they follow the screen constants.
std::string ScreenSize() { return std::to_string(kScreenWidth) + " x " + std::to_string(kScreenHeight); }

// "a, b or c"
std::string Listed(const std::vector<std::string>& items, const char* last) {
    std::string s;
    // The first item is tested before the last, so a single item gets no joining word. For a, b, c
    // and "or" the separators are nothing, ", " and " or "; an empty list gives an empty string.
    for (size_t i = 0; i < items.size(); ++i)
        s += (i == 0 ? "" : i + 1 == items.size() ? std::string(" ") + last + " " : std::string(", ")) + items[i];
    return s;
}

// The operands text of a row is more than help: OperandCount takes the number of operands from it.
// Each row also ties a command to its bit, which the option masks are tested against, and to the
// function that runs it.
const std::vector<CommandRow>& CommandTable() {
    static const std::vector<CommandRow> rows = [] {
        // Collected from kStripKinds so that the help of strip names a new kind without an edit
        // here.
        std::vector<std::string> kinds;
        for (const StripKindInfo& k : kStripKinds) kinds.emplace_back(k.name);
        return std::vector<CommandRow>{
            {"png", kPng, "INPUT OUTPUT.png", "write the PNG stream that a clock file carries for the part picture INPUT",
             RunPng},
            {"build", kBuild, "OUTPUT",
             "write a clock file, or for OUTPUT" + std::string(project::kExtension) +
                 " a project file: the design with the picture files as given, to open in the editor or build "
                 "from again. A clock file's name and title are OUTPUT's base name; after writing one, warn about "
                 "what the editor asks before an export: parts not loaded, a background that is not " +
                 ScreenSize() + ", ...",
             RunBuild},
            {"preview", kPreview, "OUTPUT.png",
             "draw the " + ScreenSize() + " layout preview and write it as a PNG file", RunPreview},
            {"inspect", kInspect, "FILE",
             "print the structure of a clock file, or what a project file holds (each part's picture and how it "
             "was made, the transparent colour, the offsets, the preview), or with --json as a JSON object",
             RunInspect},
            {"extract", kExtract, "FILE DIR",
             "write the six parts of a clock file or a project file (the pictures its clock file holds) into DIR "
             "as BMP files under the names --parts looks for (DIR is made when missing; existing files are "
             "replaced only with --force), and print the options that build the clock file again from them: "
             "build NEW.scl --parts DIR <the printed options>",
             RunExtract},
            {"strip", kStrip, "KIND OUTPUT.bmp",
             "draw a part strip from a font and write it as a 24-bit BMP file; KIND is " + Listed(kinds, "or"),
             RunStrip},
            {"cards", kCards, "",
             "list the memory cards the system has mounted (under /media or /run/media, or on a removable "
             "drive) with their free space and the clock faces in their folder PRIVATE/AU_INOUT",
             RunCards},
            {"copy", kCopy, "FILE.scl",
             "write the clock file FILE.scl to the memory card's folder PRIVATE/AU_INOUT (made when missing), "
             "where the handset finds it, flushed to the card before it ends; a face of that name is replaced "
             "only with --force",
             RunCopy},
        };
    }();
    return rows;
}

// Nothing that runs while the rows are being made may call OptionTable or FindOption, since
// entering the initialisation of a static local again from within itself is undefined behaviour.
// The readers and setters run later, when arguments are parsed or a style is changed.
const std::vector<OptionRow>& OptionTable() {
    static const std::vector<OptionRow> rows = [] {
        // The masks name the commands that accept a row. Options about a single picture include
        // png, while those about a whole face are left to build and preview.
        constexpr unsigned picture = kPng | kBuild | kPreview;
        constexpr unsigned design = kBuild | kPreview;
        std::vector<OptionRow> t = {
            Valued("--transparent", "RRGGBB", picture,
             "transparent colour, hexadecimal, red first, # before it allowed. Without it: FFFFFF, or when a picture has alpha a "
             "colour no opaque pixel uses (FF00FF, 00FF00, 00FFFF, FF0000, ...)",
             ValueOf(ParseColourOption)),
            Valued("--fit-background", "MODE", picture,
             "fit the background to " + ScreenSize() +
                 ": cover (fill and crop the centre), contain (fit whole, centred on black) or none (default)",
             ValueOf(ParseFit)),
            Valued("--turn", "DEGREES", picture,
             "turn the background 90, 180 or 270 degrees clockwise (after the turn its file records, as a "
             "camera's JPEG does) before it is fitted; needs --fit-background cover or contain",
             ValueOf(ParseTurn)),
            Valued("--crop", "X,Y,W,H", picture,
             "fit only this part of the background: W x H pixels from X,Y, in the pixels of the picture as "
             "turned; needs --fit-background cover or contain",
             ValueOf(ParseCropOption)),
            Flag("--strict", picture,
                 "fail (exit status 1) when there is anything to warn about: a damaged picture, a check before "
                 "an export; the output is still written"),
        };
        // Filled in the loop below and needed afterwards for the help of --parts, which lists the
        // file names.
        std::vector<std::string> stems;
        for (const PartOption& p : kPartOptions) {
            // The slot's numeric value is the index, so kPartSlots must stay in the order of the
            // PartSlot values.
            const PartSlotInfo& s = kPartSlots[static_cast<size_t>(p.slot)];
            // Works on a copy: the help shows the stem with spaces for hyphens, while the file
            // name added to stems keeps them.
            std::string name = p.fileStem;
            std::replace(name.begin(), name.end(), '-', ' ');
            const std::string glyphs = std::to_string(s.glyphCount) + (s.glyphCount == 1 ? " glyph" : " glyphs side by side");
            t.push_back(Valued(p.option, "F", design,
                               "the " + name + (p.slot == Background ? " picture" : ", " + glyphs), TextValue()));
            stems.push_back(std::string(p.fileStem) + ".bmp");
        }
        const std::vector<std::string> extensions = PartExtensions();
        // Leaves out the first extension, since the help offers these in place of .bmp. The list
        // must therefore not be empty and must begin with .bmp.
        const std::vector<std::string> others(extensions.begin() + 1, extensions.end());
        // Appended after the part rows, because the help of --parts speaks of "the options above".
        t.insert(t.end(), {
            Valued("--parts", "DIR", design,
                     "the parts found in DIR under the names " + Listed(stems, "and") + ", or with " +
                         Listed(others, "or") + " for .bmp (the options above win)",
                     TextValue()),
            Valued("--from", "FILE", design,
                     "start from the design of a clock file or a project file (told apart by their contents): "
                     "its parts, transparent colour and offsets, and a project's preview choice and how each part "
                     "was made; the other options change what they name",
                     TextValue()),
            Valued("--time", "X,Y|auto", design,
                     "top-left corner of the time on the background (default 0,0); X runs from 0 to the "
                     "background's width, Y from 0 to its height, both ends included. auto: centred, in the "
                     "upper third or where the background is calmest, as the editor places it",
                     ValueOf(ParsePlacement)),
            Valued("--date", "X,Y|auto", design,
                     "top-left corner of the date on the background (default 0,0); auto: centred under the time",
                     ValueOf(ParsePlacement)),
            Flag(kAllowBeyondOption, design,
                          "take --time and --date beyond the background too, as a clock file may hold them"),
            Styled("--text-font", "FAMILY[:style=S]-or-FILE",
                   "the text's font as the installed fonts name it, with a style (\"DejaVu Sans:style=Bold\"; by "
                   "default the first installed of DejaVu Sans, Segoe UI, Arial, Yu Gothic, Meiryo and MS Gothic, "
                   "bold), or a font file; characters it lacks come from a fallback font",
                   TextValue(), [](FaceStyle& f, const OptionValue& v) { SetStyleFont(f, std::get<std::string>(v)); }),
            Styled("--text-time-size", "PX",
                   "the time's size in pixels per em, 1 to " + std::to_string(kMaxStripFontSize) + " (default 48)",
                   NumberValue(1, kMaxStripFontSize),
                   [](FaceStyle& f, const OptionValue& v) { f.timeSize = std::get<int32_t>(v); }),
            Styled("--text-date-size", "PX", "the date's size in pixels per em (default 24)",
                   NumberValue(1, kMaxStripFontSize),
                   [](FaceStyle& f, const OptionValue& v) { f.dateSize = std::get<int32_t>(v); }),
            Styled("--text-colour", "RRGGBB", "the text's fill colour (default FFFFFF)", ValueOf(ParseColourOption),
                   [](FaceStyle& f, const OptionValue& v) { f.fill = std::get<TColor>(v); }),
            Styled("--text-outline", "RRGGBB:W",
                   "an outline of W pixels (0 to " + std::to_string(kMaxStripOutline) +
                       ") in the colour; 0 or none: no outline (default 000000:2)",
                   ValueOf(ParseTextOutline),
                   [](FaceStyle& f, const OptionValue& v) {
                       // An empty value means no outline. It sets just the width to 0 and leaves
                       // the colour as it was, whereas FF0000:3 sets the colour to FF0000 and the
                       // width to 3.
                       const OutlineOrNone& outline = std::get<OutlineOrNone>(v);
                       if (outline)
                           std::tie(f.outline, f.outlineWidth) = *outline;
                       else
                           f.outlineWidth = 0;
                   }),
            Styled("--text-shadow", "DX,DY,RRGGBB",
                   "a shadow DX, DY pixels (each -" + std::to_string(kMaxStripShadow) + " to " +
                       std::to_string(kMaxStripShadow) + ") off the text, in the colour; none: no shadow (the default)",
                   ValueOf(ParseShadow),
                   [](FaceStyle& f, const OptionValue& v) { f.shadow = std::get<ShadowOrNone>(v); }),
            Styled("--text-names", "ja|en|LIST",
                   "weekday names: ja (日 to 土), en (SUN to SAT) or 7 or 8 names separated by commas, Sunday "
                   "first (default: the language of the messages)",
                   ValueOf(ParseTextNames),
                   [](FaceStyle& f, const OptionValue& v) { f.names = std::get<std::vector<std::string>>(v); }),
            Styled("--text-antialias", "RRGGBB",
                   "smooth edges blended toward this colour (the colour behind the text); none: crisp edges "
                   "(the default)",
                   ValueOf(ParseColourOrNone),
                   [](FaceStyle& f, const OptionValue& v) { f.matte = std::get<ColourOrNone>(v); }),
            Valued("--at", "\"YYYY-MM-DD HH:MM\"", kPreview,
                     "show this date and time (24 hours; the weekday follows from the date) instead of the sample "
                     "12:34, 12/14 and the first weekday",
                     ValueOf(ParseAt)),
            Flag("--json", kInspect, "print the structure as one JSON object"),
            Valued("--font", "FAMILY-or-FILE", kStrip,
                     "a font family as the installed fonts name it (\"DejaVu Sans\", \"DejaVu Sans:style=Bold\") or a "
                     "font file; with --size, instead of the --text-* options",
                     TextValue()),
            Valued("--size", "PX", kStrip,
                     "font size in pixels per em, 1 to " + std::to_string(kMaxStripFontSize),
                     NumberValue(1, kMaxStripFontSize)),
            Valued("--colour", "RRGGBB", kStrip, "glyph colour (default 000000)", ValueOf(ParseColourOption)),
            Valued("--outline", "RRGGBB:W", kStrip,
                     "an outline of W pixels (1 to " + std::to_string(kMaxStripOutline) + ") in the colour",
                     ValueOf(ParseOutline)),
            Valued("--key", "RRGGBB", kStrip,
                     "colour around the glyphs, the transparent colour to choose (default FF00FF)",
                     ValueOf(ParseColourOption)),
            Valued("--antialias", "RRGGBB", kStrip,
                     "smooth edges blended toward this colour (best: the colour of the background behind the "
                     "part); default crisp edges",
                     ValueOf(ParseColourOption)),
            Valued("--names", "A,B,...", kStrip,
                     "weekday names: 7 or 8, Sunday first (default SUN,...,SAT and a blank eighth)",
                     ValueOf(ParseNames)),
            Valued("--eleventh", "TEXT", kStrip, "the digit strips' eleventh glyph (default _)", TextValue()),
            Valued("--card", "DIR", kCopy,
                   "the memory card to write to, as the folder it is mounted at (or any folder); without it the one "
                   "card mounted",
                   TextValue()),
            Flag("--force", kWriting,
                 "replace an output that is read-only; extract: replace the part files that are already in DIR "
                 "(a symbolic link there is replaced itself, never followed); copy: replace a face of the same "
                 "name on the card"),
            Flag("--help", kEveryCommand, "print this help and exit", HelpAliases()),
            Flag("--version", kEveryCommand, "print the program's name and version and exit"),
        });
        return t;
    }();
    return rows;
}

}  // namespace qv::cli

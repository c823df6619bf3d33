#include "cli/Cli.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <sstream>
#include <tuple>
#include <utility>

#include "cli/Inspect.h"
#include "clock/ClockDesign.h"
#include "clock/ClockFile.h"
#include "clock/ClockFileDesign.h"
#include "clock/PartLoader.h"
#include "clock/Preview.h"
#include "clock/Screen.h"
#include "import/PictureFormats.h"
#include "platform/AtomicFile.h"
#include "platform/Exceptions.h"
#include "platform/Graphics.h"
#include "platform/Streams.h"
#include "platform/BmpFile.h"
#include "platform/Colour.h"
#include "png/pngimage.h"
#include "QuorvaneVersion.h"
#include "text/TextStrip.h"
#include "words/Words.h"

namespace qv {

namespace {

constexpr const char* kProgram = "quorvane-cli: ";

// A command line that does not say what to do: reported with the help text, exit status 2.
struct UsageError {
    std::string message;
};

// A failure of one input, printed behind the option and file it came from ("--background F: ").
struct InputFailure {
    std::string label;
    Failure failure;
};

struct Options {
    std::string command;
    std::vector<std::string> operands;
    std::array<std::optional<std::string>, kPartSlotCount> partFiles;
    std::optional<std::string> partsDir;
    std::optional<TColor> transparent;
    std::optional<import::FitMode> fitBackground;
    std::optional<Point> time;
    std::optional<Point> date;
    std::optional<PreviewTime> at;  // preview
    // build, preview: the clock file the design starts from; offsets beyond the background
    std::optional<std::string> from;
    bool allowOffsetsBeyond = false;
    bool json = false;
    bool force = false;  // extract
    // strip
    std::optional<std::string> font;
    std::optional<int32_t> size;
    std::optional<TColor> colour;
    std::optional<std::pair<TColor, int32_t>> outline;
    std::optional<TColor> key;
    std::optional<TColor> matte;
    std::optional<std::vector<std::string>> names;
    std::optional<std::string> eleventh;
};

enum class Command { Png, Build, Preview, Inspect, Strip, Extract };

struct CommandInfo {
    const char* name;
    Command command;
    size_t operands;
    const char* operandText;  // for "needs ..." messages
    bool designOptions;       // part options, --time, --date
    bool pictureOptions;      // --transparent, --fit-background
    bool jsonOption;
    bool stripOptions = false;  // --font, --size, --colour, ...
    bool forceOption = false;   // --force
};
constexpr CommandInfo kCommands[] = {
    {"png", Command::Png, 2, "INPUT OUTPUT.png", false, true, false},
    {"build", Command::Build, 1, "OUTPUT.scl", true, true, false},
    {"preview", Command::Preview, 1, "OUTPUT.png", true, true, false},
    {"inspect", Command::Inspect, 1, "FILE.scl", false, false, true},
    {"strip", Command::Strip, 2, "KIND OUTPUT.bmp", false, false, false, true},
    {"extract", Command::Extract, 2, "FILE.scl DIR", false, false, false, false, true},
};

// The option that lets --time and --date lie beyond the background, as a clock file may hold
// them (the editor keeps the offsets when a smaller background is loaded).
constexpr const char* kAllowBeyondOption = "--allow-offsets-beyond-background";

// The picture files --parts DIR looks for: the slot's file stem with the extension of a format
// that loads (".bmp" first).
std::vector<std::string> PartExtensions() {
    std::vector<std::string> extensions;
    for (const std::string& e : import::LoadableExtensions()) extensions.push_back("." + e);
    return extensions;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

template <typename T>
void SetOnce(std::optional<T>& field, T value, const std::string& option) {
    if (field) throw UsageError{"option " + option + " is given twice"};
    field = std::move(value);
}

// "X,Y": two decimal numbers, each 0 or more.
Point ParsePoint(const std::string& text, const std::string& option) {
    const UsageError bad{"bad number " + Quoted(text) + " for " + option +
                         ": expected X,Y with decimal numbers 0 or more"};
    const size_t comma = text.find(',');
    if (comma == std::string::npos) throw bad;
    auto number = [&](const char* first, const char* last) {
        int32_t v = 0;
        if (first == last || *first < '0' || *first > '9') throw bad;
        const auto [end, ec] = std::from_chars(first, last, v);
        if (ec != std::errc() || end != last) throw bad;
        return v;
    };
    const char* begin = text.data();
    return Point{number(begin, begin + comma), number(begin + comma + 1, begin + text.size())};
}

// "RRGGBB" or "#RRGGBB" (platform/Colour.h).
TColor ParseColourOption(const std::string& text, const std::string& option) {
    if (const std::optional<TColor> colour = ParseColour(text)) return *colour;
    throw UsageError{"bad colour " + Quoted(text) + " for " + option +
                     ": expected six hexadecimal digits RRGGBB"};
}

// A decimal number from min to max.
int32_t ParseNumber(const std::string& text, const std::string& option, int32_t min, int32_t max) {
    int32_t v = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, ec] = std::from_chars(first, last, v);
    if (text.empty() || text[0] < '0' || text[0] > '9' || ec != std::errc() || end != last || v < min || v > max)
        throw UsageError{"bad number " + Quoted(text) + " for " + option + ": expected " +
                         std::to_string(min) + " to " + std::to_string(max)};
    return v;
}

// "RRGGBB:W": the outline's colour and width in pixels.
std::pair<TColor, int32_t> ParseOutline(const std::string& text, const std::string& option) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        throw UsageError{"bad outline " + Quoted(text) + " for " + option + ": expected RRGGBB:W"};
    return {ParseColourOption(text.substr(0, colon), option),
            ParseNumber(text.substr(colon + 1), option, 1, kMaxStripOutline)};
}

// "SUN,MON,...": 7 or 8 names separated by commas.
std::vector<std::string> ParseNames(const std::string& text, const std::string& option) {
    std::vector<std::string> names;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        names.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (names.size() != 7 && names.size() != 8)
        throw UsageError{option + " needs 7 or 8 names separated by commas, Sunday first; " +
                         std::to_string(names.size()) + " given"};
    return names;
}

// "YYYY-MM-DD HH:MM": a date and time that exists, 24 hours.
PreviewTime ParseAt(const std::string& text, const std::string& option) {
    const std::string expected = ": expected \"YYYY-MM-DD HH:MM\" (24 hours), for example \"2027-01-05 03:07\"";
    const std::string form = "dddd-dd-dd dd:dd";
    bool ok = text.size() == form.size();
    for (size_t i = 0; ok && i < form.size(); ++i)
        ok = form[i] == 'd' ? text[i] >= '0' && text[i] <= '9' : text[i] == form[i];
    const std::string bad = "bad date and time " + Quoted(text) + " for " + option;
    if (!ok) throw UsageError{bad + expected};
    const auto field = [&text](size_t at, size_t length) { return std::stoi(text.substr(at, length)); };
    try {
        return PreviewTimeAt(field(0, 4), field(5, 2), field(8, 2), field(11, 2), field(14, 2));
    } catch (const Exception& e) {
        throw UsageError{bad + " (" + e.Message() + ")" + expected};
    }
}

const PartOption* SlotForOption(const std::string& option) {
    for (const PartOption& p : kPartOptions)
        if (option == p.option) return &p;
    return nullptr;
}

// The strip command's operands and options fit together: a known kind, a font and a size,
// weekday names only for the strips of the date line.
void CheckStripOptions(const Options& o) {
    const std::optional<StripKind> kind = StripKindFromName(o.operands[0]);
    if (!kind) {
        std::string kinds;
        for (const StripKindInfo& k : kStripKinds) kinds += (kinds.empty() ? "" : ", ") + std::string(k.name);
        throw UsageError{"unknown strip kind " + Quoted(o.operands[0]) + ": expected one of " + kinds};
    }
    if (!o.font) throw UsageError{"strip needs --font FAMILY-or-FILE"};
    if (!o.size) throw UsageError{"strip needs --size PX"};
    if (o.names && (*kind == StripKind::TimeDigits || *kind == StripKind::TimeColon))
        throw UsageError{"--names is only for the strips of the date line (date-digits, date-slash, weekday)"};
}

Options ParseArguments(const std::vector<std::string>& args, const CommandInfo*& command) {
    if (args.empty()) throw UsageError{"no command given"};
    Options o;
    o.command = args[0];
    command = nullptr;
    for (const CommandInfo& c : kCommands)
        if (o.command == c.name) command = &c;
    if (!command) throw UsageError{"unknown command " + Quoted(o.command)};

    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.size() < 2 || arg[0] != '-') {
            o.operands.push_back(arg);
            continue;
        }
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw UsageError{"option " + arg + " needs a value"};
            return args[++i];
        };
        const PartOption* slot = SlotForOption(arg);
        if (command->designOptions && slot) {
            SetOnce(o.partFiles[static_cast<size_t>(slot->slot)], value(), arg);
        } else if (command->designOptions && arg == "--parts") {
            SetOnce(o.partsDir, value(), arg);
        } else if (command->pictureOptions && arg == "--transparent") {
            SetOnce(o.transparent, ParseColourOption(value(), arg), arg);
        } else if (command->pictureOptions && arg == "--fit-background") {
            const std::string mode = value();
            const std::optional<import::FitMode> fit = import::ParseFitMode(mode);
            if (!fit) throw UsageError{"bad mode " + Quoted(mode) + " for " + arg + ": expected cover, contain or none"};
            SetOnce(o.fitBackground, *fit, arg);
        } else if (command->designOptions && arg == "--from") {
            SetOnce(o.from, value(), arg);
        } else if (command->designOptions && arg == kAllowBeyondOption) {
            if (o.allowOffsetsBeyond) throw UsageError{"option " + arg + " is given twice"};
            o.allowOffsetsBeyond = true;
        } else if (command->forceOption && arg == "--force") {
            if (o.force) throw UsageError{"option --force is given twice"};
            o.force = true;
        } else if (command->designOptions && arg == "--time") {
            SetOnce(o.time, ParsePoint(value(), arg), arg);
        } else if (command->designOptions && arg == "--date") {
            SetOnce(o.date, ParsePoint(value(), arg), arg);
        } else if (command->command == Command::Preview && arg == "--at") {
            SetOnce(o.at, ParseAt(value(), arg), arg);
        } else if (command->stripOptions && arg == "--font") {
            SetOnce(o.font, value(), arg);
        } else if (command->stripOptions && arg == "--size") {
            SetOnce(o.size, ParseNumber(value(), arg, 1, kMaxStripFontSize), arg);
        } else if (command->stripOptions && arg == "--colour") {
            SetOnce(o.colour, ParseColourOption(value(), arg), arg);
        } else if (command->stripOptions && arg == "--outline") {
            SetOnce(o.outline, ParseOutline(value(), arg), arg);
        } else if (command->stripOptions && arg == "--key") {
            SetOnce(o.key, ParseColourOption(value(), arg), arg);
        } else if (command->stripOptions && arg == "--antialias") {
            SetOnce(o.matte, ParseColourOption(value(), arg), arg);
        } else if (command->stripOptions && arg == "--names") {
            SetOnce(o.names, ParseNames(value(), arg), arg);
        } else if (command->stripOptions && arg == "--eleventh") {
            SetOnce(o.eleventh, value(), arg);
        } else if (command->jsonOption && arg == "--json") {
            if (o.json) throw UsageError{"option --json is given twice"};
            o.json = true;
        } else {
            throw UsageError{"unknown option " + Quoted(arg) + " for " + command->name};
        }
    }
    if (o.operands.size() < command->operands)
        throw UsageError{std::string(command->name) + " needs " + command->operandText};
    if (o.operands.size() > command->operands)
        throw UsageError{"unexpected argument " + Quoted(o.operands[command->operands]) + " for " +
                         command->name};
    if (command->command == Command::Strip) CheckStripOptions(o);
    return o;
}

// The part file of each slot: the explicit option, else the file of the slot's name in the
// --parts folder when it is there.
std::array<std::optional<std::string>, kPartSlotCount> PartFiles(const Options& o) {
    std::array<std::optional<std::string>, kPartSlotCount> files = o.partFiles;
    if (!o.partsDir) return files;
    namespace fs = std::filesystem;
    const fs::path dir(*o.partsDir);
    std::error_code ec;
    const fs::file_status status = fs::status(dir, ec);
    if (ec || !fs::is_directory(status)) {
        const int error = ec ? ec.value() : (fs::exists(status) ? ENOTDIR : ENOENT);
        throw EFOpenError(FileFailure(FailureKind::CannotOpen, FullPathName(*o.partsDir), error));
    }
    for (const PartOption& p : kPartOptions) {
        auto& file = files[static_cast<size_t>(p.slot)];
        if (file) continue;
        std::vector<std::string> found;
        for (const std::string& extension : PartExtensions()) {
            const fs::path candidate = dir / (std::string(p.fileStem) + extension);
            if (fs::exists(candidate, ec)) found.push_back(candidate.string());
        }
        if (found.size() > 1) {
            std::string names;
            for (const std::string& f : found) names += (names.empty() ? "" : ", ") + fs::path(f).filename().string();
            throw Exception("--parts " + *o.partsDir + ": more than one picture for " + p.option + " (" + names +
                            "); keep one");
        }
        if (!found.empty()) file = found.front();
    }
    return files;
}

// Loads a part; a failure names the file, behind `label` when one is given ("--background").
void LoadNamed(ClockDesign& design, PartSlot slot, const std::string& file, const std::string& label,
               import::FitMode fit) {
    try {
        design.LoadPart(slot, file, fit);
    } catch (const Exception& e) {
        throw InputFailure{(label.empty() ? "" : label + " ") + file + ": ", e.Data()};
    }
}

// The user's transparent colour, chosen before any part loads so that alpha flattens to it.
void ChooseGivenColour(const Options& o, ClockDesign& design) {
    if (o.transparent) ChooseTransparentColor(design, *o.transparent);
}

void CheckOffset(const ClockDesign& design, const std::optional<Point>& p, const char* option) {
    if (!p || design.WithinBounds(*p)) return;
    throw UsageError{std::string(option) + " " + std::to_string(p->x) + "," + std::to_string(p->y) +
                     " lies outside the background: x must be 0.." +
                     std::to_string(design.Picture(Background).GetWidth()) + " and y 0.." +
                     std::to_string(design.Picture(Background).GetHeight()) + " (" + kAllowBeyondOption +
                     " keeps it)"};
}

// The design that the options describe: the --from file's design or a fresh one, the parts
// given loaded over it in slot order, the offsets given checked against the background.
void MakeDesign(const Options& o, ClockDesign& design) {
    const auto files = PartFiles(o);
    if (o.from) design = OpenClockFile(*o.from);
    ChooseGivenColour(o, design);
    const import::FitMode fit = o.fitBackground.value_or(import::FitMode::None);
    for (const PartOption& p : kPartOptions) {
        if (const auto& file = files[static_cast<size_t>(p.slot)])
            LoadNamed(design, p.slot, *file, p.option, p.slot == Background ? fit : import::FitMode::None);
    }
    if (!o.allowOffsetsBeyond) {
        CheckOffset(design, o.time, "--time");
        CheckOffset(design, o.date, "--date");
    }
    // Without --transparent the colour is the file's, else white unless alpha made the loader
    // pick one. An offset not given stays the file's, else 0,0.
    if (o.time) design.Time = *o.time;
    if (o.date) design.Date = *o.date;
}

// extract FILE.scl DIR: the six parts as BMP files under the names --parts DIR looks for, and
// the line of options that builds the file again from them.
std::string ExtractParts(const Options& o) {
    namespace fs = std::filesystem;
    const ClockDesign design = OpenClockFile(o.operands[0]);
    const std::string& dirName = o.operands[1];
    const fs::path dir(dirName);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir))
        throw Exception("extract: cannot make the folder " + FullPathName(dirName) + ": " +
                        (ec ? ec.message() : std::string(std::strerror(ENOTDIR))) +
                        "; name a folder that can be made");
    // Every file is checked before any is written: a refusal writes none of them.
    std::array<std::string, kPartSlotCount> names;
    std::vector<std::string> existing;
    for (const PartOption& p : kPartOptions) {
        const fs::path target = dir / (std::string(p.fileStem) + ".bmp");
        names[static_cast<size_t>(p.slot)] = target.string();
        if (fs::exists(fs::symlink_status(target, ec))) existing.push_back(target.string());
        // Another picture for the slot would make --parts DIR refuse the folder.
        for (const std::string& extension : PartExtensions()) {
            const fs::path other = dir / (std::string(p.fileStem) + extension);
            if (extension != ".bmp" && fs::exists(fs::symlink_status(other, ec)))
                throw Exception("extract: " + other.string() + " is in the way of " +
                                target.filename().string() + " (--parts would find both); remove it or name another folder");
        }
    }
    if (!existing.empty() && !o.force) {
        std::string list;
        for (const std::string& f : existing) list += (list.empty() ? "" : ", ") + f;
        throw Exception("extract: " + list + (existing.size() == 1 ? " exists" : " exist") +
                        "; give --force to replace, or name another folder");
    }
    for (const PartOption& p : kPartOptions) {
        TBitmap bitmap;
        bitmap.Assign(*SharedPicture(design.Picture(p.slot)));
        WriteFileAtomically(names[static_cast<size_t>(p.slot)], BmpFileBytes(bitmap));
    }
    const bool beyond = !design.WithinBounds(design.Time) || !design.WithinBounds(design.Date);
    return "--transparent " + ColourText(design.TransparentColor) + " --time " +
           std::to_string(design.Time.x) + "," + std::to_string(design.Time.y) + " --date " +
           std::to_string(design.Date.x) + "," + std::to_string(design.Date.y) +
           (beyond ? std::string(" ") + kAllowBeyondOption : std::string()) + "\n";
}

std::vector<uint8_t> PreviewPng(const ClockDesign& design, const PreviewTime& time) {
    TBitmap swatch;
    swatch.SetSize(kSwatchSize, kSwatchSize);
    TBitmap preview;
    preview.SetPixelFormat(TPixelFormat::pf24bit);
    preview.SetSize(kScreenWidth, kScreenHeight);
    UpdatePreview(design, swatch, preview, time);
    TPNGObject png;
    png.Assign(preview);
    TMemoryStream stream;
    png.SaveToStream(stream);
    return stream.Release();
}

int Run(const CommandInfo& command, const Options& o, std::ostream& out) {
    switch (command.command) {
        case Command::Png: {
            ClockDesign design;
            ChooseGivenColour(o, design);
            LoadNamed(design, Background, o.operands[0], "", o.fitBackground.value_or(import::FitMode::None));
            WriteFileAtomically(o.operands[1], [&](TStream& stream) {
                WritePartAsPng(design, Background, stream);
            });
            break;
        }
        case Command::Build: {
            ClockDesign design;
            MakeDesign(o, design);
            WriteClockFile(design, o.operands[0]);
            break;
        }
        case Command::Preview: {
            ClockDesign design;
            MakeDesign(o, design);
            WriteFileAtomically(o.operands[0], PreviewPng(design, o.at.value_or(kSampleTime)));
            break;
        }
        case Command::Strip: {
            StripStyle style;
            style.sizePx = *o.size;
            if (o.colour) style.fill = *o.colour;
            if (o.outline) std::tie(style.outline, style.outlineWidth) = *o.outline;
            if (o.key) style.key = *o.key;
            style.matte = o.matte;
            if (o.names) style.names = *o.names;
            if (o.eleventh) style.eleventh = *o.eleventh;
            TBitmap strip;
            RenderStrip(*o.font, *StripKindFromName(o.operands[0]), style, strip);
            WriteFileAtomically(o.operands[1], BmpFileBytes(strip));
            break;
        }
        case Command::Extract: {
            out << ExtractParts(o);
            break;
        }
        case Command::Inspect: {
            const ClockFileInfo info = InspectClockFile(o.operands[0]);
            // Printed whole only after the file has read back without a fault.
            std::ostringstream text;
            if (o.json)
                PrintClockFileJson(info, text);
            else
                PrintClockFileText(info, text);
            out << text.str();
            break;
        }
    }
    return kExitSuccess;
}

// A message on one line: line breaks inside it become spaces.
std::string OneLine(std::string text) {
    for (char& ch : text)
        if (ch == '\n' || ch == '\r') ch = ' ';
    return text;
}

}  // namespace

std::string CliHelpText() {
    std::ostringstream h;
    h << "Usage:\n"
         "  quorvane-cli png INPUT OUTPUT.png [--transparent RRGGBB] [--fit-background MODE]\n"
         "  quorvane-cli build OUTPUT.scl [--from FILE.scl] [part options] [--transparent RRGGBB]\n"
         "                    [--time X,Y] [--date X,Y] [--fit-background MODE]\n"
         "                    [--allow-offsets-beyond-background]\n"
         "  quorvane-cli preview OUTPUT.png [--from FILE.scl] [part options] [--transparent RRGGBB]\n"
         "                    [--time X,Y] [--date X,Y] [--fit-background MODE]\n"
         "                    [--allow-offsets-beyond-background] [--at \"YYYY-MM-DD HH:MM\"]\n"
         "  quorvane-cli inspect FILE.scl [--json]\n"
         "  quorvane-cli extract FILE.scl DIR [--force]\n"
         "  quorvane-cli strip KIND OUTPUT.bmp --font FAMILY-or-FILE --size PX [strip options]\n"
         "  quorvane-cli --help | --version\n"
         "\n"
         "Commands:\n"
         "  png      write the PNG stream that a clock file carries for the part picture INPUT\n"
         "  build    write a clock file; its name and title are OUTPUT's base name\n"
         "  preview  draw the 240 x 320 layout preview and write it as a PNG file\n"
         "  inspect  print the structure of a clock file, or with --json as a JSON object\n"
         "  extract  write the six parts of a clock file into DIR as BMP files under the names\n"
         "           --parts looks for (DIR is made when missing; existing files are replaced\n"
         "           only with --force), and print the options that build the file again from\n"
         "           them: build NEW.scl --parts DIR <the printed options>\n"
         "  strip    draw a part strip from a font and write it as a 24-bit BMP file; KIND is\n"
         "           time-digits, time-colon, date-digits, date-slash or weekday\n"
         "\n"
         "Part options (" << import::LoadableFormatNames()
      << " pictures; a part left out is a 1 x 1 black picture):\n";
    for (const PartOption& p : kPartOptions) {
        const PartSlotInfo& s = kPartSlots[static_cast<size_t>(p.slot)];
        std::string option = std::string(p.option) + " F";
        option.resize(std::max<size_t>(option.size() + 1, 24), ' ');
        h << "  " << option << s.name << ", " << s.glyphCount
          << (s.glyphCount == 1 ? " glyph\n" : " glyphs side by side\n");
    }
    // The --parts file names, wrapped below the option's description.
    const std::string indent(26, ' ');
    std::string line = indent;
    std::string others;  // ".dib, .png, .jpg or .jpeg"
    const std::vector<std::string> extensions = PartExtensions();
    for (size_t i = 1; i < extensions.size(); ++i)
        others += (i == 1 ? "" : i + 1 == extensions.size() ? " or " : ", ") + extensions[i];
    h << "  --parts DIR             the parts found in DIR under these names (the options above\n"
         "                          win), also with " << others << " for .bmp:\n";
    for (const PartOption& p : kPartOptions) {
        const std::string name = std::string(p.fileStem) + ".bmp" +
                                 (&p == &kPartOptions.back() ? "" : ",");
        if (line.size() + 1 + name.size() > 80) {
            h << line << "\n";
            line = indent;
        }
        line += (line.size() > indent.size() ? " " : "") + name;
    }
    h << line << "\n"
         "\n"
         "  --from FILE.scl         start from the design of a clock file: its parts, transparent\n"
         "                          colour and offsets; the other options change what they name\n"
         "\n"
         "Layout options:\n"
         "  --transparent RRGGBB    transparent colour, hexadecimal, red first. Without it:\n"
         "                          FFFFFF, or when a picture has alpha a colour no opaque\n"
         "                          pixel uses (FF00FF, 00FF00, 00FFFF, FF0000, ...)\n"
         "  --fit-background MODE   fit the background to 240 x 320: cover (fill and crop the\n"
         "                          centre), contain (fit whole, centred on black) or none\n"
         "                          (default)\n"
         "  --time X,Y              top-left corner of the time on the background (default 0,0)\n"
         "  --date X,Y              top-left corner of the date on the background (default 0,0)\n"
         "                          X runs from 0 to the background's width, Y from 0 to its\n"
         "                          height, both ends included\n"
         "  --allow-offsets-beyond-background\n"
         "                          take --time and --date beyond the background too, as a\n"
         "                          clock file may hold them\n"
         "\n"
         "Preview option:\n"
         "  --at \"YYYY-MM-DD HH:MM\"\n"
         "                          show this date and time (24 hours; the weekday follows\n"
         "                          from the date) instead of the sample 12:34, 12/14 and\n"
         "                          the first weekday\n"
         "\n"
         "Strip options:\n"
         "  --font FAMILY-or-FILE   a font family as fontconfig names it (\"DejaVu Sans\",\n"
         "                          \"DejaVu Sans:style=Bold\") or a font file\n"
         "  --size PX               font size in pixels per em, 1 to 1000\n"
         "  --colour RRGGBB         glyph colour (default 000000)\n"
         "  --outline RRGGBB:W      an outline of W pixels (1 to 100) in the colour\n"
         "  --key RRGGBB            colour around the glyphs, the transparent colour to choose\n"
         "                          (default FF00FF)\n"
         "  --antialias RRGGBB      smooth edges blended toward this colour (best: the colour\n"
         "                          of the background behind the part); default crisp edges\n"
         "  --names A,B,...         weekday names: 7 or 8, Sunday first (default SUN,...,SAT\n"
         "                          and a blank eighth)\n"
         "  --eleventh TEXT         the digit strips' eleventh glyph (default _)\n"
         "  The strips of one line (time: digits, colon; date: digits, slash, weekday) share\n"
         "  one height and baseline, taken from all the line's glyphs: make them with the same\n"
         "  font, size, outline, edges, --names and --eleventh.\n"
         "\n"
         "Exit status: 0 done, 1 an input was refused or a file could not be read or written,\n"
         "2 the command line was not understood.\n";
    return h.str();
}

std::string CliVersionText() {
    return std::string("quorvane-cli ") + kVersion + "\n";
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // --help and --version answer whatever else the command line holds; the first one wins.
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            out << CliHelpText();
            return kExitSuccess;
        }
        if (arg == "--version") {
            out << CliVersionText();
            return kExitSuccess;
        }
    }
    try {
        const CommandInfo* command = nullptr;
        const Options options = ParseArguments(args, command);
        return Run(*command, options, out);
    } catch (const UsageError& e) {
        err << kProgram << OneLine(e.message) << "\n" << CliHelpText();
        return kExitUsage;
    } catch (const InputFailure& e) {
        err << kProgram << OneLine(e.label + Describe(e.failure, CommandLineLanguage())) << "\n";
    } catch (const std::exception& e) {
        err << kProgram << OneLine(DescribeException(e, CommandLineLanguage())) << "\n";
    }
    return kExitFailure;
}

}  // namespace qv

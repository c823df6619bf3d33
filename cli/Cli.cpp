#include "cli/Cli.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>

#include "cli/Inspect.h"
#include "clock/ClockDesign.h"
#include "clock/ClockFile.h"
#include "clock/ClockFileDesign.h"
#include "clock/DesignCheck.h"
#include "clock/FaceStyle.h"
#include "clock/PartLoader.h"
#include "clock/Preview.h"
#include "clock/Screen.h"
#include "platform/System.h"
#include "import/PictureFormats.h"
#include "platform/AtomicFile.h"
#include "platform/Exceptions.h"
#include "platform/Graphics.h"
#include "platform/Streams.h"
#include "platform/BmpFile.h"
#include "platform/Colour.h"
#include "png/pngimage.h"
#include "project/ProjectFile.h"
#include "QuorvaneVersion.h"
#include "text/TextStrip.h"
#include "words/CliWords.h"
#include "words/Words.h"

namespace qv {

namespace {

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

// "X,Y": two decimal numbers, each 0 or more; or "auto".
Placement ParsePlacement(const std::string& text, const std::string& option) {
    if (text == "auto") return Placement{.automatic = true, .point = {}};
    const UsageError bad{.kind = UsageProblemKind::BadPoint, .option = option, .value = text, .form = "auto"};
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
    return Placement{.automatic = false, .point = Point{number(begin, begin + comma), number(begin + comma + 1, begin + text.size())}};
}

// "RRGGBB" or "#RRGGBB" (platform/Colour.h).
TColor ParseColourOption(const std::string& text, const std::string& option) {
    if (const std::optional<TColor> colour = ParseColour(text)) return *colour;
    throw UsageError{.kind = UsageProblemKind::BadColour, .option = option, .value = text};
}

// A decimal number from min to max; a minus sign in front only where min is below 0.
int32_t ParseNumber(const std::string& text, const std::string& option, int32_t min, int32_t max) {
    int32_t v = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, ec] = std::from_chars(first, last, v);
    const size_t digit = min < 0 && !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() <= digit || text[digit] < '0' || text[digit] > '9' || ec != std::errc() || end != last ||
        v < min || v > max)
        throw UsageError{.kind = UsageProblemKind::BadNumber, .option = option, .value = text, .min = min, .max = max};
    return v;
}

// "RRGGBB:W": the outline's colour and width in pixels, from minWidth.
Outline ParseOutlineFrom(const std::string& text, const std::string& option, int32_t minWidth) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        throw UsageError{.kind = UsageProblemKind::BadOutline,
                         .option = option,
                         .value = text,
                         .form = minWidth == 0 ? "none" : ""};
    return {ParseColourOption(text.substr(0, colon), option),
            ParseNumber(text.substr(colon + 1), option, minWidth, kMaxStripOutline)};
}
Outline ParseOutline(const std::string& text, const std::string& option) {
    return ParseOutlineFrom(text, option, 1);
}

// The text style's outline: "RRGGBB:W" with W from 0, or "none" (W 0: none as well).
OutlineOrNone ParseTextOutline(const std::string& text, const std::string& option) {
    if (text == "none") return std::nullopt;
    const Outline outline = ParseOutlineFrom(text, option, 0);
    if (outline.second == 0) return std::nullopt;
    return outline;
}

// "DX,DY,RRGGBB": a shadow's offset (each -kMaxStripShadow .. kMaxStripShadow) and colour;
// or "none".
ShadowOrNone ParseShadow(const std::string& text, const std::string& option) {
    if (text == "none") return std::nullopt;
    const size_t first = text.find(',');
    const size_t second = first == std::string::npos ? first : text.find(',', first + 1);
    if (second == std::string::npos)
        throw UsageError{.kind = UsageProblemKind::BadShadow, .option = option, .value = text};
    return TextShadow{ParseNumber(text.substr(0, first), option, -kMaxStripShadow, kMaxStripShadow),
                      ParseNumber(text.substr(first + 1, second - first - 1), option, -kMaxStripShadow,
                                  kMaxStripShadow),
                      ParseColourOption(text.substr(second + 1), option)};
}

// "RRGGBB" or "none".
ColourOrNone ParseColourOrNone(const std::string& text, const std::string& option) {
    if (text == "none") return std::nullopt;
    if (const std::optional<TColor> colour = ParseColour(text)) return *colour;
    throw UsageError{.kind = UsageProblemKind::BadColour, .option = option, .value = text, .form = "none"};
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
        throw UsageError{.kind = UsageProblemKind::BadNameCount,
                         .option = option,
                         .count = static_cast<int64_t>(names.size())};
    return names;
}

// "ja" (日 .. 土), "en" (SUN .. SAT) or 7 or 8 names separated by commas, Sunday first.
std::vector<std::string> ParseTextNames(const std::string& text, const std::string& option) {
    if (text == "ja") return WeekdayNamesOf(WeekdayNames::Japanese);
    if (text == "en") return WeekdayNamesOf(WeekdayNames::EnglishUpper);
    try {
        return ParseNames(text, option);
    } catch (const UsageError& e) {
        throw UsageError{.kind = UsageProblemKind::BadTextNames, .option = option, .value = text, .count = e.count};
    }
}

// "YYYY-MM-DD HH:MM": a date and time that exists, 24 hours.
PreviewTime ParseAt(const std::string& text, const std::string& option) {
    const std::string form = "dddd-dd-dd dd:dd";
    bool ok = text.size() == form.size();
    for (size_t i = 0; ok && i < form.size(); ++i)
        ok = form[i] == 'd' ? text[i] >= '0' && text[i] <= '9' : text[i] == form[i];
    UsageError bad{.kind = UsageProblemKind::BadDateTime, .option = option, .value = text};
    if (!ok) throw bad;
    const auto field = [&text](size_t at, size_t length) { return std::stoi(text.substr(at, length)); };
    try {
        return PreviewTimeAt(field(0, 4), field(5, 2), field(8, 2), field(11, 2), field(14, 2));
    } catch (const Exception& e) {
        bad.detail = Describe(e.Data(), CommandLineLanguage());
        throw bad;
    }
}

// "cover", "contain" or "none".
import::FitMode ParseFit(const std::string& text, const std::string& option) {
    const std::optional<import::FitMode> fit = import::ParseFitMode(text);
    if (!fit) throw UsageError{.kind = UsageProblemKind::BadFitMode, .option = option, .value = text};
    return *fit;
}

// --turn: 90, 180 or 270 degrees clockwise.
int32_t ParseTurn(const std::string& text, const std::string& option) {
    for (const int32_t turn : {90, 180, 270})
        if (text == std::to_string(turn)) return turn;
    throw UsageError{.kind = UsageProblemKind::BadTurn, .option = option, .value = text};
}

// --crop: "X,Y,W,H" in pixels (import::ParseCrop).
import::PixelRect ParseCropOption(const std::string& text, const std::string& option) {
    if (const std::optional<import::PixelRect> crop = import::ParseCrop(text)) return *crop;
    throw UsageError{.kind = UsageProblemKind::BadCrop, .option = option, .value = text};
}

ValueReader TextValue() {
    return [](const std::string& text, const std::string&) { return OptionValue(text); };
}
template <typename T>
ValueReader ValueOf(T (*parse)(const std::string&, const std::string&)) {
    return [parse](const std::string& text, const std::string& option) { return OptionValue(parse(text, option)); };
}
ValueReader NumberValue(int32_t min, int32_t max) {
    return [min, max](const std::string& text, const std::string& option) {
        return OptionValue(ParseNumber(text, option, min, max));
    };
}

// ---- the commands and their options ----

// The commands as bits, so that an option names the set of commands that take it.
enum CommandBit : unsigned { kPng = 1, kBuild = 2, kPreview = 4, kInspect = 8, kStrip = 16, kExtract = 32 };
constexpr unsigned kEveryCommand = kPng | kBuild | kPreview | kInspect | kStrip | kExtract;
// The commands that write files.
constexpr unsigned kWriting = kPng | kBuild | kPreview | kStrip | kExtract;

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

// One option: the table below drives both the parsing and --help.
struct OptionRow {
    std::string name;       // "--time"
    std::string value;      // the form of its value in the help, "X,Y"; empty: it takes none
    unsigned commands;      // the commands that take it
    std::string help;       // one paragraph, wrapped into the help's column
    ValueReader read;       // empty when it takes no value
    bool required = false;  // every command that takes it needs it
    std::string shortName;  // "-h"; empty for none
    StyleSetter style = nullptr;  // a --text-* option: what it changes in the face style
};

const std::vector<CommandRow>& CommandTable();
const std::vector<OptionRow>& OptionTable();

const OptionRow* FindOption(std::string_view name) {
    for (const OptionRow& row : OptionTable())
        if (name == row.name || (!row.shortName.empty() && name == row.shortName)) return &row;
    return nullptr;
}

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
std::vector<std::string> PartExtensions() {
    std::vector<std::string> extensions;
    for (const std::string& e : import::LoadableExtensions()) extensions.push_back("." + e);
    return extensions;
}

size_t OperandCount(const CommandRow& command) {
    std::istringstream words(command.operands);
    return static_cast<size_t>(std::distance(std::istream_iterator<std::string>(words),
                                             std::istream_iterator<std::string>()));
}

const CommandRow* FindCommand(const std::string& name) {
    for (const CommandRow& row : CommandTable())
        if (name == row.name) return &row;
    return nullptr;
}

CommandLine ParseArguments(const std::vector<std::string>& args) {
    if (args.empty()) throw UsageError{.kind = UsageProblemKind::NoCommand};
    const CommandRow* command = FindCommand(args[0]);
    if (command == nullptr) throw UsageError{.kind = UsageProblemKind::UnknownCommand, .value = args[0]};
    CommandLine line(*command);
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.size() < 2 || arg[0] != '-') {
            line.operands.push_back(arg);
            continue;
        }
        const OptionRow* option = FindOption(arg);
        if (option == nullptr || (option->commands & command->bit) == 0)
            throw UsageError{.kind = UsageProblemKind::UnknownOption, .command = command->name, .value = arg};
        if (!option->read) {
            line.Set(*option, arg, true);
            continue;
        }
        if (i + 1 >= args.size()) throw UsageError{.kind = UsageProblemKind::NeedsValue, .option = arg};
        line.Set(*option, arg, option->read(args[++i], arg));
    }
    const size_t operands = OperandCount(*command);
    if (line.operands.size() < operands)
        throw UsageError{.kind = UsageProblemKind::MissingOperands, .command = command->name, .form = command->operands};
    if (line.operands.size() > operands)
        throw UsageError{.kind = UsageProblemKind::UnexpectedArgument,
                         .command = command->name,
                         .value = line.operands[operands]};
    for (const OptionRow& option : OptionTable()) {
        if (option.required && (option.commands & command->bit) != 0 && !line.Has(option.name))
            throw UsageError{.kind = UsageProblemKind::MissingOption,
                             .command = command->name,
                             .option = option.name,
                             .form = option.value};
    }
    return line;
}

// ---- making the design ----

// The part file of each slot: the explicit option, else the file of the slot's name in the
// --parts folder when it is there.
std::array<std::optional<std::string>, kPartSlotCount> PartFiles(const CommandLine& line) {
    std::array<std::optional<std::string>, kPartSlotCount> files;
    for (const PartOption& p : kPartOptions) files[static_cast<size_t>(p.slot)] = line.Get<std::string>(p.option);
    const std::optional<std::string> partsDir = line.Get<std::string>("--parts");
    if (!partsDir) return files;
    namespace fs = std::filesystem;
    const fs::path dir = sys::PathOf(*partsDir);
    std::error_code ec;
    const fs::file_status status = fs::status(dir, ec);
    if (ec || !fs::is_directory(status)) {
        const int error = ec ? ec.value() : (fs::exists(status) ? ENOTDIR : ENOENT);
        throw EFOpenError(FileFailure(FailureKind::CannotOpen, FullPathName(*partsDir), error));
    }
    for (const PartOption& p : kPartOptions) {
        auto& file = files[static_cast<size_t>(p.slot)];
        if (file) continue;
        std::vector<std::string> found;
        for (const std::string& extension : PartExtensions()) {
            const fs::path candidate = dir / (std::string(p.fileStem) + extension);
            if (fs::exists(candidate, ec)) found.push_back(sys::Utf8Of(candidate));
        }
        if (found.size() > 1) {
            std::string names;
            for (const std::string& f : found) names += (names.empty() ? "" : ", ") + sys::Utf8Of(sys::PathOf(f).filename());
            throw Exception("--parts " + *partsDir + ": more than one picture for " + p.option + " (" + names +
                            "); keep one");
        }
        if (!found.empty()) file = found.front();
    }
    return files;
}

// How the background is fitted: --fit-background, turned and cropped by --turn and --crop.
struct BackgroundFit {
    import::FitMode mode = import::FitMode::None;
    import::Framing framing;
};

// Loads a part; a failure names the file, behind `label` when one is given ("--background").
void LoadNamed(ClockDesign& design, PartSlot slot, const std::string& file, const std::string& label,
               const BackgroundFit& fit) {
    try {
        design.LoadPart(slot, file, fit.mode, fit.framing);
    } catch (const Exception& e) {
        // A failure that names its file already (a pipe, a file too large) is not led by it again.
        std::string lead = label;
        if (e.Data().file.empty()) lead += (lead.empty() ? "" : " ") + file;
        throw InputFailure{lead.empty() ? "" : lead + ": ", e.Data()};
    }
}

// The user's transparent colour, chosen before any part loads so that alpha flattens to it.
void ChooseGivenColour(const CommandLine& line, ClockDesign& design) {
    if (const auto colour = line.Get<TColor>("--transparent")) ChooseTransparentColour(design, *colour);
}

// A turn or a crop needs the background fitted (cover or contain).
BackgroundFit FitOf(const CommandLine& line) {
    BackgroundFit fit;
    fit.mode = line.Get<import::FitMode>("--fit-background").value_or(import::FitMode::None);
    fit.framing.turn = line.Get<int32_t>("--turn").value_or(0);
    fit.framing.crop = line.Get<import::PixelRect>("--crop");
    if (fit.mode == import::FitMode::None) {
        for (const char* option : {"--turn", "--crop"})
            if (line.Has(option)) throw UsageError{.kind = UsageProblemKind::FramingWithoutFit, .option = option};
    }
    return fit;
}

void CheckOffset(const ClockDesign& design, const std::optional<Point>& p, const char* option) {
    if (!p || design.WithinBounds(*p)) return;
    throw UsageError{.kind = UsageProblemKind::OffsetOutside,
                     .option = option,
                     .form = kAllowBeyondOption,
                     .x = p->x,
                     .y = p->y,
                     .width = design.Picture(Background).GetWidth(),
                     .height = design.Picture(Background).GetHeight()};
}

// ---- the text style ----

// The face style the --text-* options make from `start`: each option given changes what it names.
FaceStyle TextStyleOf(const CommandLine& line, FaceStyle style) {
    for (const OptionRow& option : OptionTable()) {
        if (option.style == nullptr || (option.commands & line.Command().bit) == 0) continue;
        if (const OptionValue* value = line.Value(option.name)) option.style(style, *value);
    }
    return style;
}

// The first --text-* option given, or null.
const OptionRow* TextOptionGiven(const CommandLine& line) {
    for (const OptionRow& option : OptionTable())
        if (option.style != nullptr && (option.commands & line.Command().bit) != 0 && line.Has(option.name))
            return &option;
    return nullptr;
}

// The style the text starts from: the design's own (a project's), else the legible default with
// the weekday names in the command line's language.
FaceStyle StartingStyle(const ClockDesign& design) {
    return qv::StartingStyle(design, CommandLineLanguage() == Language::Japanese ? WeekdayNames::Japanese
                                                                             : WeekdayNames::EnglishUpper);
}

// The text parts are made from the style when one is missing (no file named it, the --from file
// has none) or a --text-* option is given and the style has a part to make: then every text part
// that is no picture file and no part of a clock file is made from it (ApplyFaceStyle), so that
// each line's parts share one height. The style is the --from project's, else the default,
// changed by the --text-* options. A design whose text parts are all there keeps them as they
// are without a --text-* option, and so does one whose text parts are all pictures.
void MakeTextParts(const CommandLine& line, ClockDesign& design) {
    const bool restyle = TextOptionGiven(line) != nullptr;
    bool make = false;
    for (const PartSlot slot : {TimeDigits, TimeColon, DateDigits, DateSlash, Weekday}) {
        const DesignPart& part = design.Part(slot);
        const bool picture =
            part.source.kind == PartSource::Kind::Picture || part.source.kind == PartSource::Kind::ClockFile;
        make = make || !part.loaded || (restyle && !picture);
    }
    if (make) ApplyFaceStyle(design, TextStyleOf(line, StartingStyle(design)));
}

// The design that the options describe: the --from file's design (and a project's preview
// choice) or a fresh one, the parts given loaded over it in slot order, the offsets given
// checked against the background.
void MakeDesign(const CommandLine& line, project::Project& project) {
    ClockDesign& design = project.design;
    // The --parts folder is read as one set: an extract into it finishes before or after.
    std::optional<TFolderLock> partsLock;
    if (const auto partsDir = line.Get<std::string>("--parts")) {
        try {
            partsLock.emplace(*partsDir, FolderLockMode::Shared);
        } catch (const Exception&) {
            // a folder that cannot be opened is reported by PartFiles, with the reason
        }
    }
    const auto files = PartFiles(line);
    const BackgroundFit backgroundFit = FitOf(line);
    if (const auto from = line.Get<std::string>("--from")) project = project::OpenFaceFile(*from).project;
    ChooseGivenColour(line, design);
    for (const PartOption& p : kPartOptions) {
        if (const auto& file = files[static_cast<size_t>(p.slot)])
            LoadNamed(design, p.slot, *file, p.option, p.slot == Background ? backgroundFit : BackgroundFit{});
    }
    // A turn or a crop with no background file given frames the --from project's photo.
    if (!files[static_cast<size_t>(Background)] && !backgroundFit.framing.IsPlain()) {
        const PartSource& source = design.Part(Background).source;
        if (source.kind != PartSource::Kind::Picture || !source.bytes)
            throw UsageError{.kind = UsageProblemKind::FramingWithoutPicture,
                             .option = line.Has("--turn") ? "--turn" : "--crop"};
        try {
            design.Reframe(Background, backgroundFit.framing, backgroundFit.mode);
        } catch (const Exception& e) {
            throw InputFailure{"--from " + *line.Get<std::string>("--from") + ": ", e.Data()};
        }
    }
    const std::optional<Placement> time = line.Get<Placement>("--time");
    const std::optional<Placement> date = line.Get<Placement>("--date");
    const auto point = [](const std::optional<Placement>& p) {
        return p && !p->automatic ? std::optional<Point>(p->point) : std::nullopt;
    };
    if (!line.Has(kAllowBeyondOption)) {
        CheckOffset(design, point(time), "--time");
        CheckOffset(design, point(date), "--date");
    }
    MakeTextParts(line, design);
    // Without --transparent the colour is the file's, else white unless alpha made the loader
    // pick one (or the text style chose one). An offset not given stays the file's, else 0,0;
    // "auto" places as the editor does, on the parts as they are now.
    if ((time && time->automatic) || (date && date->automatic)) {
        ClockDesign placed = design;
        AutoPlace(placed);
        if (time && time->automatic) design.Time = placed.Time;
        if (date && date->automatic) design.Date = placed.Date;
    }
    if (const auto p = point(time)) design.Time = *p;
    if (const auto p = point(date)) design.Date = *p;
}

// ---- the outputs ----

// The extensions of the formats this tool writes (compared without regard to case).
constexpr std::array<std::string_view, 4> kWrittenExtensions = {".scl", ".quorvane", ".png", ".bmp"};

// The extension of a file's name in lower case, with its dot; empty when it has none.
std::string LowerExtension(const std::string& fileName) {
    const std::string name = sys::Utf8Of(sys::PathOf(fileName).filename());
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return {};
    std::string extension = name.substr(dot);
    for (char& ch : extension) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return extension;
}

// The value of a file option when the command takes it and it was given.
std::optional<std::string> FileOption(const CommandLine& line, std::string_view option) {
    const OptionRow* row = FindOption(option);
    if (row == nullptr || (row->commands & line.Command().bit) == 0) return std::nullopt;
    return line.Get<std::string>(option);
}

// The files the command line reads: the input operand of png and extract, --from, --font and
// the part pictures, named or found in --parts.
std::vector<std::string> InputFiles(const CommandLine& line) {
    std::vector<std::string> inputs;
    if (line.Command().bit == kPng || line.Command().bit == kExtract) inputs.push_back(line.operands[0]);
    for (const char* option : {"--from", "--font", "--text-font"})
        if (const auto file = FileOption(line, option)) inputs.push_back(*file);
    if ((FindOption("--parts")->commands & line.Command().bit) != 0) {
        try {
            for (const auto& file : PartFiles(line))
                if (file) inputs.push_back(*file);
        } catch (const Exception&) {
            // a --parts folder that cannot be read is reported when the command reads it
        }
    }
    return inputs;
}

// Refuses, as a usage error, an output whose extension is that of another format the tool
// writes than the command's `extensions`, and an output that is one of the command's own inputs
// (the same file, by device and inode, whatever name reaches it).
void CheckOutput(const CommandLine& line, const std::string& output, std::initializer_list<std::string_view> extensions) {
    if (sys::Exists(output)) {  // every input exists
        for (const std::string& input : InputFiles(line)) {
            if (sys::SameFile(input, output))
                throw UsageError{
                    .kind = UsageProblemKind::OutputIsInput, .command = line.Command().name, .value = output};
        }
    }
    const std::string given = LowerExtension(output);
    if (std::find(extensions.begin(), extensions.end(), given) == extensions.end() &&
        std::find(kWrittenExtensions.begin(), kWrittenExtensions.end(), given) != kWrittenExtensions.end()) {
        std::string forms;
        for (const std::string_view e : extensions) forms += (forms.empty() ? "" : " ") + std::string(e);
        throw UsageError{.kind = UsageProblemKind::OutputExtension,
                         .command = line.Command().name,
                         .value = output,
                         .form = forms,
                         .detail = given};
    }
}

ReplaceOptions ReplaceOf(const CommandLine& line) { return ReplaceOptions{.force = line.Has("--force")}; }

// ---- the checks before an export, as warnings ----

const PartOption& OptionOfSlot(PartSlot slot) {
    for (const PartOption& p : kPartOptions)
        if (p.slot == slot) return p;
    throw std::logic_error("no option for a part slot");
}

// What the window asks about before an export, in the command line's language; a part is named by
// its option, and a background larger than the screen points to --fit-background unless it was given.
void PrintWarnings(const ClockDesign& design, const CommandLine& line, std::ostream& err) {
    const Language language = CommandLineLanguage();
    for (const DesignWarning& w : CheckDesign(design))
        err << kProgram << ": " << WarningLabel(language) << ": "
            << DescribeWarning(w, OptionOfSlot(w.slot).option, !line.Has("--fit-background"), language) << "\n";
}

// ---- the commands ----

// png INPUT OUTPUT.png: the PNG stream a clock file carries for the picture.
int RunPng(const CommandLine& line, std::ostream&, std::ostream&) {
    CheckOutput(line, line.operands[1], {".png"});
    ClockDesign design;
    ChooseGivenColour(line, design);
    LoadNamed(design, Background, line.operands[0], "", FitOf(line));
    WriteFileAtomically(
        line.operands[1], [&](TStream& stream) { WritePartAsPng(design, Background, stream); }, ReplaceOf(line));
    return kExitSuccess;
}

// build OUTPUT: a project for OUTPUT.quorvane (a document, not an export: nothing to warn
// about); else the clock file, then what the window would ask about before the export.
int RunBuild(const CommandLine& line, std::ostream&, std::ostream& err) {
    const std::string& output = line.operands[0];
    CheckOutput(line, output, {".scl", project::kExtension});
    project::Project project;
    MakeDesign(line, project);
    if (LowerExtension(output) == project::kExtension) {
        project::SaveProject(project, output, line.Has("--force"));
        return kExitSuccess;
    }
    WriteClockFile(project.design, output, EncodePartAsPng, ReplaceOf(line));
    PrintWarnings(project.design, line, err);
    return kExitSuccess;
}

// preview OUTPUT.png: the layout as the handset shows it. It warns about nothing: the picture
// shows the layout, and the window too asks only before an export.
int RunPreview(const CommandLine& line, std::ostream&, std::ostream&) {
    CheckOutput(line, line.operands[0], {".png"});
    project::Project project;
    MakeDesign(line, project);
    WriteFileAtomically(line.operands[0], PreviewPng(project.design, line.Get<PreviewTime>("--at").value_or(kSampleTime)),
                        ReplaceOf(line));
    return kExitSuccess;
}

// inspect FILE: the structure of a clock file, or what a project holds, printed whole only
// after the file has read back without a fault.
int RunInspect(const CommandLine& line, std::ostream& out, std::ostream&) {
    const std::string& file = line.operands[0];
    const bool json = line.Has("--json");
    std::ostringstream text;
    if (project::IsProjectFile(file)) {
        const project::Project project = project::OpenProject(file);
        const auto size = static_cast<int64_t>(std::filesystem::file_size(sys::PathOf(file)));
        if (json)
            PrintProjectJson(project, size, text);
        else
            PrintProjectText(project, size, text);
    } else {
        const ClockFileInfo info = InspectClockFile(file);
        if (json)
            PrintClockFileJson(info, text);
        else
            PrintClockFileText(info, text);
    }
    out << text.str();
    return kExitSuccess;
}

// The options of strip that give its style without the face style (--font and --size are
// needed with them); the --text-* options do not go with any of them.
constexpr const char* kStripOwnStyleOptions[] = {"--font", "--size", "--colour", "--outline", "--antialias", "--names"};

// strip KIND OUTPUT.bmp: a part strip drawn from a font.
int RunStrip(const CommandLine& line, std::ostream&, std::ostream&) {
    const std::optional<StripKind> kind = StripKindFromName(line.operands[0]);
    if (!kind) {
        std::string kinds;
        for (const StripKindInfo& k : kStripKinds) kinds += (kinds.empty() ? "" : ", ") + std::string(k.name);
        throw UsageError{.kind = UsageProblemKind::UnknownStripKind, .value = line.operands[0], .form = kinds};
    }
    const bool timeLine = *kind == StripKind::TimeDigits || *kind == StripKind::TimeColon;
    // The style comes from the --text-* options (over the default face style) or from --font,
    // --size and the strip's own options, never from a mixture of the two. The text style is the
    // whole face's, as build takes it: what a strip does not show (the date's size and names on
    // a strip of the time) is left aside.
    const OptionRow* text = TextOptionGiven(line);
    if (text != nullptr) {
        for (const char* own : kStripOwnStyleOptions)
            if (line.Has(own))
                throw UsageError{.kind = UsageProblemKind::StripStylesMixed, .option = text->name, .form = own};
    } else {
        for (const char* needed : {"--font", "--size"})
            if (!line.Has(needed))
                throw UsageError{.kind = UsageProblemKind::MissingOption,
                                 .command = "strip",
                                 .option = needed,
                                 .form = FindOption(needed)->value};
        if (timeLine && line.Has("--names"))
            throw UsageError{.kind = UsageProblemKind::NamesNotForStrip, .option = "--names"};
    }
    CheckOutput(line, line.operands[1], {".bmp"});
    const TColor key = line.Get<TColor>("--key").value_or(kDefaultStripKey);
    std::string font;
    StripStyle style;
    if (text != nullptr) {
        const FaceStyle face = TextStyleOf(line, StartingStyle(ClockDesign()));
        font = face.font;
        style = StripStyleOf(face, *kind, key);
    } else {
        font = *line.Get<std::string>("--font");
        style.sizePx = *line.Get<int32_t>("--size");
        if (const auto colour = line.Get<TColor>("--colour")) style.fill = *colour;
        if (const auto outline = line.Get<Outline>("--outline")) std::tie(style.outline, style.outlineWidth) = *outline;
        style.key = key;
        style.matte = line.Get<TColor>("--antialias");
        if (const auto names = line.Get<std::vector<std::string>>("--names")) style.names = *names;
    }
    if (const auto eleventh = line.Get<std::string>("--eleventh")) style.eleventh = *eleventh;
    TBitmap strip;
    RenderStrip(font, *kind, style, strip);
    WriteFileAtomically(line.operands[1], BmpFileBytes(strip), ReplaceOf(line));
    return kExitSuccess;
}

// extract FILE DIR: the six parts of a clock file or a project (the pictures it exports) as BMP
// files under the names --parts DIR looks for, and the line of options that builds the clock
// file again from them. The six are written as one set
// under the folder's lock: the folder holds the old set or the new one, never a mixture.
int RunExtract(const CommandLine& line, std::ostream& out, std::ostream&) {
    namespace fs = std::filesystem;
    const std::string& dirName = line.operands[1];
    const fs::path dir = sys::PathOf(dirName);
    std::array<std::string, kPartSlotCount> names;
    for (const PartOption& p : kPartOptions) {
        names[static_cast<size_t>(p.slot)] = sys::Utf8Of(dir / (std::string(p.fileStem) + ".bmp"));
        CheckOutput(line, names[static_cast<size_t>(p.slot)], {".bmp"});
    }
    const ClockDesign design = project::OpenFaceFile(line.operands[0]).project.design;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir))
        throw Exception("extract: cannot make the folder " + FullPathName(dirName) + ": " +
                        (ec ? ec.message() : std::string(std::strerror(ENOTDIR))) +
                        "; name a folder that can be made");
    // What is in the folder is checked and the set written under one lock, so that another
    // extract into the folder waits for this one's whole set.
    const TFolderLock lock(dirName);
    // Every file is checked before any is written: a refusal writes none of them.
    std::vector<std::string> existing;
    for (const PartOption& p : kPartOptions) {
        const fs::path target = sys::PathOf(names[static_cast<size_t>(p.slot)]);
        if (fs::exists(fs::symlink_status(target, ec))) existing.push_back(sys::Utf8Of(target));
        // Another picture for the slot would make --parts DIR refuse the folder.
        for (const std::string& extension : PartExtensions()) {
            const fs::path other = dir / (std::string(p.fileStem) + extension);
            if (extension != ".bmp" && fs::exists(fs::symlink_status(other, ec)))
                throw Exception("extract: " + sys::Utf8Of(other) + " is in the way of " +
                                sys::Utf8Of(target.filename()) + " (--parts would find both); remove it or name another folder");
        }
    }
    if (!existing.empty() && !line.Has("--force")) {
        std::string list;
        for (const std::string& f : existing) list += (list.empty() ? "" : ", ") + f;
        throw Exception("extract: " + list + (existing.size() == 1 ? " exists" : " exist") +
                        "; give --force to replace, or name another folder");
    }
    std::vector<FileOfSet> files;
    for (const PartOption& p : kPartOptions) {
        files.push_back({names[static_cast<size_t>(p.slot)], [&design, slot = p.slot](TStream& stream) {
                             TBitmap bitmap;
                             bitmap.Assign(*SharedPicture(design.Picture(slot)));
                             const std::vector<uint8_t> bytes = BmpFileBytes(bitmap);
                             stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
                         }});
    }
    // A symbolic link at a part's name is replaced itself; the file it points to is never written.
    WriteFileSetAtomically(lock, files, ReplaceOptions{.force = line.Has("--force"), .followLinks = false});
    const bool beyond = !design.WithinBounds(design.Time) || !design.WithinBounds(design.Date);
    out << "--transparent " << ColourText(design.TransparentColor) << " --time " << design.Time.x << ","
        << design.Time.y << " --date " << design.Date.x << "," << design.Date.y
        << (beyond ? std::string(" ") + kAllowBeyondOption : std::string()) << "\n";
    return kExitSuccess;
}

// ---- the tables ----

std::string ScreenSize() { return std::to_string(kScreenWidth) + " x " + std::to_string(kScreenHeight); }

// "a, b or c"
std::string Listed(const std::vector<std::string>& items, const char* last) {
    std::string s;
    for (size_t i = 0; i < items.size(); ++i)
        s += (i == 0 ? "" : i + 1 == items.size() ? std::string(" ") + last + " " : std::string(", ")) + items[i];
    return s;
}

const std::vector<CommandRow>& CommandTable() {
    static const std::vector<CommandRow> rows = [] {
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
        };
    }();
    return rows;
}

OptionRow Valued(std::string name, std::string value, unsigned commands, std::string help, ValueReader read,
                 bool required = false) {
    return OptionRow{std::move(name), std::move(value), commands, std::move(help), std::move(read), required, {}};
}
// A --text-* option: build, preview and strip take it, and it changes the face style.
OptionRow Styled(std::string name, std::string value, std::string help, ValueReader read, StyleSetter style) {
    return OptionRow{std::move(name), std::move(value), kBuild | kPreview | kStrip, std::move(help),
                     std::move(read),  false,           {},                         style};
}
OptionRow Flag(std::string name, unsigned commands, std::string help, std::string shortName = {}) {
    return OptionRow{std::move(name), {}, commands, std::move(help), {}, false, std::move(shortName)};
}

const std::vector<OptionRow>& OptionTable() {
    static const std::vector<OptionRow> rows = [] {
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
        };
        std::vector<std::string> stems;
        for (const PartOption& p : kPartOptions) {
            const PartSlotInfo& s = kPartSlots[static_cast<size_t>(p.slot)];
            std::string name = p.fileStem;
            std::replace(name.begin(), name.end(), '-', ' ');
            const std::string glyphs = std::to_string(s.glyphCount) + (s.glyphCount == 1 ? " glyph" : " glyphs side by side");
            t.push_back(Valued(p.option, "F", design,
                               "the " + name + (p.slot == Background ? " picture" : ", " + glyphs), TextValue()));
            stems.push_back(std::string(p.fileStem) + ".bmp");
        }
        const std::vector<std::string> extensions = PartExtensions();
        const std::vector<std::string> others(extensions.begin() + 1, extensions.end());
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
                   TextValue(), [](FaceStyle& f, const OptionValue& v) { f.font = std::get<std::string>(v); }),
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
            Flag("--force", kWriting,
                 "replace an output that is read-only; extract: replace the part files that are already in DIR "
                 "(a symbolic link there is replaced itself, never followed)"),
            Flag("--help", kEveryCommand, "print this help and exit", "-h"),
            Flag("--version", kEveryCommand, "print the program's name and version and exit"),
        });
        return t;
    }();
    return rows;
}

// ---- the help ----

constexpr size_t kHelpWidth = 79;  // the longest line of the help
constexpr size_t kOptionColumn = 26;
constexpr size_t kCommandColumn = 11;

// `lead` at the left and the text from `column` on, wrapped before kHelpWidth; a lead that
// leaves less than `gap` spaces before the column stands on a line of its own.
void Column(std::ostream& h, const std::string& lead, const std::string& text, size_t column, size_t gap = 2) {
    std::string line = lead;
    if (!lead.empty() && line.size() + gap > column) {
        h << line << "\n";
        line.clear();
    }
    line.resize(column, ' ');
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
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
    if (commands == kEveryCommand) return "every command";
    std::vector<std::string> names;
    for (const CommandRow& c : CommandTable())
        if ((commands & c.bit) != 0) names.emplace_back(c.name);
    return Listed(names, "and");
}

std::string Spelled(const OptionRow& o) {
    return (o.shortName.empty() ? "" : o.shortName + ", ") + o.name + (o.value.empty() ? "" : " " + o.value);
}

}  // namespace

std::string CliHelpText() {
    std::ostringstream h;
    h << "Usage:\n";
    std::string global;
    for (const OptionRow& o : OptionTable())
        if (o.commands == kEveryCommand) global += (global.empty() ? "" : " | ") + o.name;
    const std::string program = std::string("  ") + kProgram;
    for (const CommandRow& c : CommandTable()) {
        std::string usage = std::string(c.name) + " " + c.operands;
        bool optional = false;
        for (const OptionRow& o : OptionTable()) {
            if ((o.commands & c.bit) == 0 || o.commands == kEveryCommand) continue;
            if (o.required)
                usage += " " + o.name + " " + o.value;
            else
                optional = true;
        }
        Column(h, program, usage + (optional ? " [OPTION]..." : ""), program.size() + 1, 1);
    }
    h << program << " " << global << "\n\nCommands:\n";
    for (const CommandRow& c : CommandTable()) Column(h, std::string("  ") + c.name, c.help, kCommandColumn);

    // The options grouped by the commands that take them, in the order of the table.
    std::vector<unsigned> groups;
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

namespace {

// A message on one line: line breaks inside it become spaces.
std::string OneLine(std::string text) {
    for (char& ch : text)
        if (ch == '\n' || ch == '\r') ch = ' ';
    return text;
}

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

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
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
        const CommandLine line = ParseArguments(args);
        return line.Command().run(line, out, err);
    } catch (...) {
        return ReportFailure(err);
    }
}

}  // namespace qv

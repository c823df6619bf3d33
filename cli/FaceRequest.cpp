#include "cli/FaceRequest.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "cli/Cli.h"
#include "clock/PartLoader.h"
#include "platform/AtomicFile.h"
#include "platform/System.h"
#include "text/TextStrip.h"
#include "words/Words.h"

namespace qv::cli {

namespace {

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

}  // namespace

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

}  // namespace qv::cli

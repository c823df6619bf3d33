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
// has none) or a --text-* option is given and the style has a part to make (StyleNeeded): then
// every text part that is no picture file and no part of a clock file is made from it, so that
// each line's parts share one height, and the face is placed by the recipe's rule (StyledFace).
// The style is the --from project's, else the default, changed by the --text-* options. A design
// whose text parts are all there keeps them as they are without a --text-* option, and so does
// one whose text parts are all pictures; then only the lines asked for ("auto") are placed.
void StyleAndPlace(const CommandLine& line, ClockDesign& design, LinesToPlace asked) {
    if (StyleNeeded(design, TextOptionGiven(line) != nullptr)) {
        design = StyledFace(design, TextStyleOf(line, StartingStyle(design)), asked);
    } else {
        PlaceLines(design, asked);
    }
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
            Failure f = FileFailure(FailureKind::PartsFolderAmbiguous, *partsDir, 0);
            f.value = p.option;
            f.detail = names;
            throw Exception(std::move(f));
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

FaceStyle StartingStyle(const ClockDesign& design) {
    return qv::StartingStyle(design, WeekdayNamesIn(CommandLineLanguage()));
}

// The design that the options describe: the --from file's design (and a project's preview
// choice) or a fresh one, the parts given loaded over it in slot order, the offsets given
// checked against the background.
void MakeDesign(const CommandLine& line, project::Project& project, std::vector<Failure>& notes) {
    ClockDesign& design = project.design;
    // The --parts folder is read as one set: an extract into it finishes before or after. The
    // reader's lock changes nothing in the folder; a set that a killed extract left half
    // renamed is read from the temporaries that hold its new files.
    std::optional<TFolderLock> partsLock;
    if (const auto partsDir = line.Get<std::string>("--parts")) {
        try {
            partsLock.emplace(*partsDir, FolderLockMode::Shared);
            notes.insert(notes.end(), partsLock->Ignored().begin(), partsLock->Ignored().end());
        } catch (const Exception&) {
            // a folder that cannot be opened is reported by PartFiles, with the reason
        }
    }
    const auto files = PartFiles(line);
    const BackgroundFit backgroundFit = FitOf(line);
    if (const auto from = line.Get<std::string>("--from")) project = project::OpenFaceFile(*from).project;
    ChooseGivenColour(line, design);
    for (const PartOption& p : kPartOptions) {
        const auto& file = files[static_cast<size_t>(p.slot)];
        if (!file) continue;
        const std::string current = partsLock ? partsLock->Current(*file) : *file;
        LoadNamed(design, p.slot, current, p.option, p.slot == Background ? backgroundFit : BackgroundFit{});
        if (current != *file) {  // the part keeps the name of its file, not of the temporary
            DesignPart part = design.Part(p.slot);
            part.file = *file;
            part.source.name = sys::Utf8Of(sys::PathOf(*file).filename());
            design.SetPart(p.slot, std::move(part));
        }
    }
    // A turn or a crop with no background file given frames the --from project's photo.
    if (!files[static_cast<size_t>(Background)] && !backgroundFit.framing.IsPlain()) {
        if (!design.Part(Background).KeepsPictureFile())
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
    // Without --transparent the colour is the file's, else white unless alpha made the loader
    // pick one (or the text style chose one). An offset not given stays the file's (a face
    // styled that was never placed is placed as the editor places it), else 0,0; "auto" places
    // as the editor does, on the parts as they are now; a point given is put last.
    StyleAndPlace(line, design, {time && time->automatic, date && date->automatic});
    if (const auto p = point(time)) design.Time = *p;
    if (const auto p = point(date)) design.Date = *p;
}

}  // namespace qv::cli

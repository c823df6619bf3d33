#include <string>
#include <tuple>
#include <vector>

#include "cli/Cli.h"
#include "cli/Commands.h"
#include "cli/FaceRequest.h"
#include "cli/Outputs.h"
#include "platform/AtomicFile.h"
#include "platform/BmpFile.h"
#include "platform/Graphics.h"
#include "text/TextStrip.h"

namespace qv::cli {

namespace {

// The options of strip that give its style without the face style (--font and --size are
// needed with them); the --text-* options do not go with any of them.
constexpr const char* kStripOwnStyleOptions[] = {"--font", "--size", "--colour", "--outline", "--antialias", "--names"};

}  // namespace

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
    FontBytes fontFile;  // the --text-font file's bytes, read once
    StripStyle style;
    if (text != nullptr) {
        const FaceStyle face = TextStyleOf(line, StartingStyle(ClockDesign()));
        font = face.font;
        fontFile = face.fontFile.bytes;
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
    if (fontFile)
        OpenStripFont(font, fontFile)->Render(*kind, style, strip);
    else
        RenderStrip(font, *kind, style, strip);
    WriteFileAtomically(line.operands[1], BmpFileBytes(strip), ReplaceOf(line));
    return kExitSuccess;
}

}  // namespace qv::cli

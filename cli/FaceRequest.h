// The face the command line asks for: the design its options describe, made by the rules of the
// core (parts loaded with their fit, the text style applied, the time and date placed).
// Internal to cli/.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "clock/ClockDesign.h"
#include "clock/FaceRecipe.h"
#include "clock/FaceStyle.h"
#include "project/ProjectFile.h"

namespace qv::cli {

// The part file of each slot: the explicit option, else the file of the slot's name in the
// --parts folder when it is there.
std::array<std::optional<std::string>, kPartSlotCount> PartFiles(const CommandLine& line);

// How the background is fitted: --fit-background, turned and cropped by --turn and --crop.
struct BackgroundFit {
    import::FitMode mode = import::FitMode::None;
    import::Framing framing;
};
// The fit the options give; a turn or a crop needs the background fitted (cover or contain).
BackgroundFit FitOf(const CommandLine& line);

// Loads a part; a failure names the file, behind `label` when one is given ("--background").
void LoadNamed(ClockDesign& design, PartSlot slot, const std::string& file, const std::string& label,
               const BackgroundFit& fit);

// The user's transparent colour, chosen before any part loads so that alpha flattens to it.
void ChooseGivenColour(const CommandLine& line, ClockDesign& design);

// The face style the --text-* options make from `style`.
FaceStyle TextStyleOf(const CommandLine& line, FaceStyle style);
// The first --text-* option given, or null.
const OptionRow* TextOptionGiven(const CommandLine& line);
// The style the text starts from (the recipe's StartingStyle) with the weekday names in the
// command line's language.
FaceStyle StartingStyle(const ClockDesign& design);

// The design that the options describe, into project (a --from project's preview choice too).
// What the user should hear about on the way (a journal line of the --parts folder left alone)
// goes to notes.
void MakeDesign(const CommandLine& line, project::Project& project, std::vector<Failure>& notes);

}  // namespace qv::cli

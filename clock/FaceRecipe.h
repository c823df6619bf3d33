// The rules that make a face, in one place for the command line, the window and the document:
// the style a design's text starts from; style and place (with the one rule of when the time
// and the date are placed); a picture loaded into a part with its fit; a strip made from a font
// put into a part with its key; a face from a photo.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "clock/ClockDesign.h"
#include "clock/FaceStyle.h"
#include "clock/PartLoader.h"
#include "import/Fit.h"
#include "platform/Graphics.h"

namespace qv {

// The style a design's text starts from: its own (ClockDesign::Style), else the legible default
// with the weekday names given (those of the front end's language).
FaceStyle StartingStyle(const ClockDesign& design, WeekdayNames names);

// The lines placed as a person would place them (AutoPlace).
struct LinesToPlace {
    bool time = false;
    bool date = false;
};

// True when the face was never placed: it has a background and the time and the date are both
// still at 0, 0 (a face just made from a photo, or one whose text was never moved).
bool NeverPlaced(const ClockDesign& design);

// Places the lines asked for (AutoPlace, on the parts as they are); the other line keeps its
// offset.
void PlaceLines(ClockDesign& design, LinesToPlace lines);

// Style and place. Every text part the style makes is made from it (ApplyFaceStyle); then the
// lines asked for are placed, and both lines when the face was never placed, so that the time
// and the date never start on each other in the corner. The one rule of when placing happens:
// the window's style dialog, its templates and a face from a photo ask for none, the command
// line asks for the lines given as "auto". Raises what ApplyFaceStyle raises; the design given
// stays as it was.
ClockDesign StyledFace(const ClockDesign& design, const FaceStyle& style, LinesToPlace asked = {});

// Whether the text of the design needs the style: a text part is missing, or a restyle is asked
// for and the style makes at least one part (one not given as a picture).
bool StyleNeeded(const ClockDesign& design, bool restyle);

// Loads the picture file into the slot, as a person loading a part means it: a background larger
// than the screen is fitted as asked (FitMode::None keeps its size); a background within the
// screen (a picture made for the handset) and every other part keep theirs. Raises what
// ClockDesign::LoadPart and Refit raise; the design is then unchanged.
PartLoadReport LoadPartFitted(ClockDesign& design, PartSlot slot, const std::string& fileName,
                              import::FitMode fit);

// Puts a strip drawn from a font into the slot, keeping how it was made (so that a project keeps
// the text as text). The strip's key becomes the transparent colour unless the user chose one.
void PutStrip(ClockDesign& design, PartSlot slot, const TBitmap& strip,
              std::shared_ptr<const TextRecipe> recipe, TColor key);

// A fresh design with the photo as its background, fitted to cover the screen (the decoding half
// of a face from a photo, which may run beside a window). Raises what ClockDesign::LoadPart raises.
ClockDesign PhotoBackground(const std::string& fileName);

// A face from a photo: the fresh design with the photo (PhotoBackground) styled and placed
// (StyledFace; the face was never placed, so both lines are). Raises what StyledFace raises.
ClockDesign FaceFromPhoto(const ClockDesign& photo, const FaceStyle& style);

}  // namespace qv

// The face style: the look of all the text of a face in one place. One style makes the five
// text parts at once (time digits and colon; date digits, slash and weekday names), each line's
// parts on one height and baseline, with the transparent colour chosen around them. Parts loaded
// from picture files or taken from a clock file stay as they are; the style makes the others.
//
// Also here: the built-in templates, the automatic placement of the time and the date on the
// background, and the contrast of a colour against a picture (WCAG relative luminance).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "text/TextStrip.h"

namespace qv {

class ClockDesign;
enum PartSlot : int32_t;

// The weekday names a style offers ready-made, Sunday first, 8 names (the eighth blank).
enum class WeekdayNames { Japanese, EnglishUpper, EnglishTitle };
// 日月火水木金土, SUN .. SAT, Sun .. Sat; the eighth name blank.
std::vector<std::string> WeekdayNamesOf(WeekdayNames names);
// Which ready-made set the names are; nullopt for names typed by a person.
std::optional<WeekdayNames> WeekdayNamesKind(const std::vector<std::string>& names);

// The bytes of a font file a face style keeps. Two are equal when they hold the same bytes, so
// that a style read back from a project equals the style written.
struct StyleFontFile {
    FontBytes bytes;
    explicit operator bool() const { return bytes != nullptr; }
    friend bool operator==(const StyleFontFile& a, const StyleFontFile& b) {
        return a.bytes == b.bytes || (a.bytes && b.bytes && *a.bytes == *b.bytes);
    }
};

struct FaceStyle {
    // The font: a fontconfig name with its style ("DejaVu Sans:style=Bold"), or with fontFile
    // the name of the font file given. Characters the font lacks (Japanese weekday names in a
    // Latin font) are drawn from a second font that fontconfig offers for them, on the same line.
    std::string font = "DejaVu Sans:style=Bold";
    // The bytes of the font file the style draws with, kept with the design (a project holds
    // them), so that the face draws the same on any machine; null for an installed font.
    StyleFontFile fontFile;
    int32_t timeSize = 48;   // pixels per em, 1 .. kMaxStripFontSize
    int32_t dateSize = 24;   // pixels per em, 1 .. kMaxStripFontSize
    TColor fill = clWhite;
    TColor outline = clBlack;
    int32_t outlineWidth = 2;  // 0 .. kMaxStripOutline; 0: no outline
    std::optional<TextShadow> shadow;
    // Smooth edges blended toward this colour; none: crisp edges on the transparent colour.
    std::optional<TColor> matte;
    // Weekday names, Sunday first: 7 or 8 (see WeekdayNamesOf).
    std::vector<std::string> names = WeekdayNamesOf(WeekdayNames::EnglishUpper);
    // Blank pixels between the date's digits and the weekday name (before each weekday glyph).
    int32_t weekdayGap = 4;  // 0 .. kMaxStripGap

    friend bool operator==(const FaceStyle&, const FaceStyle&) = default;
};

// Sets the style's font as a person names it: an installed font by family and style, or a font
// file, which is read (its bytes kept in the style, its name without folders in font). Raises
// EFOpenError NotAFont for a file that cannot be used as a font.
void SetStyleFont(FaceStyle& style, const std::string& familyOrFile);

// The legible default: DejaVu Sans Bold, white with a 2 px black outline, time 48 px, date 24 px,
// a gap before the weekday, weekday names as given (the front end's language).
FaceStyle DefaultFaceStyle(WeekdayNames names);

// The strip style of one kind under the face style, with the transparent colour as key: the
// line's size, the colours, outline, shadow, edges, names and gap.
StripStyle StripStyleOf(const FaceStyle& style, StripKind kind, TColor key);

// A built-in template: a face style with a stable identifier; the front ends word its name.
struct FaceTemplate {
    const char* id;  // "classic", ...
    FaceStyle style;
};
// At least six, made from the free fonts the project's scripts install.
const std::vector<FaceTemplate>& FaceTemplates();

// Whether a face style makes the part: every text part except those given as pictures (a picture
// file or a clock file's part). A part made on its own from a font is made again, so that the
// parts of each line share one height and baseline.
bool StyleMakes(const ClockDesign& design, PartSlot slot);

// Makes every text part of the design from the style (slots TimeDigits .. Weekday whose source
// is not a picture file or a clock file part) and keeps the style in the design (Style). The
// transparent colour: the user's when chosen, otherwise one that no opaque pixel of the other
// parts and none of the style's colours use. Each made part's source is PartSource::Kind::Style.
// Raises what drawing raises (EFOpenError for a missing font, EConvertError for a style out of
// range or a colour that equals the user's transparent colour); the design is then unchanged.
void ApplyFaceStyle(ClockDesign& design, const FaceStyle& style);

// Places the time and the date as a person would on the background: both centred
// horizontally, the time in the upper third and the date under it; where the photo behind the
// text is clearly calmer elsewhere (less detail), there instead, the date still under the time.
// Works on the drawn parts' sizes; the offsets stay within the background.
void AutoPlace(ClockDesign& design);

// WCAG: relative luminance of an sRGB colour (0 .. 1) and the contrast ratio of two (1 .. 21).
double RelativeLuminance(TColor colour);
double RelativeLuminance(uint8_t red, uint8_t green, uint8_t blue);
double ContrastRatio(TColor a, TColor b);

}  // namespace qv

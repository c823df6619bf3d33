// Part strips drawn from a font: the digits, the colon, the slash and the weekday names, each
// glyph in a cell of one common size so that nothing jumps when the clock changes a digit.
//
// Fonts are found through fontconfig (by family, optionally with a style) or opened from a
// file, and rasterised with FreeType. The strip is a 24-bit bitmap: fill colour on the glyphs,
// an optional outline around them, the key colour everywhere else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Graphics.h"

namespace qv {

enum class StripKind { TimeDigits, TimeColon, DateDigits, DateSlash, Weekday };

// The lines the clock draws strips on: the strips of one line stand side by side and share
// one baseline and height.
enum class StripLine { Time, Date };

// The one table of the strip kinds, in the order of StripKind.
struct StripKindInfo {
    StripKind kind;
    const char* name;  // "time-digits", ... (the command line's spelling)
    StripLine line;    // time: digits and colon; date: digits, slash and weekday names
};
inline constexpr std::array<StripKindInfo, 5> kStripKinds = {{
    {StripKind::TimeDigits, "time-digits", StripLine::Time},
    {StripKind::TimeColon, "time-colon", StripLine::Time},
    {StripKind::DateDigits, "date-digits", StripLine::Date},
    {StripKind::DateSlash, "date-slash", StripLine::Date},
    {StripKind::Weekday, "weekday", StripLine::Date},
}};
// The line the kind's strips are drawn on.
constexpr StripLine LineOfStrip(StripKind kind) { return kStripKinds[static_cast<size_t>(kind)].line; }
// The kind spelled so; nullopt for any other text.
std::optional<StripKind> StripKindFromName(const std::string& name);
// The kind's name ("time-digits", ...).
const char* StripKindName(StripKind kind);

inline constexpr TColor kDefaultStripKey = RGB(0xFF, 0x00, 0xFF);
inline constexpr int32_t kMaxStripFontSize = 1000;
inline constexpr int32_t kMaxStripOutline = 100;

// A drop shadow: the ink (with its outline) again, offset by dx, dy pixels (each
// -kMaxStripShadow .. kMaxStripShadow), in the colour, under the text.
struct TextShadow {
    int32_t dx = 2;
    int32_t dy = 2;
    TColor colour = clBlack;
    friend bool operator==(const TextShadow&, const TextShadow&) = default;
};
inline constexpr int32_t kMaxStripShadow = 20;
inline constexpr int32_t kMaxStripGap = 100;

struct StripStyle {
    int32_t sizePx = 48;              // font size: pixels per em, 1 .. kMaxStripFontSize
    TColor fill = clBlack;
    int32_t outlineWidth = 0;         // pixels around the ink, 0 .. kMaxStripOutline; 0 = none
    TColor outline = clBlack;
    TColor key = kDefaultStripKey;
    // Anti-aliased edges blended toward this colour; none: crisp edges (one bit per pixel).
    std::optional<TColor> matte;
    // Weekday names, Sunday first: 7 (the eighth glyph blank) or 8; empty: SUN .. SAT.
    std::vector<std::string> names;
    std::string eleventh = "_";       // the digit strips' eleventh glyph
    // A drop shadow under the ink and outline; none when unset.
    std::optional<TextShadow> shadow;
    // Weekday strips: blank pixels at the left of every cell (the gap between the date and the
    // weekday name), 0 .. kMaxStripGap.
    int32_t leadingGap = 0;
    friend bool operator==(const StripStyle&, const StripStyle&) = default;
};

// The texts of the strip's glyphs, left to right (UTF-8). Raises EConvertError for a names list
// of another length than 7 or 8.
std::vector<std::string> StripGlyphTexts(StripKind kind, const StripStyle& style);

// The bytes of a font file held in memory (a project keeps the font its face style draws with).
using FontBytes = std::shared_ptr<const std::vector<uint8_t>>;

// True when the text names a font file rather than an installed font: it holds a folder
// separator, or a regular file of that name exists.
bool NamesFontFile(const std::string& familyOrFile);

// The bytes of a font file, read as every input is (a regular file within the input budget,
// never waiting on a FIFO). A file that is missing, cannot be read or holds no font FreeType
// reads raises EFOpenError NotAFont naming it, one refusal for all of them.
FontBytes ReadFontFile(const std::string& fileName);

// Where a font was found: the file and the face inside it.
struct FontLocation {
    std::string file;
    int32_t faceIndex = 0;
    std::string family;  // as the font names itself
    std::string style;
};

// Finds the font: an existing file path (anything with a '/' is taken as one) is used as it is;
// otherwise the text is a fontconfig name ("DejaVu Sans", "DejaVu Sans:style=Bold") whose
// family must match one the system has. Raises EFOpenError naming what was asked for and what
// fontconfig offered instead when there is no such font.
FontLocation FindFont(const std::string& familyOrFile);

// The families of the installed fonts (their English name where they have several), sorted,
// each once.
std::vector<std::string> FontFamilies();

// The styles fontconfig offers for the family ("Regular", "Bold", "Oblique", ...), regular
// first, each once; a style goes into the font's name as "Family:style=Bold".
std::vector<std::string> FontStyles(const std::string& family);

// Lets fontconfig free what it keeps for the whole process (its configuration and caches), and
// closes the fonts OpenStripFont keeps (a font still held elsewhere stays open with its holder).
// Call it at the end of a process that has looked fonts up and does not share fontconfig
// with a toolkit, so that leak checkers see nothing left; a later lookup starts it again.
void ReleaseFontLookup();

// An opened font face, ready to draw strips; reuse it for several strips to save the lookup.
class StripFont {
public:
    // The face of the location's file, or, with bytes, of those bytes (the location's file is
    // then only the name failures give).
    explicit StripFont(const FontLocation& location, FontBytes bytes = nullptr);
    ~StripFont();
    StripFont(const StripFont&) = delete;
    StripFont& operator=(const StripFont&) = delete;

    const FontLocation& Location() const { return location_; }

    // Draws the strip of the kind into bitmap (made 24-bit, sized to the strip): the glyphs side
    // by side in equal cells, each glyph's ink placed on the common baseline and centred
    // horizontally. The cell is as wide as the widest ink of the strip's glyphs, and reaches as
    // high and as low as the ink of any glyph drawn on the same line of the clock (time: digits
    // and colon; date: digits, slash and weekday names), so that the strips of one line share
    // their baseline and height; the outline width is added on every side.
    // A character the font lacks is drawn from the font that fontconfig's fallback offers for
    // it (the first of FcFontSort's list that has it), at the same pixel size and on the same
    // baseline, inside the same line height.
    // A shadow grows the cell by its offset (the text keeps its place, the shadow fits beside
    // it); a leading gap (weekday strips) adds that many key columns at the left of every cell.
    // Raises EConvertError for a style out of range, a colour that equals the key, a character
    // no installed font has, or a strip without any ink.
    void Render(StripKind kind, const StripStyle& style, TBitmap& bitmap);

    // The font keeps the ink of every text it has drawn at each size and edges, so that the
    // strips of one set, and of later sets, draw each glyph once. This forgets them.
    void ForgetGlyphs();

    struct Impl;

private:
    FontLocation location_;
    std::unique_ptr<Impl> impl_;
};

// The font of the name (as FindFont takes it), opened: a font opened earlier in the process
// under the same name and not in use elsewhere is given again with the glyphs it keeps, so that
// a face drawn again and again (a style changed in a window) neither asks fontconfig nor opens
// the file each time. A file's font is opened anew when the file changed. Raises what FindFont
// and StripFont raise.
// With bytes, the font is read from them (familyOrFile names it) and kept by those bytes.
std::shared_ptr<StripFont> OpenStripFont(const std::string& familyOrFile, FontBytes bytes = nullptr);

// FindFont, StripFont and Render in one call.
void RenderStrip(const std::string& familyOrFile, StripKind kind, const StripStyle& style,
                 TBitmap& bitmap);

}  // namespace qv

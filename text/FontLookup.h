// Finding installed fonts by family and style, for TextStrip: through fontconfig where the
// build has it (QV_WITH_FONTCONFIG), else over the fonts of the system's font folders, each
// face read with FreeType. A font file path never comes here (TextStrip opens it itself).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "text/TextStrip.h"

namespace qv::fonts {

// The font of a name "Family" or "Family:style=Bold": FindFont's contract.
FontLocation Find(const std::string& name);
// FontFamilies' and FontStyles' contracts.
std::vector<std::string> Families();
std::vector<std::string> Styles(const std::string& family);
// The faces that may draw the character for a font of the family and style, best first; the
// caller takes the first that has the glyph.
std::vector<FontLocation> FallbackCandidates(const std::string& family, const std::string& style, char32_t cp);
// Lets go of what the lookup keeps for the process.
void Release();

// The families the default text style looks for, most wanted first: Debian's DejaVu Sans, then
// the Latin and the Japanese families that every Windows has. Also the fallback's order, after
// the font's own family, for a character the font lacks (in the folder lookup).
inline constexpr std::array<const char*, 6> kDefaultFamilies = {"DejaVu Sans", "Segoe UI", "Arial",
                                                                "Yu Gothic", "Meiryo", "MS Gothic"};
// The generic family that any installed face without serifs answers to ("sans-serif").
bool IsGenericSans(const std::string& family);

// A failure of the font asked for: the name at fault.
Failure FontFailure(FailureKind kind, const std::string& name);

// A name as fontconfig compares names: ASCII letters in lower case, blanks left out.
std::string NameKey(const std::string& name);

// The lookup over the fonts of a list of folders (not their sub-folders): every face of every
// file FreeType reads (each face of a collection), by any of its family names (FreeType's and
// those of its name table, in every language) and its style_name. A name may list families,
// most wanted first ("Segoe UI,Arial:style=Bold"); "sans-serif" stands for any face without
// serifs.
class FolderFontIndex {
public:
    explicit FolderFontIndex(const std::vector<std::string>& folders);

    // The first family of the list that has the style asked for. Raises EFOpenError
    // FontNotFound when none has, offering the family in another style, else the family whose
    // name is nearest to the first one asked for. Without a style the family's first style
    // (Styles' order) is taken.
    FontLocation Find(const std::string& name) const;
    std::vector<std::string> Families() const;
    std::vector<std::string> Styles(const std::string& family) const;
    // The faces of the families asked for first, in their order, then those of
    // kDefaultFamilies, the style asked for first among each's; then the sans-serif faces and
    // then the others, in the order of Families, each family's styles in Styles' order.
    std::vector<FontLocation> FallbackCandidates(const std::string& family, const std::string& style) const;

    struct Face {
        FontLocation location;
        int rank = 0;  // Styles' order: upright before italic, regular, bold, then the others
        std::vector<std::string> keys;  // every family name, as NameKey compares them
        bool sansSerif = false;
        // Whether the face is of the family (any of its names, or "sans-serif").
        bool Answers(const std::string& family) const;
    };

private:
    std::vector<Face> faces_;  // sorted by family key, rank and style
};

}  // namespace qv::fonts

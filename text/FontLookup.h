// Finding installed fonts by family and style, for TextStrip: through fontconfig where the
// build has it (QV_WITH_FONTCONFIG), else over the fonts of the system's font folders, each
// face read with FreeType. A font file path never comes here (TextStrip opens it itself).
#pragma once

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

// A failure of the font asked for: the name at fault.
Failure FontFailure(FailureKind kind, const std::string& name);

// A name as fontconfig compares names: ASCII letters in lower case, blanks left out.
std::string NameKey(const std::string& name);

// The lookup over the fonts of a list of folders (not their sub-folders): every face of every
// file FreeType reads, by its family_name and style_name.
class FolderFontIndex {
public:
    explicit FolderFontIndex(const std::vector<std::string>& folders);

    // Raises EFOpenError FontNotFound, naming the family the folders have first as what is
    // offered instead, when no face has the family (and the style, when one is asked for).
    // Without a style the family's first style (Styles' order) is taken.
    FontLocation Find(const std::string& name) const;
    std::vector<std::string> Families() const;
    std::vector<std::string> Styles(const std::string& family) const;
    // The faces of the family first, the style asked for first among them; then the faces of
    // every other family in the order of Families, each family's styles in Styles' order.
    std::vector<FontLocation> FallbackCandidates(const std::string& family, const std::string& style) const;

    struct Face {
        FontLocation location;
        int rank = 0;  // Styles' order: upright before italic, regular, bold, then the others
    };

private:
    std::vector<Face> faces_;  // sorted by family key, rank and style
};

}  // namespace qv::fonts

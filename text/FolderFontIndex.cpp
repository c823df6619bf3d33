#include <algorithm>
#include <limits>
#include <tuple>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include "platform/System.h"
#include "platform/TextEncoding.h"
#include "text/FontLookup.h"

namespace qv::fonts {

Failure FontFailure(FailureKind kind, const std::string& name) {
    Failure failure(kind);
    failure.value = name;
    return failure;
}

std::string NameKey(const std::string& name) {
    std::string key;
    for (const char ch : name) {
        if (ch == ' ') continue;
        key += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    }
    return key;
}

bool IsGenericSans(const std::string& family) { return NameKey(family) == "sans-serif"; }

namespace {

// The files FreeType is asked about: TrueType and OpenType fonts and collections.
bool HasFontExtension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return false;
    const std::string extension = NameKey(name.substr(dot));
    return extension == ".ttf" || extension == ".ttc" || extension == ".otf" || extension == ".otc";
}

// Styles' order of a face: upright before italic; the regular weight first, bold next, the
// other weights from light to heavy.
int RankOf(FT_Face face) {
    int weight = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0 ? 700 : 400;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->usWeightClass > 0)
        weight = os2->usWeightClass;
    const int weightRank = weight >= 350 && weight <= 500 ? 0 : weight == 700 ? 1 : 2 + weight / 100;
    return ((face->style_flags & FT_STYLE_FLAG_ITALIC) != 0 ? 100 : 0) + weightRank;
}

// "Family" or "Family:style=Bold" (other properties after ':' are passed over); a list of
// families, most wanted first, is separated by commas ("Segoe UI,Arial:style=Bold").
void ParseName(const std::string& name, std::vector<std::string>& families, std::string& style) {
    const size_t colon = name.find(':');
    families.clear();
    const std::string list = name.substr(0, colon);
    for (size_t at = 0; at <= list.size();) {
        const size_t comma = std::min(list.find(',', at), list.size());
        std::string family = list.substr(at, comma - at);
        const size_t first = family.find_first_not_of(' '), last = family.find_last_not_of(' ');
        if (first != std::string::npos) families.push_back(family.substr(first, last - first + 1));
        at = comma + 1;
    }
    style.clear();
    for (size_t at = colon; at != std::string::npos && at < name.size();) {
        const size_t next = name.find(':', at + 1);
        const std::string property = name.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        if (property.compare(0, 6, "style=") == 0) style = property.substr(6);
        at = next;
    }
}

// Every family name of a face, as compared (NameKey): FreeType's, and those of its name table
// in every language (a Japanese font's own name, "IPAゴシック", beside "IPAGothic"), both the
// family and the typographic family.
std::vector<std::string> FamilyKeys(FT_Face face) {
    std::vector<std::string> keys{NameKey(face->family_name)};
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName entry{};
        if (FT_Get_Sfnt_Name(face, i, &entry) != 0) continue;
        if (entry.name_id != TT_NAME_ID_FONT_FAMILY && entry.name_id != TT_NAME_ID_TYPOGRAPHIC_FAMILY) continue;
        std::string name;
        if (entry.platform_id == TT_PLATFORM_MICROSOFT || entry.platform_id == TT_PLATFORM_APPLE_UNICODE) {
            name = Utf16BeToUtf8(entry.string, entry.string_len);
        } else if (entry.platform_id == TT_PLATFORM_MACINTOSH && entry.encoding_id == TT_MAC_ID_ROMAN) {
            for (FT_UInt b = 0; b < entry.string_len; ++b)
                if (entry.string[b] < 0x80) name += static_cast<char>(entry.string[b]);
        }
        if (name.empty()) continue;
        std::string key = NameKey(name);
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
    }
    return keys;
}

// Whether the face draws without serifs, as its OS/2 table says: the PANOSE serif style
// (11 .. 13: sans) or else the IBM family class 8 (sans serif).
bool IsSansSerif(FT_Face face) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 == nullptr) return false;
    if (os2->panose[0] == 2 && os2->panose[1] >= 2) return os2->panose[1] >= 11 && os2->panose[1] <= 13;
    return (os2->sFamilyClass >> 8) == 8;
}

// The edit distance between two names' keys: how far a family is from the one asked for.
size_t Distance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

FolderFontIndex::FolderFontIndex(const std::vector<std::string>& folders) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) throw EOutOfResources("FreeType could not be initialised");
    for (const std::string& folder : folders) {
        std::vector<std::string> names = sys::ListFolder(folder);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            if (!HasFontExtension(name)) continue;
            const std::string file = sys::Utf8Of(sys::PathOf(folder) / sys::PathOf(name));
            FT_Long count = 1;
            for (FT_Long index = 0; index < count; ++index) {
                FT_Face face = nullptr;
                if (FT_New_Face(library, sys::NarrowName(file).c_str(), index, &face) != 0) break;
                count = face->num_faces;
                if (FT_IS_SCALABLE(face) && face->family_name != nullptr) {
                    Face found;
                    found.location = FontLocation{file, static_cast<int32_t>(index), face->family_name,
                                                  face->style_name != nullptr ? face->style_name : ""};
                    found.rank = RankOf(face);
                    found.keys = FamilyKeys(face);
                    found.sansSerif = IsSansSerif(face);
                    faces_.push_back(std::move(found));
                }
                FT_Done_Face(face);
            }
        }
    }
    FT_Done_FreeType(library);
    std::stable_sort(faces_.begin(), faces_.end(), [](const Face& a, const Face& b) {
        return std::make_tuple(NameKey(a.location.family), a.rank, a.location.style) <
               std::make_tuple(NameKey(b.location.family), b.rank, b.location.style);
    });
}

std::vector<std::string> FolderFontIndex::Families() const {
    std::vector<std::string> families;
    for (const Face& f : faces_) families.push_back(f.location.family);
    std::sort(families.begin(), families.end());
    families.erase(std::unique(families.begin(), families.end()), families.end());
    return families;
}

bool FolderFontIndex::Face::Answers(const std::string& family) const {
    if (IsGenericSans(family)) return sansSerif;
    return std::find(keys.begin(), keys.end(), NameKey(family)) != keys.end();
}

std::vector<std::string> FolderFontIndex::Styles(const std::string& family) const {
    std::vector<std::string> styles;
    for (const Face& f : faces_)
        if (f.Answers(family) && std::find(styles.begin(), styles.end(), f.location.style) == styles.end())
            styles.push_back(f.location.style);
    return styles;
}

FontLocation FolderFontIndex::Find(const std::string& name) const {
    std::vector<std::string> families;
    std::string style;
    ParseName(name, families, style);
    if (families.empty()) throw EFOpenError(FontFailure(FailureKind::FontNameNotUnderstood, name));
    // The first family of the list that has the style; without a style, its first style.
    const Face* ofFamily = nullptr;
    for (const std::string& family : families) {
        for (const Face& f : faces_) {
            if (!f.Answers(family)) continue;
            if (style.empty() || NameKey(f.location.style) == NameKey(style)) return f.location;
            if (ofFamily == nullptr) ofFamily = &f;
        }
    }
    // Offered instead: the family asked for in another style, else the family whose name is
    // nearest to the first one asked for (fewest letters changed).
    const Face* offered = ofFamily;
    if (offered == nullptr) {
        size_t nearest = std::numeric_limits<size_t>::max();
        for (const Face& f : faces_) {
            const size_t distance = Distance(NameKey(f.location.family), NameKey(families.front()));
            if (distance < nearest) {
                nearest = distance;
                offered = &f;
            }
        }
    }
    Failure failure = FontFailure(FailureKind::FontNotFound, name);
    if (offered != nullptr) {
        failure.detail = offered->location.family + (offered->location.style.empty() ? "" : ":style=" + offered->location.style);
        failure.file = offered->location.file;
    }
    throw EFOpenError(std::move(failure));
}

std::vector<FontLocation> FolderFontIndex::FallbackCandidates(const std::string& family, const std::string& style) const {
    std::vector<std::string> families;
    std::string ignored;
    ParseName(family, families, ignored);
    families.insert(families.end(), kDefaultFamilies.begin(), kDefaultFamilies.end());
    std::vector<const Face*> order;
    for (const Face& f : faces_) order.push_back(&f);
    // The families asked for first, in their order, then the default families; the style asked
    // for first within each; then the sans-serif faces; then the rest.
    const auto group = [&](const Face* f) {
        for (size_t i = 0; i < families.size(); ++i)
            if (f->Answers(families[i])) return 2 * i + (NameKey(f->location.style) == NameKey(style) ? 0 : 1);
        return 2 * families.size() + (f->sansSerif ? 0 : 1);
    };
    // faces_ is in family order already: only the groups move.
    std::stable_sort(order.begin(), order.end(), [&](const Face* a, const Face* b) { return group(a) < group(b); });
    std::vector<FontLocation> candidates;
    for (const Face* f : order) candidates.push_back(f->location);
    return candidates;
}

}  // namespace qv::fonts

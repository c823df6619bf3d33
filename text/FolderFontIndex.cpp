#include <algorithm>
#include <tuple>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "platform/System.h"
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

// "Family" or "Family:style=Bold" (other properties after ':' are passed over).
void ParseName(const std::string& name, std::string& family, std::string& style) {
    const size_t colon = name.find(':');
    family = name.substr(0, colon);
    style.clear();
    for (size_t at = colon; at != std::string::npos && at < name.size();) {
        const size_t next = name.find(':', at + 1);
        const std::string property = name.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        if (property.compare(0, 6, "style=") == 0) style = property.substr(6);
        at = next;
    }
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
            const std::string file = folder + "/" + name;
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

std::vector<std::string> FolderFontIndex::Styles(const std::string& family) const {
    std::vector<std::string> styles;
    for (const Face& f : faces_)
        if (NameKey(f.location.family) == NameKey(family) &&
            std::find(styles.begin(), styles.end(), f.location.style) == styles.end())
            styles.push_back(f.location.style);
    return styles;
}

FontLocation FolderFontIndex::Find(const std::string& name) const {
    std::string family, style;
    ParseName(name, family, style);
    if (family.empty()) throw EFOpenError(FontFailure(FailureKind::FontNameNotUnderstood, name));
    const Face* ofFamily = nullptr;
    for (const Face& f : faces_) {
        if (NameKey(f.location.family) != NameKey(family)) continue;
        if (style.empty() || NameKey(f.location.style) == NameKey(style)) return f.location;
        if (ofFamily == nullptr) ofFamily = &f;
    }
    Failure failure = FontFailure(FailureKind::FontNotFound, name);
    if (const Face* offered = ofFamily != nullptr ? ofFamily : faces_.empty() ? nullptr : &faces_.front()) {
        failure.detail = offered->location.family + (offered->location.style.empty() ? "" : ":style=" + offered->location.style);
        failure.file = offered->location.file;
    }
    throw EFOpenError(std::move(failure));
}

std::vector<FontLocation> FolderFontIndex::FallbackCandidates(const std::string& family, const std::string& style) const {
    std::vector<const Face*> order;
    for (const Face& f : faces_) order.push_back(&f);
    const auto group = [&](const Face* f) {
        if (NameKey(f->location.family) != NameKey(family)) return 2;
        return NameKey(f->location.style) == NameKey(style) ? 0 : 1;
    };
    // faces_ is in family order already: only the family asked for moves to the front.
    std::stable_sort(order.begin(), order.end(), [&](const Face* a, const Face* b) { return group(a) < group(b); });
    std::vector<FontLocation> candidates;
    for (const Face* f : order) candidates.push_back(f->location);
    return candidates;
}

}  // namespace qv::fonts

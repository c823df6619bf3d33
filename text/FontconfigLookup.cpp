// The font lookup through fontconfig.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <tuple>

#include <fontconfig/fontconfig.h>

#include "platform/Exceptions.h"
#include "text/FontLookup.h"

namespace qv::fonts {

namespace {

// An empty result stands for a missing value, and the callers test for it with empty(). The text
// is copied because the pointer fontconfig hands out belongs to the pattern and dies with it.
std::string PatternString(FcPattern* pattern, const char* object, int index = 0) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, index, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

// True when one of the pattern's values of the object names the text.
bool HasName(FcPattern* pattern, const char* object, const std::string& text) {
    FcChar8* value = nullptr;
    // Asking for an index past the last value returns something other than FcResultMatch, which
    // ends the loop. Both sides go through NameKey, so "DejaVu Sans" and "dejavusans" count as the
    // same name.
    for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i)
        if (NameKey(reinterpret_cast<const char*>(value)) == NameKey(text)) return true;
    return false;
}

// The family name of a listed or matched font: its English one when it has names in several
// languages, else the first.
std::string EnglishFamily(FcPattern* pattern) {
    FcChar8* lang = nullptr;
    // The two lists run in parallel: the language at index i belongs to the family name at index
    // i.
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILYLANG, i, &lang) == FcResultMatch; ++i)
        if (std::string(reinterpret_cast<const char*>(lang)) == "en")
            return PatternString(pattern, FC_FAMILY, i);
    return PatternString(pattern, FC_FAMILY);
}

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

void InitFontconfig() {
    // FcInit does nothing once the configuration is loaded, so every entry point can call this
    // first, also after Release.
    if (!FcInit()) throw EOutOfResources("fontconfig could not be initialised");
}

}  // namespace

// Takes fontconfig's best match for the name and then checks that it really is what was asked for,
// since matching settles for the nearest font rather than failing.
FontLocation Find(const std::string& familyOrFile) {
    InitFontconfig();
    PatternPtr asked(FcNameParse(reinterpret_cast<const FcChar8*>(familyOrFile.c_str())));
    if (!asked) throw EFOpenError(FontFailure(FailureKind::FontNameNotUnderstood, familyOrFile));
    const std::string family = PatternString(asked.get(), FC_FAMILY);
    const std::string style = PatternString(asked.get(), FC_STYLE);

    // Substitution adds families and defaults to the pattern it is given. Working on a copy keeps
    // the asked pattern down to the caller's own words, which the checks below compare against.
    PatternPtr pattern(FcPatternDuplicate(asked.get()));
    // FcFontMatch expects both substitutions to have been made, the configuration's before the
    // defaults.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match)
        throw EFOpenError(FontFailure(FailureKind::FontNotFound, familyOrFile));

    FontLocation found;
    found.file = PatternString(match.get(), FC_FILE);
    int index = 0;
    if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch) found.faceIndex = index;
    found.family = EnglishFamily(match.get());
    found.style = PatternString(match.get(), FC_STYLE);

    // A list of families is matched by any of them; the generic sans-serif by what fontconfig
    // makes of it.
    bool familyOk = family.empty();
    // An empty string marks the end of the listed families. For "Nope,Arial" matched by Arial,
    // index 0 fails, index 1 sets familyOk and the loop stops.
    for (int i = 0; !familyOk && !PatternString(asked.get(), FC_FAMILY, i).empty(); ++i) {
        const std::string listed = PatternString(asked.get(), FC_FAMILY, i);
        familyOk = IsGenericSans(listed) || HasName(match.get(), FC_FAMILY, listed);
    }
    // Any of the match's style names will do, so a face that carries "Bold" as a second name
    // passes.
    const bool styleOk = style.empty() || HasName(match.get(), FC_STYLE, style);
    if (!familyOk || !styleOk || found.file.empty())
    {
        Failure failure = FontFailure(FailureKind::FontNotFound, familyOrFile);
        // The rejected match goes along as the suggestion, in the same "Family:style=Bold" form
        // that Find accepts.
        failure.detail = found.family + (found.style.empty() ? "" : ":style=" + found.style);
        failure.file = found.file;
        throw EFOpenError(std::move(failure));
    }
    return found;
}

std::vector<std::string> Families() {
    InitFontconfig();
    PatternPtr pattern(FcPatternCreate());
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    // Listed patterns carry only the objects named here; without FC_FAMILYLANG, EnglishFamily
    // could not pick the English name.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern.get(), objects);
    FcObjectSetDestroy(objects);
    std::vector<std::string> families;
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            std::string name = EnglishFamily(set->fonts[i]);
            if (!name.empty()) families.push_back(std::move(name));
        }
        FcFontSetDestroy(set);
    }
    // Several fonts can yield the same English name, and unique removes only neighbouring
    // duplicates, so the sort has to come first.
    std::sort(families.begin(), families.end());
    families.erase(std::unique(families.begin(), families.end()), families.end());
    return families;
}

std::vector<std::string> Styles(const std::string& family) {
    InitFontconfig();
    PatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_STYLE, FC_WEIGHT, FC_SLANT, FC_WIDTH, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern.get(), objects);
    FcObjectSetDestroy(objects);
    // Each style with what orders it: normal width first, upright before slanted, and among
    // those the regular weight first, bold next, the other weights from light to heavy.
    struct Listed {
        int width, slant, weightRank;
        std::string style;
        bool operator<(const Listed& o) const {
            return std::tie(width, slant, weightRank, style) < std::tie(o.width, o.slant, o.weightRank, o.style);
        }
    };
    std::vector<Listed> listed;
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern* font = set->fonts[i];
            // The first style name is the font's own (a condensed face also answers to "Bold").
            std::string style = PatternString(font, FC_STYLE);
            if (style.empty()) continue;
            // These values stand when the font has no such integer property, so it sorts as a
            // regular upright face.
            int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN, width = FC_WIDTH_NORMAL;
            FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(font, FC_SLANT, 0, &slant);
            FcPatternGetInteger(font, FC_WIDTH, 0, &width);
            // The offset of 2 keeps other weights behind regular (0) and bold (1): light, 50,
            // becomes 52 and black, 210, becomes 212.
            const int rank = weight >= FC_WEIGHT_BOOK && weight <= FC_WEIGHT_MEDIUM ? 0
                             : weight == FC_WEIGHT_BOLD                               ? 1
                                                                                      : 2 + weight;
            // Width counts as distance from normal (100), so condensed at 75 and expanded at 125
            // both give 25.
            listed.push_back({std::abs(width - FC_WIDTH_NORMAL), slant, rank, std::move(style)});
        }
        FcFontSetDestroy(set);
    }
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> styles;
    // Equal style names may lie apart in this order, so each is looked up in the result; the
    // first, best-ranked place wins.
    for (Listed& l : listed)
        if (std::find(styles.begin(), styles.end(), l.style) == styles.end()) styles.push_back(std::move(l.style));
    return styles;
}

// The fonts of fontconfig's fallback list for the font that have the character, in its order.
std::vector<FontLocation> FallbackCandidates(const std::string& family, const std::string& style, char32_t cp) {
    InitFontconfig();
    PatternPtr pattern(FcPatternCreate());
    // Empty names are left out rather than added as empty values, leaving the choice to the
    // substitutions below.
    if (!family.empty()) FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!style.empty()) FcPatternAddString(pattern.get(), FC_STYLE, reinterpret_cast<const FcChar8*>(style.c_str()));
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, cp);
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted);
    // The pattern holds its own reference to the set, so ours can go now.
    FcCharSetDestroy(wanted);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    // FcFalse turns trimming off: fonts that add no new characters over earlier ones stay in the
    // list as further candidates.
    FcFontSet* sorted = FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result);
    std::vector<FontLocation> candidates;
    for (int i = 0; sorted && i < sorted->nfont; ++i) {
        FcPattern* font = sorted->fonts[i];
        FcCharSet* chars = nullptr;
        // The character set asked for only influences the ranking, so fonts without the character
        // still turn up and are dropped here.
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch || !FcCharSetHasChar(chars, cp))
            continue;
        const std::string file = PatternString(font, FC_FILE);
        int index = 0;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        if (file.empty()) continue;
        candidates.push_back(FontLocation{file, index, {}, {}});
    }
    // The candidates hold copies of the file names, so nothing in them points into the set.
    if (sorted) FcFontSetDestroy(sorted);
    return candidates;
}

// Returns fontconfig to its uninitialised state, so no pattern or font set may still be held. The
// functions here keep theirs local, and the next lookup loads the configuration again.
void Release() { FcFini(); }

}  // namespace qv::fonts

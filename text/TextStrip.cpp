#include "text/TextStrip.h"

#include <algorithm>
#include <cerrno>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <tuple>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "platform/System.h"
#include "text/FontLookup.h"

namespace qv {

namespace {

// A failure of the strip's font, text or style: the value at fault and the numbers it names.
Failure StripFailure(FailureKind kind, std::string value, int64_t number = 0, int64_t limit = 0) {
    Failure failure(kind);
    failure.value = std::move(value);
    failure.number = number;
    failure.limit = limit;
    return failure;
}

}  // namespace

std::optional<StripKind> StripKindFromName(const std::string& name) {
    for (const StripKindInfo& k : kStripKinds)
        if (name == k.name) return k.kind;
    return std::nullopt;
}

const char* StripKindName(StripKind kind) {
    for (const StripKindInfo& k : kStripKinds)
        if (k.kind == kind) return k.name;
    return "?";
}

std::vector<std::string> StripGlyphTexts(StripKind kind, const StripStyle& style) {
    switch (kind) {
        case StripKind::TimeDigits:
        case StripKind::DateDigits: {
            std::vector<std::string> texts;
            for (char d = '0'; d <= '9'; ++d) texts.emplace_back(1, d);
            texts.push_back(style.eleventh);
            return texts;
        }
        case StripKind::TimeColon: return {":"};
        case StripKind::DateSlash: return {"/"};
        case StripKind::Weekday: {
            if (style.names.empty()) return {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT", ""};
            if (style.names.size() != 7 && style.names.size() != 8)
                throw EConvertError(StripFailure(FailureKind::WeekdayNameCount, {},
                                                 static_cast<int64_t>(style.names.size())));
            std::vector<std::string> texts = style.names;
            texts.resize(8);
            return texts;
        }
    }
    return {};
}

// ---- Finding fonts ----

namespace {

bool LooksLikeFile(const std::string& text) {
    for (const char c : text)
        if (sys::IsSeparator(c)) return true;
    std::error_code ec;
    return std::filesystem::is_regular_file(sys::PathOf(text), ec);
}

}  // namespace

bool NamesFontFile(const std::string& familyOrFile) { return LooksLikeFile(familyOrFile); }

FontBytes ReadFontFile(const std::string& fileName) {
    try {
        return std::make_shared<const std::vector<uint8_t>>(ReadWholeFile(fileName));
    } catch (const EOutOfMemory&) {
        throw;
    } catch (const Exception&) {
        Failure notAFont(FailureKind::NotAFont);
        notAFont.file = FullPathName(fileName);
        throw EFOpenError(std::move(notAFont));
    }
}

FontLocation FindFont(const std::string& familyOrFile) {
    if (familyOrFile.empty()) throw EFOpenError(Failure(FailureKind::NoFontGiven));
    if (LooksLikeFile(familyOrFile)) return FontLocation{familyOrFile, 0, {}, {}};
    return fonts::Find(familyOrFile);
}

std::vector<std::string> FontFamilies() { return fonts::Families(); }


// ---- Drawing ----

namespace {

// The largest strip drawn: far beyond any handset, small enough for 32-bit sizes.
constexpr int64_t kMaxStripSide = 32767;

// A block of coverage values (0 none .. 255 full), row-major.
struct Coverage {
    int32_t left = 0, top = 0;  // position of the block's top-left pixel
    int32_t width = 0, height = 0;
    std::vector<uint8_t> values;
    bool Empty() const { return width == 0 || height == 0; }
};

// One UTF-8 character starting at text[at]; at moves past it. Raises EConvertError for a
// malformed sequence.
char32_t NextCodePoint(const std::string& text, size_t& at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) { cp = lead; }
    else if ((lead & 0xE0) == 0xC0) { cp = lead & 0x1Fu; extra = 1; }
    else if ((lead & 0xF0) == 0xE0) { cp = lead & 0x0Fu; extra = 2; }
    else if ((lead & 0xF8) == 0xF0) { cp = lead & 0x07u; extra = 3; }
    else throw EConvertError(StripFailure(FailureKind::TextNotUtf8, text));
    ++at;
    for (int i = 0; i < extra; ++i, ++at) {
        if (at >= text.size() || (byte(at) & 0xC0) != 0x80)
            throw EConvertError(StripFailure(FailureKind::TextNotUtf8, text));
        cp = (cp << 6) | (byte(at) & 0x3Fu);
    }
    return cp;
}

void CheckStyle(const StripStyle& s) {
    if (s.sizePx < 1 || s.sizePx > kMaxStripFontSize)
        throw EConvertError(StripFailure(FailureKind::FontSizeOutOfRange, {}, s.sizePx, kMaxStripFontSize));
    if (s.outlineWidth < 0 || s.outlineWidth > kMaxStripOutline)
        throw EConvertError(StripFailure(FailureKind::OutlineOutOfRange, {}, s.outlineWidth, kMaxStripOutline));
    const auto key = s.key & 0xFFFFFF;
    if ((s.fill & 0xFFFFFF) == key)
        throw EConvertError(Failure(FailureKind::FillIsKey));
    if (s.outlineWidth > 0 && (s.outline & 0xFFFFFF) == key)
        throw EConvertError(Failure(FailureKind::OutlineIsKey));
    if (s.matte && (*s.matte & 0xFFFFFF) == key)
        throw EConvertError(Failure(FailureKind::MatteIsKey));
    if (s.shadow) {
        for (const int32_t offset : {s.shadow->dx, s.shadow->dy})
            if (offset < -kMaxStripShadow || offset > kMaxStripShadow)
                throw EConvertError(StripFailure(FailureKind::ShadowOutOfRange, {}, offset, kMaxStripShadow));
        if ((s.shadow->colour & 0xFFFFFF) == key) throw EConvertError(Failure(FailureKind::ShadowIsKey));
    }
    if (s.leadingGap < 0 || s.leadingGap > kMaxStripGap)
        throw EConvertError(StripFailure(FailureKind::GapOutOfRange, {}, s.leadingGap, kMaxStripGap));
}

// Dilates the coverage by a disc of the radius: every value becomes the largest within the
// disc around it. Rows are filtered horizontally with growing reach (one step per radius), and
// each filtered row is merged into the rows whose disc chord has that reach.
std::vector<uint8_t> Dilate(const std::vector<uint8_t>& src, int32_t width, int32_t height, int32_t radius) {
    std::vector<uint8_t> dst(src.size(), 0);
    // reach[dy]: half the chord of the disc at row distance dy. r^2 + r keeps the corners of
    // a 1-pixel outline (a 3 x 3 square) and rounds larger discs out.
    std::vector<int32_t> reach(static_cast<size_t>(radius) + 1);
    for (int32_t dy = 0; dy <= radius; ++dy)
        reach[static_cast<size_t>(dy)] =
            static_cast<int32_t>(std::floor(std::sqrt(double(radius) * radius + radius - double(dy) * dy)));
    std::vector<uint8_t> row(static_cast<size_t>(width)), next(static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = src.data() + int64_t{y} * width;
        if (std::all_of(s, s + width, [](uint8_t v) { return v == 0; })) continue;
        std::copy(s, s + width, row.begin());
        for (int32_t r = 0; r <= radius; ++r) {
            if (r > 0) {
                for (int32_t x = 0; x < width; ++x) {
                    uint8_t m = row[static_cast<size_t>(x)];
                    if (x > 0) m = std::max(m, row[static_cast<size_t>(x - 1)]);
                    if (x + 1 < width) m = std::max(m, row[static_cast<size_t>(x + 1)]);
                    next[static_cast<size_t>(x)] = m;
                }
                row.swap(next);
            }
            for (int32_t dy = 0; dy <= radius; ++dy) {
                if (reach[static_cast<size_t>(dy)] != r) continue;
                for (const int32_t ty : {y - dy, y + dy}) {
                    if (ty < 0 || ty >= height || (dy == 0 && ty != y)) continue;
                    uint8_t* d = dst.data() + int64_t{ty} * width;
                    for (int32_t x = 0; x < width; ++x)
                        d[x] = std::max(d[x], row[static_cast<size_t>(x)]);
                    if (dy == 0) break;
                }
            }
        }
    }
    return dst;
}

uint8_t Mix(uint8_t a, uint8_t b, uint32_t coverage) {
    return static_cast<uint8_t>((a * coverage + b * (255 - coverage) + 127) / 255);
}

// The colour of a pixel covered by the amount, blended toward the matte; never the key (a
// blend that lands on it exactly takes the full colour instead).
TColor Blend(TColor colour, TColor matte, uint32_t coverage, TColor key) {
    const TColor c = RGB(Mix(GetRValue(colour), GetRValue(matte), coverage),
                         Mix(GetGValue(colour), GetGValue(matte), coverage),
                         Mix(GetBValue(colour), GetBValue(matte), coverage));
    return c == (key & 0xFFFFFF) ? (colour & 0xFFFFFF) : c;
}

// Draws the text with its shadow over the key: fill is the ink's coverage over the whole strip,
// outline that grown by the outline width (the same as fill without an outline). The shadow is
// the outline's coverage moved by the shadow's offset, in its colour; the text is drawn over
// it. Crisp edges take full colours; anti-aliased ones lay the shadow over the matte and the
// text over that, the fill's edge toward the outline crisp as without a shadow.
template <class RowAt>
void DrawWithShadow(const StripStyle& style, const std::vector<uint8_t>& fill, const std::vector<uint8_t>& outline,
                    int32_t width, int32_t height, RowAt rowAt) {
    const bool crisp = !style.matte.has_value();
    const TColor matte = crisp ? style.key : *style.matte;
    const TColor key = style.key & 0xFFFFFF;
    const TColor shadow = style.shadow->colour & 0xFFFFFF;
    const int32_t dx = style.shadow->dx, dy = style.shadow->dy;
    const bool hasOutline = style.outlineWidth > 0;
    const uint8_t fillFrom = crisp || !hasOutline ? 1 : 128;
    const auto mix = [](TColor a, TColor b, uint32_t coverage) {
        return RGB(Mix(GetRValue(a), GetRValue(b), coverage), Mix(GetGValue(a), GetGValue(b), coverage),
                   Mix(GetBValue(a), GetBValue(b), coverage));
    };
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = rowAt(y);
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width);
        const int32_t sy = y - dy;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t sx = x - dx;
            const uint32_t under = sx >= 0 && sx < width && sy >= 0 && sy < height
                                       ? outline[static_cast<size_t>(sy) * static_cast<size_t>(width) + static_cast<size_t>(sx)]
                                       : 0;
            TColor text = style.fill & 0xFFFFFF;
            uint32_t cover = 0;
            if (hasOutline) {
                if (fill[at + static_cast<size_t>(x)] >= fillFrom) cover = 255;
                else {
                    cover = outline[at + static_cast<size_t>(x)];
                    text = style.outline & 0xFFFFFF;
                }
            } else {
                cover = fill[at + static_cast<size_t>(x)];
            }
            if (crisp && cover > 0) cover = 255;
            TColor c = key;
            if (cover == 255) {
                c = text;
            } else if (cover > 0) {
                c = mix(text, under > 0 ? mix(shadow, matte, under) : matte, cover);
                if (c == key) c = text;
            } else if (under > 0) {
                c = crisp ? shadow : mix(shadow, matte, under);
                if (c == key) c = shadow;
            } else {
                continue;
            }
            uint8_t* p = row + 3 * static_cast<size_t>(x);
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    }
}

}  // namespace

struct StripFont::Impl {
    FT_Library library = nullptr;
    // The font file's bytes, which FreeType reads the font's own face from (they outlive it).
    FontBytes fileBytes;
    // The font's own face first, then the fallback faces opened for characters it lacks.
    std::vector<FT_Face> faces;
    std::string family;  // the font's own family, for failures
    std::string style;   // and its style: what fontconfig's fallback list is sorted for
    // The face that draws each character asked for so far (an index into faces).
    std::map<char32_t, size_t> faceOf;
    int32_t sizePx = 0;

    // Where each glyph drawn at one size with one kind of edges has ink (its trimmed block,
    // placed from the pen position without the values) and how far it moves the pen.
    struct GlyphBox {
        int32_t left = 0, top = 0, width = 0, height = 0;
        FT_Pos advance = 0;
    };
    // What is kept of one size and kind of edges: the ink of each text drawn, each glyph's box
    // (by face and glyph index).
    struct Kept {
        std::map<std::string, Coverage> inks;
        std::map<std::pair<size_t, FT_UInt>, GlyphBox> glyphBoxes;
    };
    // Kept per size and edges (true: crisp); a few sizes, so that a face's two sizes stay.
    std::map<std::pair<int32_t, bool>, Kept> kept;
    Kept* current = nullptr;
    bool inkCrisp = true;
    static constexpr size_t kKeptSizes = 8;

    void Forget() {
        kept.clear();
        current = nullptr;
    }

    // Sets the size and edges the glyphs are drawn at next.
    void Use(int32_t px, bool crisp) {
        if (px != sizePx) {
            sizePx = 0;
            current = nullptr;
            for (FT_Face face : faces)
                if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px)) != 0)
                    throw EConvertError(StripFailure(FailureKind::FontCannotDrawSize,
                                                     face->family_name ? face->family_name : "", px));
            sizePx = px;
        }
        inkCrisp = crisp;
        const auto key = std::make_pair(px, crisp);
        auto found = kept.find(key);
        if (found == kept.end()) {
            if (kept.size() >= kKeptSizes) kept.clear();
            found = kept.emplace(key, Kept{}).first;
        }
        current = &found->second;
    }

    const Coverage& CachedInk(const std::string& text) {
        auto found = current->inks.find(text);
        if (found == current->inks.end()) found = current->inks.emplace(text, Ink(text)).first;
        return found->second;
    }

    ~Impl() {
        for (FT_Face face : faces) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }

    // Opens a fallback face at the current size; nullptr when FreeType cannot open it or it
    // cannot be drawn at the size.
    FT_Face OpenFallback(const std::string& file, int index) {
        FT_Face face = nullptr;
        if (FT_New_Face(library, sys::NarrowName(file).c_str(), index, &face) != 0) return nullptr;
        if (sizePx > 0 && FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(sizePx)) != 0) {
            FT_Done_Face(face);
            return nullptr;
        }
        return face;
    }

    // The face that draws the character and its glyph index there: the font's own face, a
    // fallback opened before, or the first font of fontconfig's fallback list for the font
    // that has it. Raises EConvertError (GlyphMissing) when no installed font has it.
    std::pair<size_t, FT_UInt> FaceFor(char32_t cp, const std::string& text) {
        const auto known = faceOf.find(cp);
        if (known != faceOf.end()) return {known->second, FT_Get_Char_Index(faces[known->second], cp)};
        for (size_t i = 0; i < faces.size(); ++i) {
            if (const FT_UInt index = FT_Get_Char_Index(faces[i], cp); index != 0) {
                faceOf.emplace(cp, i);
                return {i, index};
            }
        }
        if (FT_Face face = FindFallback(cp)) {
            faces.push_back(face);
            faceOf.emplace(cp, faces.size() - 1);
            return {faces.size() - 1, FT_Get_Char_Index(face, cp)};
        }
        Failure failure = StripFailure(FailureKind::GlyphMissing, family, cp);
        failure.detail = text;
        throw EConvertError(std::move(failure));
    }

    FT_Face FindFallback(char32_t cp) {
        for (const FontLocation& candidate : fonts::FallbackCandidates(family, style, cp)) {
            FT_Face found = OpenFallback(candidate.file, candidate.faceIndex);
            if (found && FT_Get_Char_Index(found, cp) != 0) return found;
            if (found) FT_Done_Face(found);
        }
        return nullptr;
    }

    // Walks the text's glyphs as they are set from pen position 0 on the baseline: for each,
    // draw(face, index, cp, pen in pixels) draws or measures the glyph and returns how far it
    // moves the pen. Kerning applies between glyphs of one face. Raises EConvertError for a
    // character no installed font has.
    template <class Draw>
    void SetGlyphs(const std::string& text, Draw draw) {
        FT_Pos pen = 0;  // 26.6 fixed point
        FT_UInt previous = 0;
        size_t previousFace = 0;
        for (size_t at = 0; at < text.size();) {
            const char32_t cp = NextCodePoint(text, at);
            const auto [faceNo, index] = FaceFor(cp, text);
            const FT_Face face = faces[faceNo];
            if (previous != 0 && previousFace == faceNo && FT_HAS_KERNING(face)) {
                FT_Vector delta{};
                if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta) == 0) pen += delta.x;
            }
            pen += draw(faceNo, index, cp, static_cast<int32_t>((pen + 32) >> 6));
            previous = index;
            previousFace = faceNo;
        }
    }

    // Draws the glyph into its face's slot; its bitmap's coverage trimmed to the pixels with
    // ink, placed from pen position 0.
    Coverage DrawGlyph(size_t faceNo, FT_UInt index, char32_t cp) {
        const FT_Face face = faces[faceNo];
        const FT_Int32 flags = FT_LOAD_RENDER | (inkCrisp ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
        const std::string name = face->family_name ? face->family_name : "";
        if (FT_Load_Glyph(face, index, flags) != 0)
            throw EConvertError(StripFailure(FailureKind::GlyphNotDrawn, name, cp));
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
        if (!mono && !(bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.num_grays == 256))
            throw EConvertError(StripFailure(FailureKind::GlyphPixelFormat, name, cp));
        Coverage g = TrimmedGlyph(bm, mono);
        g.left += slot->bitmap_left;
        g.top -= slot->bitmap_top;
        return g;
    }

    // The block that Ink(text) fills, without its values: from each glyph's box, every glyph
    // drawn once whatever the text's length, so that a strip's size is known before any of it
    // is drawn.
    Coverage InkBox(const std::string& text) {
        Coverage box;
        bool any = false;
        int32_t x1 = 0, y1 = 0;
        SetGlyphs(text, [&](size_t faceNo, FT_UInt index, char32_t cp, int32_t penX) {
            auto found = current->glyphBoxes.find({faceNo, index});
            if (found == current->glyphBoxes.end()) {
                const Coverage g = DrawGlyph(faceNo, index, cp);
                found = current->glyphBoxes
                            .emplace(std::make_pair(faceNo, index),
                                     GlyphBox{g.left, g.top, g.width, g.height, faces[faceNo]->glyph->advance.x})
                            .first;
            }
            const GlyphBox& g = found->second;
            if (g.width > 0 && g.height > 0) {
                const int32_t left = g.left + penX;
                box.left = any ? std::min(box.left, left) : left;
                box.top = any ? std::min(box.top, g.top) : g.top;
                x1 = any ? std::max(x1, left + g.width) : left + g.width;
                y1 = any ? std::max(y1, g.top + g.height) : g.top + g.height;
                any = true;
            }
            return g.advance;
        });
        if (any) {
            box.width = x1 - box.left;
            box.height = y1 - box.top;
        }
        return box;
    }

    // The ink of the text drawn from pen position 0 on the baseline (y = 0, down positive):
    // the glyphs' coverage merged, trimmed to the pixels that have any.
    Coverage Ink(const std::string& text) {
        std::vector<Coverage> glyphs;
        SetGlyphs(text, [&](size_t faceNo, FT_UInt index, char32_t cp, int32_t penX) {
            Coverage g = DrawGlyph(faceNo, index, cp);
            if (!g.Empty()) {
                g.left += penX;
                glyphs.push_back(std::move(g));
            }
            return faces[faceNo]->glyph->advance.x;
        });
        if (glyphs.size() == 1) return std::move(glyphs.front());

        Coverage ink;
        if (glyphs.empty()) return ink;
        int32_t x0 = std::numeric_limits<int32_t>::max(), y0 = x0;
        int32_t x1 = std::numeric_limits<int32_t>::min(), y1 = x1;
        for (const Coverage& g : glyphs) {
            x0 = std::min(x0, g.left);
            y0 = std::min(y0, g.top);
            x1 = std::max(x1, g.left + g.width);
            y1 = std::max(y1, g.top + g.height);
        }
        ink.left = x0;
        ink.top = y0;
        ink.width = x1 - x0;
        ink.height = y1 - y0;
        ink.values.assign(static_cast<size_t>(ink.width) * static_cast<size_t>(ink.height), 0);
        for (const Coverage& g : glyphs) {
            const uint8_t* src = g.values.data();
            uint8_t* dst = ink.values.data() + static_cast<size_t>(g.top - y0) * static_cast<size_t>(ink.width) +
                           (g.left - x0);
            const auto w = static_cast<size_t>(g.width);
            for (int32_t y = 0; y < g.height; ++y, src += w, dst += ink.width)
                std::transform(src, src + w, dst, dst, [](uint8_t a, uint8_t b) { return a > b ? a : b; });
        }
        return ink;
    }

    // The glyph bitmap's coverage (one bit per pixel: 0 or 255), trimmed to the pixels that
    // have any; left and top are the trimmed block's offset in the bitmap.
    static Coverage TrimmedGlyph(const FT_Bitmap& bm, bool mono) {
        Coverage g;
        const auto width = static_cast<int32_t>(bm.width);
        const auto rows = static_cast<int32_t>(bm.rows);
        const auto row = [&](int32_t y) { return bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch; };
        // Rows with ink, and the columns with ink over all rows.
        int32_t y0 = rows, y1 = 0, x0 = width, x1 = 0;
        std::vector<uint8_t> anyInColumn(mono ? static_cast<size_t>((width + 7) / 8) : 0);
        for (int32_t y = 0; y < rows; ++y) {
            const uint8_t* r = row(y);
            bool inked = false;
            if (mono) {
                for (size_t b = 0; b < anyInColumn.size(); ++b) {
                    anyInColumn[b] |= r[b];
                    inked = inked || r[b] != 0;
                }
            } else {
                const uint8_t* first = std::find_if(r, r + width, [](uint8_t v) { return v != 0; });
                if (first != r + width) {
                    inked = true;
                    const uint8_t* last = std::find_if(std::make_reverse_iterator(r + width), std::make_reverse_iterator(r),
                                                       [](uint8_t v) { return v != 0; }).base();
                    x0 = std::min(x0, static_cast<int32_t>(first - r));
                    x1 = std::max(x1, static_cast<int32_t>(last - r));
                }
            }
            if (inked) {
                y0 = std::min(y0, y);
                y1 = y + 1;
            }
        }
        if (mono)
            for (int32_t x = 0; x < width; ++x)
                if ((anyInColumn[static_cast<size_t>(x >> 3)] >> (7 - (x & 7))) & 1) {
                    x0 = std::min(x0, x);
                    x1 = x + 1;
                }
        if (y0 >= y1 || x0 >= x1) return g;
        g.left = x0;
        g.top = y0;
        g.width = x1 - x0;
        g.height = y1 - y0;
        g.values.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
        // One bit per pixel becomes one byte per pixel eight pixels at a time.
        static const std::array<std::array<uint8_t, 8>, 256> kExpand = [] {
            std::array<std::array<uint8_t, 8>, 256> table{};
            for (size_t b = 0; b < 256; ++b)
                for (size_t i = 0; i < 8; ++i) table[b][i] = ((b >> (7 - i)) & 1) ? 255 : 0;
            return table;
        }();
        std::vector<uint8_t> expanded(mono ? anyInColumn.size() * 8 : 0);
        for (int32_t y = 0; y < g.height; ++y) {
            const uint8_t* src = row(y0 + y);
            uint8_t* dst = g.values.data() + static_cast<size_t>(y) * static_cast<size_t>(g.width);
            if (mono) {
                for (size_t b = static_cast<size_t>(x0 >> 3); b <= static_cast<size_t>((x1 - 1) >> 3); ++b)
                    std::copy(kExpand[src[b]].begin(), kExpand[src[b]].end(), expanded.begin() + static_cast<ptrdiff_t>(8 * b));
                src = expanded.data();
            }
            std::copy(src + x0, src + x1, dst);
        }
        return g;
    }
};

StripFont::StripFont(const FontLocation& location, FontBytes bytes)
    : location_(location), impl_(std::make_unique<Impl>()) {
    if (FT_Init_FreeType(&impl_->library) != 0) throw EOutOfResources("FreeType could not be initialised");
    // The file is read as every input is (a regular file within the input budget, opened
    // without waiting for a FIFO's writer), and a file that is missing, cannot be read or holds
    // no font is refused with one message, so that a name cannot tell which files exist.
    impl_->fileBytes = bytes ? std::move(bytes) : ReadFontFile(location.file);
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(impl_->library, impl_->fileBytes->data(), static_cast<FT_Long>(impl_->fileBytes->size()),
                           location.faceIndex, &face) != 0) {
        Failure notAFont(FailureKind::NotAFont);
        notAFont.file = FullPathName(location.file);
        throw EFOpenError(std::move(notAFont));
    }
    impl_->faces.push_back(face);
    if (location_.family.empty() && face->family_name) location_.family = face->family_name;
    if (location_.style.empty() && face->style_name) location_.style = face->style_name;
    impl_->family = face->family_name ? face->family_name : "";
    impl_->style = face->style_name ? face->style_name : "";
}

StripFont::~StripFont() = default;

void StripFont::ForgetGlyphs() { impl_->Forget(); }

void StripFont::Render(StripKind kind, const StripStyle& style, TBitmap& bitmap) {
    CheckStyle(style);
    const std::vector<std::string> texts = StripGlyphTexts(kind, style);
    const bool crisp = !style.matte.has_value();
    impl_->Use(style.sizePx, crisp);

    // The cell's width comes from the strip's own glyphs; its height from every glyph of the
    // line the strip is drawn on, so that the strips of a line share one baseline and height.
    // The size comes from the glyphs' boxes and is checked before any ink is drawn.
    int32_t inkWidth = 0;
    for (const std::string& text : texts) inkWidth = std::max(inkWidth, impl_->InkBox(text).width);
    if (inkWidth == 0) throw EConvertError(Failure(FailureKind::StripNoInk));
    int32_t top = std::numeric_limits<int32_t>::max(), bottom = std::numeric_limits<int32_t>::min();
    for (const StripKindInfo& other : kStripKinds) {
        if (other.line != LineOfStrip(kind)) continue;
        for (const std::string& text : StripGlyphTexts(other.kind, style)) {
            const Coverage box = impl_->InkBox(text);
            if (box.Empty()) continue;
            top = std::min(top, box.top);
            bottom = std::max(bottom, box.top + box.height);
        }
    }

    // The cell: the gap, room for the shadow on the side it falls, the outline width on every
    // side of the ink. Every strip of a line has the same shadow, so their cells grow alike.
    const int32_t border = style.outlineWidth;
    const int32_t gap = kind == StripKind::Weekday ? style.leadingGap : 0;
    const int32_t shadowX = style.shadow ? style.shadow->dx : 0, shadowY = style.shadow ? style.shadow->dy : 0;
    const int32_t padLeft = gap + std::max(0, -shadowX), padTop = std::max(0, -shadowY);
    const int64_t cellWidth = int64_t{inkWidth} + 2 * int64_t{border} + gap + std::abs(shadowX);
    const int64_t cellHeight = int64_t{bottom} - top + 2 * int64_t{border} + std::abs(shadowY);
    const int64_t stripWidth = cellWidth * static_cast<int64_t>(texts.size());
    if (stripWidth > kMaxStripSide || cellHeight > kMaxStripSide)
    {
        Failure failure = StripFailure(FailureKind::StripTooLarge, {}, stripWidth, kMaxStripSide);
        failure.second = cellHeight;
        throw EConvertError(std::move(failure));
    }
    std::vector<const Coverage*> inks;
    inks.reserve(texts.size());
    for (const std::string& text : texts) inks.push_back(&impl_->CachedInk(text));
    const auto width = static_cast<int32_t>(stripWidth);
    const auto height = static_cast<int32_t>(cellHeight);

    // The colour of a pixel by its coverage: crisp edges take the full colour, anti-aliased
    // ones blend toward the matte.
    struct Bgr {
        uint8_t b, g, r;
    };
    const auto bgr = [](TColor c) { return Bgr{GetBValue(c), GetGValue(c), GetRValue(c)}; };
    std::array<Bgr, 256> fillBy{}, outlineBy{};
    for (uint32_t v = 1; v < 256; ++v) {
        fillBy[v] = bgr(crisp ? style.fill : Blend(style.fill, *style.matte, v, style.key));
        outlineBy[v] = bgr(crisp ? style.outline : Blend(style.outline, *style.matte, v, style.key));
    }
    const auto put = [](uint8_t* p, Bgr c) {
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
    };

    // The key everywhere first.
    bitmap.SetSize(0, 0);  // nothing of an earlier picture needs keeping
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetSize(width, height);
    // Rows from the top: the bitmap keeps them bottom-up.
    uint8_t* const bottomRow = bitmap.Bits();
    const int64_t stride = bitmap.Stride();
    const auto rowAt = [&](int64_t y) { return bottomRow + (height - 1 - y) * stride; };
    std::vector<uint8_t> keyRow(static_cast<size_t>(width) * 3);
    for (int32_t x = 0; x < width; ++x) put(keyRow.data() + 3 * x, bgr(style.key));
    for (int32_t y = 0; y < height; ++y) std::copy(keyRow.begin(), keyRow.end(), rowAt(y));

    // Where each glyph's ink goes: centred in its cell, on the common baseline.
    const auto inkLeft = [&](size_t i) {
        return cellWidth * static_cast<int64_t>(i) + padLeft + border + (inkWidth - inks[i]->width) / 2;
    };
    const auto inkTop = [&](size_t i) { return int64_t{padTop} + border + (inks[i]->top - top); };

    if (border == 0 && !style.shadow) {
        for (size_t i = 0; i < inks.size(); ++i) {
            const Coverage& ink = *inks[i];
            const int64_t left = 3 * inkLeft(i), firstRow = inkTop(i);
            const uint8_t* v = ink.values.data();
            for (int32_t y = 0; y < ink.height; ++y) {
                uint8_t* p = rowAt(firstRow + y) + left;
                for (const uint8_t* end = v + ink.width; v != end; ++v, p += 3)
                    if (*v != 0) put(p, fillBy[*v]);
            }
        }
        bitmap.SetModified(true);
        return;
    }

    // With an outline or a shadow: the fill's coverage over the whole strip, grown by the
    // outline width for the outline's coverage. The growth stays inside each cell, since every
    // cell keeps that width clear around its ink, and so does the shadow, which the cell has
    // room for on the side it falls.
    std::vector<uint8_t> fill(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (size_t i = 0; i < inks.size(); ++i) {
        const Coverage& ink = *inks[i];
        for (int32_t y = 0; y < ink.height; ++y)
            std::copy_n(ink.values.data() + static_cast<size_t>(y) * static_cast<size_t>(ink.width),
                        ink.width, fill.data() + (inkTop(i) + y) * width + inkLeft(i));
    }
    const std::vector<uint8_t> outline = border > 0 ? Dilate(fill, width, height, border) : fill;
    if (style.shadow) {
        DrawWithShadow(style, fill, outline, width, height, rowAt);
        bitmap.SetModified(true);
        return;
    }
    // Crisp, any fill coverage is fill. Anti-aliased, the edge between fill and outline is
    // drawn crisp (at half coverage) so that every blend runs toward the matte; only the
    // outline's outer edge is blended.
    const uint8_t fillFrom = crisp ? 1 : 128;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = rowAt(y);
        const uint8_t* f = fill.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        const uint8_t* o = outline.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int32_t x = 0; x < width; ++x) {
            if (o[x] == 0) continue;
            put(row + 3 * x, f[x] >= fillFrom ? bgr(style.fill) : outlineBy[o[x]]);
        }
    }
    bitmap.SetModified(true);
}

void RenderStrip(const std::string& familyOrFile, StripKind kind, const StripStyle& style, TBitmap& bitmap) {
    StripFont font(FindFont(familyOrFile));
    font.Render(kind, style, bitmap);
}

std::vector<std::string> FontStyles(const std::string& family) { return fonts::Styles(family); }

namespace {

// The fonts opened so far by name, the most recently used last; a file's by its size and time.
struct OpenedFont {
    std::string name;
    FontBytes bytes;  // a font read from bytes is kept by them
    std::filesystem::file_time_type modified{};
    std::uintmax_t size = 0;
    std::shared_ptr<StripFont> font;
};
constexpr size_t kOpenedFonts = 8;
std::mutex openedFontsLock;
std::vector<OpenedFont>& OpenedFonts() {
    static std::vector<OpenedFont> fonts;
    return fonts;
}

}  // namespace

std::shared_ptr<StripFont> OpenStripFont(const std::string& familyOrFile, FontBytes bytes) {
    OpenedFont wanted{familyOrFile, bytes, {}, 0, nullptr};
    if (!bytes && !familyOrFile.empty() && LooksLikeFile(familyOrFile)) {
        std::error_code ec;
        wanted.modified = std::filesystem::last_write_time(sys::PathOf(familyOrFile), ec);
        wanted.size = std::filesystem::file_size(sys::PathOf(familyOrFile), ec);
    }
    {
        const std::lock_guard<std::mutex> hold(openedFontsLock);
        std::vector<OpenedFont>& fonts = OpenedFonts();
        for (auto it = fonts.begin(); it != fonts.end(); ++it) {
            if (it->name != wanted.name || it->bytes != wanted.bytes) continue;
            if (it->modified != wanted.modified || it->size != wanted.size) {
                fonts.erase(it);
                break;
            }
            // In use elsewhere (another thread drawing with it): open one of our own.
            if (it->font.use_count() > 1) break;
            OpenedFont found = std::move(*it);
            fonts.erase(it);
            fonts.push_back(std::move(found));
            return fonts.back().font;
        }
    }
    wanted.font = bytes ? std::make_shared<StripFont>(FontLocation{familyOrFile, 0, {}, {}}, bytes)
                        : std::make_shared<StripFont>(FindFont(familyOrFile));
    const std::lock_guard<std::mutex> hold(openedFontsLock);
    std::vector<OpenedFont>& fonts = OpenedFonts();
    fonts.erase(std::remove_if(fonts.begin(), fonts.end(),
                               [&](const OpenedFont& f) { return f.name == wanted.name && f.bytes == wanted.bytes; }),
                fonts.end());
    if (fonts.size() >= kOpenedFonts) fonts.erase(fonts.begin());
    fonts.push_back(wanted);
    return wanted.font;
}

void ReleaseFontLookup() {
    {
        const std::lock_guard<std::mutex> hold(openedFontsLock);
        OpenedFonts().clear();
    }
    fonts::Release();
}

}  // namespace qv

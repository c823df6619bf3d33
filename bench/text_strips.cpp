// Making the five text strips of a clock face at 48 px against FreeType drawing the same
// glyphs alone. The font is found and opened before the timing in both: only drawing counts.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "text/TextStrip.h"

namespace qv {
namespace {

constexpr int32_t kStripPixels = 48;
constexpr const char* kStripFont = "DejaVu Sans";

// Ours: the five strips, each drawn into a bitmap; the font forgets its glyphs before each
// set, so every set draws its glyphs anew.
void BM_StripsOurs(benchmark::State& state) {
    StripFont font(FindFont(kStripFont));
    StripStyle style;
    style.sizePx = kStripPixels;
    TBitmap strip;
    for (auto _ : state) {
        font.ForgetGlyphs();
        for (const StripKindInfo& kind : kStripKinds) {
            font.Render(kind.kind, style, strip);
            benchmark::DoNotOptimize(strip.Bits());
        }
    }
}

// The reference: FreeType loads and renders, one bit per pixel, every character of every
// glyph of the five strips (the digits twice, as both digit strips hold them).
void BM_StripsFreeType(benchmark::State& state) {
    const FontLocation location = FindFont(kStripFont);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 ||
        FT_New_Face(library, location.file.c_str(), location.faceIndex, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, kStripPixels) != 0) {
        state.SkipWithError("FreeType cannot open the font");
        return;
    }
    std::vector<char32_t> characters;
    for (const StripKindInfo& kind : kStripKinds)
        for (const std::string& text : StripGlyphTexts(kind.kind, StripStyle{}))
            for (const char ch : text) characters.push_back(static_cast<unsigned char>(ch));
    for (auto _ : state) {
        for (const char32_t ch : characters) {
            FT_Load_Glyph(face, FT_Get_Char_Index(face, ch), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

}  // namespace
}  // namespace qv

BENCHMARK(qv::BM_StripsOurs)->Name("Strips/48_ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(qv::BM_StripsFreeType)->Name("Strips/48_freetype")->Unit(benchmark::kMicrosecond);

// A change of the face style as the editor makes it: the five text parts drawn from the style
// (ApplyFaceStyle) and the preview repainted, at the default sizes (DejaVu Sans Bold, time 48 px,
// date 24 px, 2 px outline) on a 240 x 320 photo-like background; against FreeType loading and
// rendering the same characters at the same sizes alone, its faces opened before the timing.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <utility>
#include <vector>

#include "bench/BenchPictures.h"
#include "clock/ClockDesign.h"
#include "clock/FaceStyle.h"
#include "clock/Preview.h"
#include "clock/Screen.h"
#include "text/TextStrip.h"

namespace qv {
namespace {

ClockDesign PhotoDesign() {
    ClockDesign design;
    TBitmap background;
    bench::FillBitmap(background, bench::Kind::Photo, kScreenWidth, kScreenHeight);
    design.LoadPart(Background, background);
    design.Time = {20, 60};
    design.Date = {40, 130};
    return design;
}

// Each iteration changes the fill colour (one of two) and redraws everything; with forget, the
// font also forgets the glyphs it keeps, so every change draws them anew.
void BM_FaceStyleOurs(benchmark::State& state, WeekdayNames names, bool forget) {
    ClockDesign design = PhotoDesign();
    FaceStyle style = DefaultFaceStyle(names);
    TBitmap swatch, preview;
    swatch.SetSize(kSwatchSize, kSwatchSize);
    preview.SetSize(kScreenWidth, kScreenHeight);
    const TColor fills[] = {clWhite, RGB(0xFF, 0xE0, 0x80)};
    size_t n = 0;
    for (auto _ : state) {
        if (forget) OpenStripFont(style.font)->ForgetGlyphs();
        style.fill = fills[n++ % 2];
        ApplyFaceStyle(design, style);
        UpdatePreview(design, swatch, preview);
        benchmark::DoNotOptimize(preview.Bits());
    }
}

// The reference: FreeType loads and renders, one bit per pixel, every character of the five
// parts' texts at their sizes (the weekday names' characters the Latin font lacks from the
// Japanese font).
void BM_FaceStyleFreeType(benchmark::State& state, WeekdayNames names) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        state.SkipWithError("FreeType cannot start");
        return;
    }
    std::vector<FT_Face> faces;
    for (const char* name : {"DejaVu Sans:style=Bold", "IPAGothic"}) {
        const FontLocation location = FindFont(name);
        FT_Face face = nullptr;
        if (FT_New_Face(library, location.file.c_str(), location.faceIndex, &face) != 0) {
            state.SkipWithError("FreeType cannot open the font");
            return;
        }
        faces.push_back(face);
    }
    const FaceStyle style = DefaultFaceStyle(names);
    // (size, characters) of the time line and the date line.
    std::vector<std::pair<int32_t, std::u32string>> lines(2);
    lines[0].first = style.timeSize;
    lines[1].first = style.dateSize;
    for (const StripKindInfo& kind : kStripKinds) {
        const bool time = kind.kind == StripKind::TimeDigits || kind.kind == StripKind::TimeColon;
        const StripStyle strip = StripStyleOf(style, kind.kind, kDefaultStripKey);
        for (const std::string& text : StripGlyphTexts(kind.kind, strip))
            for (size_t at = 0; at < text.size();) {
                // UTF-8 to code points; the texts are valid.
                const auto lead = static_cast<unsigned char>(text[at]);
                const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
                char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
                for (size_t i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
                at += length;
                lines[time ? 0 : 1].second.push_back(cp);
            }
    }
    for (auto _ : state) {
        for (const auto& [size, characters] : lines) {
            for (FT_Face face : faces) FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
            for (const char32_t cp : characters) {
                FT_Face face = FT_Get_Char_Index(faces[0], cp) != 0 ? faces[0] : faces[1];
                FT_Load_Char(face, cp, FT_LOAD_DEFAULT);
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO);
                benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
            }
        }
    }
    for (FT_Face face : faces) FT_Done_Face(face);
    FT_Done_FreeType(library);
}

}  // namespace

BENCHMARK_CAPTURE(BM_FaceStyleOurs, change, WeekdayNames::EnglishUpper, false)
    ->Name("FaceStyle/change_ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FaceStyleOurs, glyphs_anew, WeekdayNames::EnglishUpper, true)
    ->Name("FaceStyle/glyphs_anew_ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FaceStyleFreeType, latin, WeekdayNames::EnglishUpper)
    ->Name("FaceStyle/freetype")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FaceStyleOurs, japanese, WeekdayNames::Japanese, false)
    ->Name("FaceStyle/japanese_change_ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FaceStyleOurs, japanese_anew, WeekdayNames::Japanese, true)
    ->Name("FaceStyle/japanese_glyphs_anew_ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FaceStyleFreeType, japanese, WeekdayNames::Japanese)
    ->Name("FaceStyle/japanese_freetype")->Unit(benchmark::kMillisecond);

}  // namespace qv

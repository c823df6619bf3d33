// Strips drawn from the fonts that scripts/deps installs: DejaVu Sans (Latin) and IPA Gothic
// (Japanese). Glyph shapes are checked against FreeType driven directly by the test.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "tests/support/FontLookupRelease.h"
#include "tests/support/TestFiles.h"
#include "text/TextStrip.h"

namespace qv {
namespace {

constexpr TColor kFill = RGB(0x20, 0x40, 0xE0);
constexpr TColor kOutline = RGB(0xF0, 0xE0, 0x10);
constexpr TColor kMatte = RGB(0x10, 0x60, 0x30);

TColor At(const TBitmap& b, int32_t x, int32_t y) {
    const uint8_t* p = b.ScanLine(y) + 3 * x;
    return RGB(p[2], p[1], p[0]);
}

// A cell's pixels that are not the key, as a set of (x, y) in cell coordinates.
struct Cell {
    int32_t width = 0, height = 0;
    std::vector<std::vector<bool>> ink;  // [y][x]
    int32_t Count() const {
        int32_t n = 0;
        for (const auto& row : ink) n += static_cast<int32_t>(std::count(row.begin(), row.end(), true));
        return n;
    }
    // Bounding box of the ink: left, top, right, bottom (exclusive); all -1 when blank.
    std::array<int32_t, 4> Box() const {
        std::array<int32_t, 4> b{width, height, -1, -1};
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (ink[y][x]) b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x + 1), std::max(b[3], y + 1)};
        if (b[2] < 0) return {-1, -1, -1, -1};
        return b;
    }
};

std::vector<Cell> Cells(const TBitmap& b, int32_t count, TColor key) {
    std::vector<Cell> cells;
    const int32_t w = b.GetWidth() / count;
    for (int32_t i = 0; i < count; ++i) {
        Cell c{w, b.GetHeight(), std::vector<std::vector<bool>>(b.GetHeight(), std::vector<bool>(w))};
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < w; ++x) c.ink[y][x] = At(b, i * w + x, y) != key;
        cells.push_back(std::move(c));
    }
    return cells;
}

// The glyph as FreeType alone draws it in one bit per pixel, trimmed to its ink.
std::vector<std::vector<bool>> FreeTypeMono(const FontLocation& font, int32_t px, char32_t cp) {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&lib), 0);
    EXPECT_EQ(FT_New_Face(lib, font.file.c_str(), font.faceIndex, &face), 0);
    EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px)), 0);
    EXPECT_EQ(FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
    const FT_Bitmap& bm = face->glyph->bitmap;
    std::vector<std::vector<bool>> rows;
    for (unsigned y = 0; y < bm.rows; ++y) {
        std::vector<bool> row(bm.width);
        for (unsigned x = 0; x < bm.width; ++x)
            row[x] = (bm.buffer[y * bm.pitch + x / 8] >> (7 - x % 8)) & 1;
        rows.push_back(row);
    }
    const auto width = static_cast<int32_t>(bm.width);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    // Trim empty rows and columns.
    Cell c{rows.empty() ? 0 : width, static_cast<int32_t>(rows.size()), rows};
    const auto box = c.Box();
    std::vector<std::vector<bool>> out;
    for (int32_t y = box[1]; y < box[3]; ++y) out.emplace_back(rows[y].begin() + box[0], rows[y].begin() + box[2]);
    return out;
}

std::vector<std::vector<bool>> Trimmed(const Cell& c) {
    const auto box = c.Box();
    std::vector<std::vector<bool>> out;
    for (int32_t y = box[1]; y < box[3]; ++y) out.emplace_back(c.ink[y].begin() + box[0], c.ink[y].begin() + box[2]);
    return out;
}

struct Mode {
    const char* name;
    int32_t outline;
    bool antialias;
};
constexpr Mode kModes[] = {{"crisp", 0, false}, {"crisp+outline", 2, false}, {"aa", 0, true}, {"aa+outline", 3, true}};
const char* const kFonts[] = {"DejaVu Sans", "IPAGothic"};

StripStyle StyleFor(const Mode& m, int32_t px) {
    StripStyle s;
    s.sizePx = px;
    s.fill = kFill;
    s.outlineWidth = m.outline;
    s.outline = kOutline;
    if (m.antialias) s.matte = kMatte;
    return s;
}

// |c - (a + t (b - a))| <= 1 in every channel for some t in [0, 1].
bool OnSegment(TColor c, TColor a, TColor b) {
    for (int step = 0; step <= 255; ++step) {
        bool near = true;
        for (int shift : {0, 8, 16}) {
            const int ca = (a >> shift) & 255, cb = (b >> shift) & 255, cc = (c >> shift) & 255;
            const int expected = (ca * step + cb * (255 - step) + 127) / 255;
            near = near && std::abs(cc - expected) <= 1;
        }
        if (near) return true;
    }
    return false;
}

// Every font, kind and edge mode: the strip's shape and colours.
TEST(TextStrip, CellsColoursAndEdgesForEveryFontKindAndMode) {
    const std::vector<std::vector<StripKind>> lines = {
        {StripKind::TimeDigits, StripKind::TimeColon},
        {StripKind::DateDigits, StripKind::DateSlash, StripKind::Weekday}};
    for (const char* fontName : kFonts) {
        StripFont font(FindFont(fontName));
        for (const Mode& mode : kModes) {
            for (const auto& line : lines) {
                const StripStyle style = StyleFor(mode, 40);
                int32_t lineTop = 1 << 20, lineBottom = -1, lineHeight = -1;
                for (const StripKind kind : line) {
                    SCOPED_TRACE(std::string(fontName) + " " + kStripKinds[static_cast<size_t>(kind)].name + " " + mode.name);
                    const size_t n = StripGlyphTexts(kind, style).size();
                    TBitmap b;
                    font.Render(kind, style, b);
                    ASSERT_EQ(b.PixelFormat(), TPixelFormat::pf24bit);
                    ASSERT_EQ(b.GetWidth() % static_cast<int32_t>(n), 0);
                    // The strips of one line share their height.
                    if (lineHeight >= 0) {
                        EXPECT_EQ(b.GetHeight(), lineHeight);
                    }
                    lineHeight = b.GetHeight();
                    const std::vector<Cell> cells = Cells(b, static_cast<int32_t>(n), style.key);

                    // The cell is as wide as the widest ink, each ink centred (the odd pixel
                    // goes right).
                    int32_t left = 1 << 20, right = -1;
                    for (const Cell& c : cells) {
                        const auto box = c.Box();
                        if (box[0] < 0) continue;
                        left = std::min(left, box[0]);
                        right = std::max(right, box[2]);
                        lineTop = std::min(lineTop, box[1]);
                        lineBottom = std::max(lineBottom, box[3]);
                        const int32_t l = box[0], r = c.width - box[2];
                        EXPECT_TRUE(r - l == 0 || r - l == 1) << l << " " << r;
                    }
                    EXPECT_EQ(left, 0);
                    EXPECT_EQ(right, cells[0].width);

                    // Colours: crisp edges use fill, outline and key alone; anti-aliased ones
                    // lie between fill or outline and the matte, with real blends among them.
                    int32_t blends = 0;
                    for (int32_t y = 0; y < b.GetHeight(); ++y) {
                        for (int32_t x = 0; x < b.GetWidth(); ++x) {
                            const TColor c = At(b, x, y);
                            if (c == style.key || c == kFill || (mode.outline && c == kOutline)) continue;
                            ASSERT_TRUE(mode.antialias) << "colour " << std::hex << c << " at " << std::dec << x << "," << y;
                            const bool ok = mode.outline ? OnSegment(c, kOutline, kMatte) : OnSegment(c, kFill, kMatte);
                            ASSERT_TRUE(ok) << "colour " << std::hex << c << " at " << std::dec << x << "," << y;
                            ++blends;
                        }
                    }
                    if (mode.antialias) {
                        EXPECT_GT(blends, 0);
                    }
                }
                // The height is the union of the line's ink: some ink touches the top and the bottom.
                EXPECT_EQ(lineTop, 0) << fontName << " " << mode.name;
                EXPECT_EQ(lineBottom, lineHeight) << fontName << " " << mode.name;
            }
        }
    }
}

// The glyphs of a line stand on one baseline: the rows between the bottom of the colon's ink
// and the bottom of the digit 1's ink are as many as FreeType puts between them.
TEST(TextStrip, StripsOfALineShareTheBaseline) {
    for (const char* fontName : kFonts) {
        SCOPED_TRACE(fontName);
        const FontLocation loc = FindFont(fontName);
        FT_Library lib = nullptr;
        FT_Face face = nullptr;
        ASSERT_EQ(FT_Init_FreeType(&lib), 0);
        ASSERT_EQ(FT_New_Face(lib, loc.file.c_str(), loc.faceIndex, &face), 0);
        ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 36), 0);
        auto inkBottom = [&](char32_t cp) {  // rows below the baseline, negative above
            EXPECT_EQ(FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
            return static_cast<int32_t>(face->glyph->bitmap.rows) - face->glyph->bitmap_top;
        };
        const int32_t expected = inkBottom(U'1') - inkBottom(U':');
        FT_Done_Face(face);
        FT_Done_FreeType(lib);

        StripStyle style;
        style.sizePx = 36;
        StripFont font(loc);
        TBitmap digits, colon;
        font.Render(StripKind::TimeDigits, style, digits);
        font.Render(StripKind::TimeColon, style, colon);
        const auto one = Cells(digits, 11, style.key)[1].Box();
        const auto dots = Cells(colon, 1, style.key)[0].Box();
        EXPECT_EQ(one[3] - dots[3], expected);
    }
}

// With crisp edges the cells hold exactly FreeType's own glyphs: nothing cut off, nothing of a
// neighbour, the key everywhere else; and no two digits are alike.
TEST(TextStrip, DigitCellsHoldExactlyTheGlyphs) {
    for (const char* fontName : kFonts) {
        for (const int32_t px : {12, 48}) {
            SCOPED_TRACE(std::string(fontName) + " " + std::to_string(px));
            const FontLocation loc = FindFont(fontName);
            StripStyle style;
            style.sizePx = px;
            style.eleventh = "-";
            TBitmap b;
            StripFont(loc).Render(StripKind::TimeDigits, style, b);
            const std::vector<Cell> cells = Cells(b, 11, style.key);
            const std::string chars = "0123456789-";
            for (size_t i = 0; i < cells.size(); ++i) {
                EXPECT_EQ(Trimmed(cells[i]), FreeTypeMono(loc, px, static_cast<char32_t>(chars[i]))) << chars[i];
                for (size_t j = 0; j < i; ++j) EXPECT_NE(cells[i].ink, cells[j].ink) << chars[i] << chars[j];
            }
        }
    }
}

// The outline is the fill grown by its width: every outline pixel lies within the width of
// some fill pixel, and the pixels right beside the fill are outline.
TEST(TextStrip, OutlineSurroundsTheFill) {
    StripStyle style;
    style.sizePx = 32;
    style.fill = kFill;
    style.outline = kOutline;
    style.outlineWidth = 2;
    TBitmap b;
    RenderStrip("DejaVu Sans", StripKind::TimeColon, style, b);
    const int32_t w = b.GetWidth(), h = b.GetHeight();
    int32_t outlinePixels = 0;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const TColor c = At(b, x, y);
            bool nearFill = false, touchesFill = false;
            for (int32_t dy = -2; dy <= 2; ++dy)
                for (int32_t dx = -2; dx <= 2; ++dx) {
                    const int32_t nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || At(b, nx, ny) != kFill) continue;
                    nearFill = nearFill || dx * dx + dy * dy <= 6;
                    touchesFill = touchesFill || (std::abs(dx) <= 1 && std::abs(dy) <= 1);
                }
            if (c == kOutline) {
                ++outlinePixels;
                EXPECT_TRUE(nearFill) << x << "," << y;
            } else if (c == style.key) {
                EXPECT_FALSE(touchesFill) << x << "," << y;
            }
        }
    }
    EXPECT_GT(outlinePixels, 0);
}

TEST(TextStrip, JapaneseWeekdayNames) {
    StripStyle style;
    style.sizePx = 24;
    style.names = {"日", "月", "火", "水", "木", "金", "土"};
    TBitmap b;
    RenderStrip("IPAGothic", StripKind::Weekday, style, b);
    const std::vector<Cell> cells = Cells(b, 8, style.key);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_GT(cells[i].Count(), 10) << i;
        for (size_t j = 0; j < i; ++j) EXPECT_NE(cells[i].ink, cells[j].ink) << i << " " << j;
    }
    EXPECT_EQ(cells[7].Count(), 0);  // the eighth is blank with seven names

    style.names.push_back("祝");
    RenderStrip("IPAGothic", StripKind::Weekday, style, b);
    EXPECT_GT(Cells(b, 8, style.key)[7].Count(), 10);

}

// The bottom of a glyph's ink below the baseline as FreeType alone draws it (negative above),
// in one bit per pixel.
int32_t FreeTypeInkBottom(const FontLocation& font, int32_t px, char32_t cp) {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&lib), 0);
    EXPECT_EQ(FT_New_Face(lib, font.file.c_str(), font.faceIndex, &face), 0);
    EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px)), 0);
    EXPECT_EQ(FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
    const int32_t bottom = static_cast<int32_t>(face->glyph->bitmap.rows) - face->glyph->bitmap_top;
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return bottom;
}

// Japanese weekday names with a Latin font: the characters it lacks come from the Japanese font
// that fontconfig offers, drawn as FreeType draws them there, on the date digits' baseline and
// in the same cell height as the digits and the slash; by family or by file alike.
TEST(TextStrip, MissingCharactersComeFromTheFallbackFontOnTheSameLine) {
    const FontLocation bold = FindFont("DejaVu Sans:style=Bold");
    const std::vector<FontLocation> japanese = {FindFont("IPAGothic"), FindFont("IPAPGothic")};
    const std::u32string days = U"日月火水木金土";
    for (const int32_t px : {24, 37}) {
        SCOPED_TRACE(px);
        StripStyle style;
        style.sizePx = px;
        style.names = {"日", "月", "火", "水", "木", "金", "土"};
        StripFont font(bold);
        TBitmap digits, slash, weekday, byFile;
        font.Render(StripKind::DateDigits, style, digits);
        font.Render(StripKind::DateSlash, style, slash);
        font.Render(StripKind::Weekday, style, weekday);
        EXPECT_EQ(digits.GetHeight(), slash.GetHeight());
        EXPECT_EQ(weekday.GetHeight(), digits.GetHeight());

        // The baseline row of each strip: where its ink ends, less how far FreeType puts that
        // glyph's ink below the baseline.
        const int32_t digitsBaseline = Cells(digits, 11, style.key)[1].Box()[3] - FreeTypeInkBottom(bold, px, U'1');
        const int32_t slashBaseline = Cells(slash, 1, style.key)[0].Box()[3] - FreeTypeInkBottom(bold, px, U'/');
        EXPECT_EQ(slashBaseline, digitsBaseline);
        const std::vector<Cell> cells = Cells(weekday, 8, style.key);
        for (size_t i = 0; i < days.size(); ++i) {
            SCOPED_TRACE(i);
            const auto drawnBy = std::find_if(japanese.begin(), japanese.end(), [&](const FontLocation& f) {
                return Trimmed(cells[i]) == FreeTypeMono(f, px, days[i]);
            });
            ASSERT_NE(drawnBy, japanese.end()) << "not the Japanese font's glyph";
            EXPECT_EQ(cells[i].Box()[3] - FreeTypeInkBottom(*drawnBy, px, days[i]), digitsBaseline);
        }

        RenderStrip(bold.file, StripKind::Weekday, style, byFile);
        ASSERT_EQ(byFile.GetWidth(), weekday.GetWidth());
        ASSERT_EQ(byFile.GetHeight(), weekday.GetHeight());
        EXPECT_TRUE(std::equal(weekday.Bits(), weekday.Bits() + weekday.BitsSize(), byFile.Bits()));
    }

    // A character that no installed font has says which one.
    StripStyle style;
    style.names = {"日", "\xEE\x80\x80", "火", "水", "木", "金", "土"};
    TBitmap b;
    try {
        RenderStrip("DejaVu Sans", StripKind::Weekday, style, b);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Data().kind, FailureKind::GlyphMissing);
        EXPECT_EQ(e.Data().value, "DejaVu Sans");
        EXPECT_EQ(e.Data().number, 0xE000);
        EXPECT_EQ(e.Data().detail, "\xEE\x80\x80");
    }
}

// A shadow is the ink with its outline again, moved by the offset, in its colour, under the
// text: each shadowed cell holds the plain cell's pixels where they have ink, moved to make
// room for the shadow, the shadow colour where the plain ink moved by the offset lands and
// nothing covers it, and the key elsewhere. The strips of the line grow alike.
TEST(TextStrip, ShadowIsTheInkMovedUnderTheText) {
    constexpr TColor kShadow = RGB(0x30, 0x30, 0x30);
    struct Case {
        int32_t dx, dy, outline;
    };
    const Case cases[] = {{3, 2, 2}, {-2, -4, 2}, {0, 5, 0}, {-1, 0, 1}, {kMaxStripShadow, -kMaxStripShadow, 0}};
    StripFont font(FindFont("DejaVu Sans:style=Bold"));
    for (const Case& c : cases) {
        int32_t lineHeight = -1;
        for (const StripKind kind : {StripKind::TimeDigits, StripKind::TimeColon}) {
            SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy) + " outline " + std::to_string(c.outline) +
                         " " + StripKindName(kind));
            StripStyle style;
            style.sizePx = 30;
            style.fill = kFill;
            style.outline = kOutline;
            style.outlineWidth = c.outline;
            TBitmap plain, shadowed;
            font.Render(kind, style, plain);
            style.shadow = TextShadow{c.dx, c.dy, kShadow};
            font.Render(kind, style, shadowed);
            const auto n = static_cast<int32_t>(StripGlyphTexts(kind, style).size());
            ASSERT_EQ(shadowed.GetWidth(), plain.GetWidth() + n * std::abs(c.dx));
            ASSERT_EQ(shadowed.GetHeight(), plain.GetHeight() + std::abs(c.dy));
            if (lineHeight >= 0) {
                EXPECT_EQ(shadowed.GetHeight(), lineHeight);
            }
            lineHeight = shadowed.GetHeight();

            const int32_t pw = plain.GetWidth() / n, ph = plain.GetHeight(), sw = shadowed.GetWidth() / n;
            const int32_t moveX = std::max(0, -c.dx), moveY = std::max(0, -c.dy);
            const auto plainAt = [&](int32_t cell, int32_t x, int32_t y) {
                return x < 0 || y < 0 || x >= pw || y >= ph ? style.key : At(plain, cell * pw + x, y);
            };
            int32_t shadowPixels = 0, wrong = 0;
            for (int32_t cell = 0; cell < n; ++cell)
                for (int32_t y = 0; y < shadowed.GetHeight(); ++y)
                    for (int32_t x = 0; x < sw; ++x) {
                        TColor expected = plainAt(cell, x - moveX, y - moveY);
                        if (expected == style.key && plainAt(cell, x - moveX - c.dx, y - moveY - c.dy) != style.key) {
                            expected = kShadow;
                            ++shadowPixels;
                        }
                        if (At(shadowed, cell * sw + x, y) != expected && ++wrong < 5)
                            ADD_FAILURE() << "cell " << cell << " at " << x << "," << y;
                    }
            EXPECT_EQ(wrong, 0);
            if (c.dx != 0 || c.dy != 0) {
                EXPECT_GT(shadowPixels, 0);
            }
        }
    }
}

// Smooth edges with a shadow: the text's pixels stay as drawn without it; around them the
// shadow is where the text's pixels moved by the offset fall, its colour blended from the
// shadow colour toward the matte.
TEST(TextStrip, SmoothShadowBlendsTowardTheMatte) {
    constexpr TColor kShadow = RGB(0x00, 0x00, 0x00);
    StripStyle style;
    style.sizePx = 30;
    style.fill = kFill;
    style.matte = kMatte;
    StripFont font(FindFont("DejaVu Sans"));
    TBitmap plain, b;
    font.Render(StripKind::TimeColon, style, plain);
    style.shadow = TextShadow{3, 3, kShadow};
    font.Render(StripKind::TimeColon, style, b);
    ASSERT_EQ(b.GetWidth(), plain.GetWidth() + 3);
    ASSERT_EQ(b.GetHeight(), plain.GetHeight() + 3);
    const auto plainAt = [&](int32_t x, int32_t y) {
        return x < 0 || y < 0 || x >= plain.GetWidth() || y >= plain.GetHeight() ? style.key : At(plain, x, y);
    };
    int32_t full = 0, blended = 0;
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        for (int32_t x = 0; x < b.GetWidth(); ++x) {
            const TColor c = At(b, x, y), text = plainAt(x, y);
            if (text == kFill) {
                EXPECT_EQ(c, kFill) << x << "," << y;
            } else if (text == style.key) {
                EXPECT_EQ(c != style.key, plainAt(x - 3, y - 3) != style.key) << x << "," << y;
                if (c == style.key) continue;
                EXPECT_TRUE(OnSegment(c, kShadow, kMatte)) << std::hex << c << std::dec << " at " << x << "," << y;
                (c == kShadow ? full : blended) += 1;
            }
        }
    EXPECT_GT(full, 0);
    EXPECT_GT(blended, 0);
}

// The gap before the weekday: that many key columns at the left of every cell, the rest the
// cell as drawn without a gap.
TEST(TextStrip, LeadingGapIsBlankAtTheLeftOfEveryWeekdayCell) {
    StripStyle style;
    style.sizePx = 24;
    style.outlineWidth = 2;
    style.outline = kOutline;
    TBitmap plain, gapped;
    StripFont font(FindFont("DejaVu Sans:style=Bold"));
    font.Render(StripKind::Weekday, style, plain);
    style.leadingGap = 6;
    font.Render(StripKind::Weekday, style, gapped);
    ASSERT_EQ(gapped.GetHeight(), plain.GetHeight());
    ASSERT_EQ(gapped.GetWidth(), plain.GetWidth() + 8 * 6);
    const int32_t pw = plain.GetWidth() / 8, gw = gapped.GetWidth() / 8;
    for (int32_t cell = 0; cell < 8; ++cell)
        for (int32_t y = 0; y < plain.GetHeight(); ++y)
            for (int32_t x = 0; x < gw; ++x) {
                const TColor expected = x < 6 ? style.key : At(plain, cell * pw + x - 6, y);
                ASSERT_EQ(At(gapped, cell * gw + x, y), expected) << cell << " " << x << "," << y;
            }
}

// The styles fontconfig has for a family: regular first, bold among them, each once, and each
// one found again by FindFont under "Family:style=Style".
TEST(TextStrip, FontStylesListEveryStyleOnceAndEachIsFound) {
    const std::vector<std::string> styles = FontStyles("DejaVu Sans");
    ASSERT_FALSE(styles.empty());
    EXPECT_EQ(styles.front(), "Book");
    EXPECT_EQ(std::set<std::string>(styles.begin(), styles.end()).size(), styles.size());
    const auto bold = std::find(styles.begin(), styles.end(), "Bold");
    const auto oblique = std::find(styles.begin(), styles.end(), "Oblique");
    ASSERT_NE(bold, styles.end());
    ASSERT_NE(oblique, styles.end());
    EXPECT_LT(bold, oblique);
    std::set<std::string> files;
    for (const std::string& style : styles) {
        const FontLocation found = FindFont("DejaVu Sans:style=" + style);
        EXPECT_EQ(found.style, style);
        files.insert(found.file);
    }
    EXPECT_EQ(files.size(), styles.size());  // every style its own font
    EXPECT_EQ(FontStyles("IPAGothic"), std::vector<std::string>{"Regular"});
    EXPECT_TRUE(FontStyles("Quorvane Nonexistent Sans").empty());
}

// A font opened by name is given again while nobody else holds it, and draws what a new one
// draws whatever sizes it drew in between.
TEST(TextStrip, OpenedFontsAreReusedAndDrawTheSame) {
    std::shared_ptr<StripFont> first = OpenStripFont("DejaVu Sans:style=Bold");
    const StripFont* kept = first.get();
    StripStyle small, large;
    small.sizePx = 24;
    large.sizePx = 48;
    large.matte = kMatte;
    TBitmap before, between;
    first->Render(StripKind::DateDigits, small, before);
    first->Render(StripKind::TimeDigits, large, between);
    first.reset();

    const std::shared_ptr<StripFont> again = OpenStripFont("DejaVu Sans:style=Bold");
    EXPECT_EQ(again.get(), kept);
    EXPECT_NE(OpenStripFont("DejaVu Sans:style=Bold").get(), kept);  // in use: another one
    TBitmap after, fresh;
    again->Render(StripKind::DateDigits, small, after);
    StripFont(FindFont("DejaVu Sans:style=Bold")).Render(StripKind::DateDigits, small, fresh);
    for (const TBitmap* b : {&before, &after}) {
        ASSERT_EQ(b->GetWidth(), fresh.GetWidth());
        ASSERT_EQ(b->GetHeight(), fresh.GetHeight());
        EXPECT_TRUE(std::equal(b->Bits(), b->Bits() + b->BitsSize(), fresh.Bits()));
    }
}

TEST(TextStrip, DefaultWeekdaysAreSevenNamesAndABlank) {
    const std::vector<std::string> texts = StripGlyphTexts(StripKind::Weekday, StripStyle{});
    EXPECT_EQ(texts, (std::vector<std::string>{"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT", ""}));
    StripStyle style;
    style.eleventh = "*";
    EXPECT_EQ(StripGlyphTexts(StripKind::DateDigits, style).back(), "*");
}

TEST(TextStrip, FontFoundByFileDrawsTheSameAsByFamily) {
    const FontLocation loc = FindFont("DejaVu Sans");
    EXPECT_EQ(loc.family, "DejaVu Sans");
    const FontLocation byFile = FindFont(loc.file);
    EXPECT_EQ(byFile.file, loc.file);
    TBitmap a, b;
    StripStyle style;
    RenderStrip("DejaVu Sans", StripKind::DateDigits, style, a);
    RenderStrip(loc.file, StripKind::DateDigits, style, b);
    ASSERT_EQ(a.GetWidth(), b.GetWidth());
    ASSERT_EQ(a.GetHeight(), b.GetHeight());
    EXPECT_TRUE(std::equal(a.Bits(), a.Bits() + a.BitsSize(), b.Bits()));
}

TEST(TextStrip, FamiliesListTheInstalledFonts) {
    const std::vector<std::string> families = FontFamilies();
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
    EXPECT_EQ(std::set<std::string>(families.begin(), families.end()).size(), families.size());
    for (const char* name : kFonts)
        EXPECT_NE(std::find(families.begin(), families.end(), name), families.end()) << name;
}

TEST(TextStrip, FontNotFoundNamesWhatWasAskedAndWhatWasOffered) {
    try {
        FindFont("Quorvane Nonexistent Sans");
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        const Failure& f = e.Data();
        EXPECT_EQ(f.kind, FailureKind::FontNotFound);
        EXPECT_EQ(f.value, "Quorvane Nonexistent Sans");
        // The substitute that fontconfig offered is one of the installed families, with its file.
        const std::vector<std::string> families = FontFamilies();
        EXPECT_TRUE(std::any_of(families.begin(), families.end(), [&](const std::string& family) {
            return f.detail.compare(0, family.size() + 1, family + ":") == 0;
        })) << f.detail;
        EXPECT_TRUE(std::filesystem::exists(f.file)) << f.file;
    }
    // A style the family does not have is not found either.
    EXPECT_THROW(FindFont("DejaVu Sans:style=Nonexistent"), EFOpenError);
}

// A font file that is missing, a FIFO, a folder, a file that is no font or one the process may not
// read all give one refusal (NotAFont naming the file), at once: no name can tell which files
// exist, and a FIFO is never waited on.
TEST(TextStrip, AFontFileThatCannotBeUsedIsRefusedAlikeWithoutWaiting) {
    test::ScratchDir dir;
    test::WriteFile(dir / "readme.txt", {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'});
    std::filesystem::create_directory(dir.Path() / "folder");
    std::vector<std::string> names = {dir / "no-such-dir/font.ttf", dir / "readme.txt", dir / "folder"};
#ifndef _WIN32
    ASSERT_EQ(::mkfifo((dir / "fifo.ttf").c_str(), 0644), 0);
    names.push_back(dir / "fifo.ttf");
    test::WriteFile(dir / "secret.ttf", test::ReadFile(FindFont("DejaVu Sans").file));
    ASSERT_EQ(::chmod((dir / "secret.ttf").c_str(), 0), 0);
    // Root reads a file without permission bits: it is then a font, and drawn.
    if (::geteuid() != 0) names.push_back(dir / "secret.ttf");
#endif
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        try {
            StripFont font(FontLocation{name, 0, {}, {}});
            ADD_FAILURE() << "opened";
        } catch (const EFOpenError& e) {
            Failure expected(FailureKind::NotAFont);
            expected.file = FullPathName(name);
            EXPECT_EQ(e.Data(), expected) << Summary(e.Data());
        }
    }
}

TEST(TextStrip, RefusesStylesThatCannotWork) {
    struct Case {
        const char* what;
        StripStyle style;
        FailureKind kind = FailureKind::Text;
    };
    std::vector<Case> cases(11);
    cases[0] = {"size 0", {}, FailureKind::FontSizeOutOfRange};
    cases[0].style.sizePx = 0;
    cases[1] = {"fill is key", {}, FailureKind::FillIsKey};
    cases[1].style.fill = kDefaultStripKey;
    cases[2] = {"outline is key", {}, FailureKind::OutlineIsKey};
    cases[2].style.outlineWidth = 1;
    cases[2].style.outline = kDefaultStripKey;
    cases[3] = {"matte is key", {}, FailureKind::MatteIsKey};
    cases[3].style.matte = kDefaultStripKey;
    cases[4] = {"six names", {}, FailureKind::WeekdayNameCount};
    cases[4].style.names = {"a", "b", "c", "d", "e", "f"};
    cases[5] = {"outline too wide", {}, FailureKind::OutlineOutOfRange};
    cases[5].style.outlineWidth = kMaxStripOutline + 1;
    cases[6] = {"shadow too far right", {}, FailureKind::ShadowOutOfRange};
    cases[6].style.shadow = TextShadow{kMaxStripShadow + 1, 0, clBlack};
    cases[7] = {"shadow too far up", {}, FailureKind::ShadowOutOfRange};
    cases[7].style.shadow = TextShadow{0, -kMaxStripShadow - 1, clBlack};
    cases[8] = {"shadow is key", {}, FailureKind::ShadowIsKey};
    cases[8].style.shadow = TextShadow{1, 1, kDefaultStripKey};
    cases[9] = {"negative gap", {}, FailureKind::GapOutOfRange};
    cases[9].style.leadingGap = -1;
    cases[10] = {"gap too wide", {}, FailureKind::GapOutOfRange};
    cases[10].style.leadingGap = kMaxStripGap + 1;
    StripFont font(FindFont("DejaVu Sans"));
    for (const Case& c : cases) {
        TBitmap b;
        try {
            font.Render(StripKind::Weekday, c.style, b);
            ADD_FAILURE() << c.what << ": drawn";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Data().kind, c.kind) << c.what;
        }
    }
    StripStyle blank;
    blank.names = {" ", "", "", "", "", "", ""};
    TBitmap b;
    try {
        font.Render(StripKind::Weekday, blank, b);
        ADD_FAILURE() << "blank strip drawn";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Data(), Failure(FailureKind::StripNoInk));
    }
}

// The strip's size comes from the glyphs' boxes before anything is drawn: a strip over the
// largest side is refused at once with the size it would have had, however long its text.
TEST(TextStrip, StripOverTheLargestSideIsRefusedWithItsSize) {
    struct Case {
        int32_t size;
        int32_t ws;      // the eleventh glyph: this many W
        int64_t width;   // 0: drawn
        int64_t height;
    };
    const Case cases[] = {
        {1000, 3000, 32636274, 756},
        {48, 60, 0, 0},
    };
    StripFont font(FindFont("DejaVu Sans"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ws);
        StripStyle style;
        style.sizePx = c.size;
        style.eleventh = std::string(static_cast<size_t>(c.ws), 'W');
        TBitmap b;
        try {
            font.Render(StripKind::TimeDigits, style, b);
            EXPECT_EQ(c.width, 0) << "drawn";
            EXPECT_EQ(b.GetWidth() % 11, 0);
            EXPECT_GT(b.GetWidth(), 11 * 47 * c.ws / 2);
        } catch (const EConvertError& e) {
            Failure expected(FailureKind::StripTooLarge);
            expected.number = c.width;
            expected.second = c.height;
            expected.limit = 32767;
            EXPECT_EQ(e.Data(), expected);
        }
    }
}

}  // namespace
}  // namespace qv

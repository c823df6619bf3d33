// Fitting fed row by row gives, byte for byte, what fitting the whole picture gave when it was
// written as one pass over a picture held in memory (kept below as the reference): for rows
// that come top first and, within the scratch budget, bottom first; and the readers that fit
// as they decode give what fitting their whole picture gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "import/Fit.h"
#include "import/JpegReader.h"
#include "import/PngReader.h"
#include "tests/support/JpegEncode.h"
#include "tests/support/PngEncode.h"

namespace qv::import {
namespace {

// ---- The reference: the whole picture scaled in one pass, as the fitting was first written ----

struct RefTap {
    // One source column or row that adds to a target pixel, with the share of that pixel it
    // supplies.
    int32_t source;
    float weight;
};
// The taps of all target pixels of one axis in a single list. Target pixel i owns taps first[i] up
// to but not including first[i + 1], so first holds one entry more than there are target pixels.
struct RefTaps {
    std::vector<int32_t> first;
    std::vector<RefTap> taps;
};

// Gives each target pixel the source pixels its span covers, weighted by the covered length. With
// 2 targets, start 0, step 1.5 and 3 sources, target 0 spans 0 to 1.5 and takes source 0 at 1 /
// 1.5 = 0.667 and source 1 at 0.5 / 1.5 = 0.333; target 1 takes source 1 at 0.333 and source 2 at
// 0.667. When enlarging with step 0.5, target 1 spans 0.5 to 1, inside source 0, which gets the
// whole weight.
RefTaps RefMakeTaps(int32_t targetCount, double start, double step, int32_t sourceCount) {
    RefTaps t;
    for (int32_t i = 0; i < targetCount; ++i) {
        t.first.push_back(static_cast<int32_t>(t.taps.size()));
        double lo = start + i * step;
        double hi = lo + step;
        lo = std::clamp(lo, 0.0, static_cast<double>(sourceCount));
        hi = std::clamp(hi, 0.0, static_cast<double>(sourceCount));
        // A span that clamping has left empty takes one pixel at full weight, as dividing by a
        // total near zero would give useless weights. The clamp to sourceCount - 1 keeps a span
        // lying at the far edge on the last pixel.
        if (hi - lo < 1e-9) {
            t.taps.push_back({static_cast<int32_t>(std::clamp(lo, 0.0, sourceCount - 1.0)), 1.0f});
            continue;
        }
        // The total is taken after clamping, so the weights still add up to 1 when the span hangs
        // over an edge of the source.
        const double total = hi - lo;
        for (auto s = static_cast<int32_t>(std::floor(lo)); s < hi && s < sourceCount; ++s) {
            const double cover = std::min<double>(hi, s + 1) - std::max<double>(lo, s);
            if (cover > 0) t.taps.push_back({s, static_cast<float>(cover / total)});
        }
    }
    // The closing entry ends the last target pixel's range; the loops that read first[t + 1] rely
    // on it.
    t.first.push_back(static_cast<int32_t>(t.taps.size()));
    return t;
}

// Scales the source rectangle at x0, y0 of size w by h to tw by th pixels and writes it into out
// at ox, oy. Each source row is first narrowed or widened to tw pixels, then the rows are blended
// downwards. The sums stay in float until the end, so rounding to bytes happens once. Results are
// compared byte for byte, and float addition depends on its order, so reordering these loops or
// sums can change the expected picture.
void RefResample(const Picture& src, double x0, double y0, double w, double h, int32_t tw, int32_t th, Picture& out,
                 int32_t ox, int32_t oy) {
    const bool hasAlpha = !src.alpha.empty();
    const size_t channels = hasAlpha ? 4 : 3;
    const RefTaps cols = RefMakeTaps(tw, x0, w / tw, src.width);
    const RefTaps rows = RefMakeTaps(th, y0, h / th, src.height);
    // Holds a scaled line for every source row, including rows that a crop leaves without a tap,
    // so a tap's source row indexes it directly.
    std::vector<float> horizontal(static_cast<size_t>(src.height) * static_cast<size_t>(tw) * channels);
    std::vector<float> line(static_cast<size_t>(src.width) * channels);
    for (int32_t y = 0; y < src.height; ++y) {
        const size_t base = static_cast<size_t>(y) * static_cast<size_t>(src.width);
        for (int32_t x = 0; x < src.width; ++x) {
            const Rgb c = src.ColourAt(base + static_cast<size_t>(x));
            float* p = &line[static_cast<size_t>(x) * channels];
            const float a = hasAlpha ? src.alpha[base + static_cast<size_t>(x)] / 255.0f : 1.0f;
            // Colours are multiplied by alpha before averaging, so a transparent pixel's colour
            // does not bleed into its neighbours. Half of red 200 at alpha 1 and half of red 0 at
            // alpha 0 sum to 100 with alpha 0.5, and the division below gives 200 again, not 100.
            p[0] = c.red * a;
            p[1] = c.green * a;
            p[2] = c.blue * a;
            if (hasAlpha) p[3] = a;
        }
        for (int32_t t = 0; t < tw; ++t) {
            float sum[4] = {0, 0, 0, 0};
            for (int32_t k = cols.first[static_cast<size_t>(t)]; k < cols.first[static_cast<size_t>(t) + 1]; ++k) {
                const RefTap& tap = cols.taps[static_cast<size_t>(k)];
                for (size_t c = 0; c < channels; ++c) sum[c] += line[static_cast<size_t>(tap.source) * channels + c] * tap.weight;
            }
            std::copy(sum, sum + channels, &horizontal[(static_cast<size_t>(y) * static_cast<size_t>(tw) + static_cast<size_t>(t)) * channels]);
        }
    }
    for (int32_t t = 0; t < th; ++t) {
        for (int32_t x = 0; x < tw; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (int32_t k = rows.first[static_cast<size_t>(t)]; k < rows.first[static_cast<size_t>(t) + 1]; ++k) {
                const RefTap& tap = rows.taps[static_cast<size_t>(k)];
                const float* p = &horizontal[(static_cast<size_t>(tap.source) * static_cast<size_t>(tw) + static_cast<size_t>(x)) * channels];
                for (size_t c = 0; c < channels; ++c) sum[c] += p[c] * tap.weight;
            }
            const size_t i = static_cast<size_t>(oy + t) * static_cast<size_t>(out.width) + static_cast<size_t>(ox + x);
            float a = 1.0f;
            if (hasAlpha) {
                // Float weights may add up to slightly more than 1, so alpha is clamped before it
                // is stored and before the colours are divided by it.
                a = std::clamp(sum[3], 0.0f, 1.0f);
                out.alpha[i] = static_cast<uint8_t>(std::lround(a * 255.0f));
            }
            for (size_t c = 0; c < 3; ++c) {
                // Where nothing visible contributes, the colour becomes black instead of the
                // result of a division by zero. Without an alpha channel a stays 1 and the sum
                // passes unchanged.
                const float v = a > 0 ? sum[c] / a : 0.0f;
                // Rounding comes before the clamp, and the clamp before the narrowing: 255.6
                // rounds to 256, which would wrap to 0 as a byte if it were not held at 255.
                out.pixels[3 * i + c] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
            }
        }
    }
}

// Builds the expected picture. Cover takes the larger of the two scales and crops the source about
// its centre; Contain takes the smaller one and centres the whole source between bars. For 1000 x
// 37 covering 240 x 320 the scales are 0.24 and 8.649, so the crop is 27.75 columns wide, starting
// at column 486.125, and all 37 rows high.
Picture RefFit(const Picture& source, const FitRequest& fit) {
    Picture out;
    out.width = fit.width;
    out.height = fit.height;
    const size_t count = static_cast<size_t>(fit.width) * static_cast<size_t>(fit.height);
    // These fills are what the bars of Contain keep: black and, if the source has alpha, opaque.
    // RefResample writes alpha only when the source has it, so the two conditions must agree.
    out.pixels.assign(count * 3, 0);
    if (!source.alpha.empty()) out.alpha.assign(count, 255);
    const double sx = static_cast<double>(fit.width) / source.width;
    const double sy = static_cast<double>(fit.height) / source.height;
    const double s = fit.mode == FitMode::Cover ? std::max(sx, sy) : std::min(sx, sy);
    if (fit.mode == FitMode::Cover) {
        // Dividing by the scale can land a hair above the source size; the minimum keeps the crop
        // inside the picture and its offset from going negative.
        const double w = std::min<double>(source.width, fit.width / s);
        const double h = std::min<double>(source.height, fit.height / s);
        RefResample(source, (source.width - w) / 2, (source.height - h) / 2, w, h, fit.width, fit.height, out, 0, 0);
    } else {
        const Size size = ScaledSize(fit, source.width, source.height);
        const auto tw = static_cast<int32_t>(size.width);
        const auto th = static_cast<int32_t>(size.height);
        // Integer halving puts an odd leftover row or column at the bottom or right: 9 rows in 320
        // leave 155 above and 156 below.
        RefResample(source, 0, 0, source.width, source.height, tw, th, out, (fit.width - tw) / 2, (fit.height - th) / 2);
    }
    return out;
}

// ---- Sources ----

enum class Kind { Colour, Alpha, Palette };

// A picture with detail everywhere (so that every share shows), made from its coordinates.
Picture Source(Kind kind, int32_t width, int32_t height) {
    Picture p;
    p.width = width;
    p.height = height;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (kind == Kind::Palette) {
        for (int i = 0; i < 16; ++i) p.palette.push_back(Rgb{uint8_t(i * 17), uint8_t(255 - i * 13), uint8_t(i * 7 + 3)});
        p.bitDepth = 4;
    }
    for (size_t i = 0; i < count; ++i) {
        const auto x = static_cast<uint32_t>(i % static_cast<size_t>(width));
        const auto y = static_cast<uint32_t>(i / static_cast<size_t>(width));
        // The products wrap around in 32-bit unsigned arithmetic, which is well defined, so the
        // pattern is the same on every run.
        const uint32_t v = x * 2654435761u ^ y * 40503u;
        if (kind == Kind::Palette) {
            p.pixels.push_back(static_cast<uint8_t>(v % 17));  // 16: beyond the table, black
        } else {
            p.pixels.push_back(static_cast<uint8_t>(v >> 3));
            p.pixels.push_back(static_cast<uint8_t>(x * 7 + y));
            p.pixels.push_back(static_cast<uint8_t>(v >> 11));
        }
        // Cells 3 wide and 2 high are fully transparent where their diagonal number divides by 5;
        // columns 0 to 2 of rows 0 and 1 are the first. Other pixels take varying alpha.
        if (kind == Kind::Alpha) p.alpha.push_back(static_cast<uint8_t>((x / 3 + y / 2) % 5 == 0 ? 0 : v >> 17));
    }
    return p;
}

// The picture fed to RowFit bottom row first.
Picture BottomFirst(const Picture& source, const FitRequest& fit) {
    // The last argument announces whether rows carry alpha and has to match the pointer passed to
    // AddRow below, which is null for a source without it.
    RowFit rows(fit, source.width, source.height, !source.alpha.empty());
    std::vector<uint8_t> rgb(static_cast<size_t>(source.width) * 3);
    // The counter is signed so that the loop can end by passing below 0.
    for (int32_t y = source.height - 1; y >= 0; --y) {
        const size_t base = static_cast<size_t>(y) * static_cast<size_t>(source.width);
        for (size_t x = 0; x < static_cast<size_t>(source.width); ++x) {
            const Rgb c = source.ColourAt(base + x);
            rgb[3 * x] = c.red;
            rgb[3 * x + 1] = c.green;
            rgb[3 * x + 2] = c.blue;
        }
        // The rgb buffer is refilled for every row, so a row's colours are only there until the
        // next turn of the loop.
        rows.AddRow(y, rgb.data(), source.alpha.empty() ? nullptr : &source.alpha[base]);
    }
    return rows.Finish();
}

// The size checks end only this helper, not the test that calls it. An empty alpha and one full of
// 255 count as different here.
void ExpectSame(const Picture& got, const Picture& want) {
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    EXPECT_TRUE(got.pixels == want.pixels);
    EXPECT_TRUE(got.alpha == want.alpha);
}

TEST(RowFit, RowsInEitherOrderGiveTheWholePicturesFitByteForByte) {
    // The sizes reach different weights against 240 x 320: 480 x 640 halves exactly, 120 x 160
    // doubles exactly, 241 x 321 and 719 x 959 lie one pixel off a whole ratio, and the long thin
    // ones are enlarged by Cover but shrunk by Contain.
    struct Case { Kind kind; int32_t width, height; } sources[] = {
        {Kind::Colour, 1, 1},     {Kind::Colour, 7, 5},     {Kind::Alpha, 241, 321},  {Kind::Palette, 480, 640},
        {Kind::Colour, 1000, 37}, {Kind::Alpha, 37, 1000},  {Kind::Colour, 120, 160}, {Kind::Alpha, 719, 959},
        {Kind::Palette, 3, 2000}, {Kind::Colour, 2000, 3},
    };
    for (const Case& c : sources) {
        const Picture source = Source(c.kind, c.width, c.height);
        for (FitMode mode : {FitMode::Cover, FitMode::Contain}) {
            SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " kind " +
                         std::to_string(static_cast<int>(c.kind)) + (mode == FitMode::Cover ? " cover" : " contain"));
            const FitRequest fit{mode, 240, 320};
            const Picture want = RefFit(source, fit);
            ExpectSame(Fit(source, fit), want);
            ExpectSame(BottomFirst(source, fit), want);
        }
    }
}

TEST(RowFit, AlphaThatIsOpaqueEverywhereCountsAsNone) {
    Picture source = Source(Kind::Colour, 333, 211);
    const FitRequest fit{FitMode::Contain, 240, 320};
    const Picture without = Fit(source, fit);
    // The picture has three bytes a pixel and no palette, so a third of the byte count is the
    // pixel count. The fit must then come back with no alpha at all, as ExpectSame compares the
    // alpha vectors too.
    source.alpha.assign(source.pixels.size() / 3, 255);
    ExpectSame(Fit(source, fit), without);
}

// ---- Readers that fit as they decode ----

// RGBA rows of the source as 8-bit samples, or its palette indices.
std::vector<std::vector<uint8_t>> Rows(const Picture& p, int depth, bool alpha) {
    std::vector<std::vector<uint8_t>> rows;
    for (int32_t y = 0; y < p.height; ++y) {
        std::vector<uint8_t> row;
        for (int32_t x = 0; x < p.width; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x);
            if (p.IsPalette()) {
                // Index 16, which Source puts beyond its table, becomes 0 here, so every index in
                // the file has a palette entry. Each index takes a whole byte, which is why the
                // palette case has depth 8.
                row.push_back(static_cast<uint8_t>(p.pixels[i] % 16));
                continue;
            }
            for (int c = 0; c < (alpha ? 4 : 3); ++c) {
                const uint8_t v = c == 3 ? p.alpha[i] : p.pixels[3 * i + static_cast<size_t>(c)];
                row.push_back(v);
                // PNG stores the high byte of a 16-bit sample first, so v is the high byte and a
                // different value follows as the low one: 0x10 gives 0x10 0x4A.
                if (depth == 16) row.push_back(static_cast<uint8_t>(v ^ 0x5A));
            }
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(RowFit, PngAndJpegFittedAsTheyDecodeGiveTheirWholePictureFitted) {
    struct Case {
        const char* name;
        Kind kind;
        int depth;
        bool interlaced;
    } cases[] = {
        {"rgb", Kind::Colour, 8, false},       {"rgba", Kind::Alpha, 8, false},
        {"rgba 16-bit", Kind::Alpha, 16, false}, {"palette", Kind::Palette, 8, false},
        {"rgb interlaced", Kind::Colour, 8, true}, {"rgba interlaced", Kind::Alpha, 16, true},
    };
    for (const Case& c : cases) {
        const Picture source = Source(c.kind, 517, 389);
        test::RawPng raw;
        raw.width = 517;
        raw.height = 389;
        raw.bitDepth = c.depth;
        raw.interlaced = c.interlaced;
        raw.colorType = c.kind == Kind::Palette ? PNG_COLOR_TYPE_PALETTE
                        : c.kind == Kind::Alpha ? PNG_COLOR_TYPE_RGB_ALPHA
                                                : PNG_COLOR_TYPE_RGB;
        // Packs red, green and blue into one number, red highest: entry 1 (17, 242, 10) becomes
        // 0x11F20A. The list stays empty for the sources without a palette.
        for (const Rgb& e : source.palette) raw.palette.push_back(uint32_t{e.red} << 16 | uint32_t{e.green} << 8 | e.blue);
        raw.rows = Rows(source, c.depth, c.kind == Kind::Alpha);
        const std::vector<uint8_t> png = test::EncodeRawPng(raw);
        // The reference starts from this decoded picture, not from source, so the comparison is
        // about fitting alone and not about how the reader converts samples.
        const Picture whole = ReadPng(png.data(), png.size());
        for (FitMode mode : {FitMode::Cover, FitMode::Contain}) {
            SCOPED_TRACE(std::string(c.name) + (mode == FitMode::Cover ? " cover" : " contain"));
            const FitRequest fit{mode, 240, 320};
            ExpectSame(ReadPng(png.data(), png.size(), fit), RefFit(whole, fit));
        }
    }
    // JPEG: the scanlines as they come, mirrored, upside down (bottom row first) and turned by a
    // quarter (decoded whole) give what fitting the whole picture gives; the picture's fitted
    // size needs the full scale, so its unfitted decode is the same picture.
    const std::vector<uint8_t> jpeg = test::EncodeJpeg(300, 200, [](int32_t x, int32_t y) {
        // One byte varies only with x and another only with y, so a mirrored or upside-down
        // picture differs from the upright one and a wrong row order shows.
        return static_cast<uint32_t>((x * 7) & 255) | static_cast<uint32_t>((y * 5) & 255) << 8 | 0x400000u;
    });
    for (int orientation : {1, 2, 3, 4, 6}) {
        // An APP1 segment with the orientation, after the start of image.
        std::vector<uint8_t> turned(jpeg.begin(), jpeg.begin() + 2);
        // The length field, 30, counts itself and what follows but not the two marker bytes, so it
        // must change with the array, which has 32 bytes. The orientation is the entry's value,
        // stored low byte first as "II" announces.
        const uint8_t exif[] = {0xFF, 0xE1, 0, 30, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
                                1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, static_cast<uint8_t>(orientation), 0, 0, 0};
        turned.insert(turned.end(), std::begin(exif), std::end(exif));
        turned.insert(turned.end(), jpeg.begin() + 2, jpeg.end());
        const Picture whole = ReadJpeg(turned.data(), turned.size());
        // Orientations from 5 up swap the sides, so 6 has to give a picture 200 wide. This shows
        // that the reader found the inserted segment before the fits are compared.
        ASSERT_EQ(whole.width, orientation >= 5 ? 200 : 300);
        for (FitMode mode : {FitMode::Cover, FitMode::Contain}) {
            SCOPED_TRACE("orientation " + std::to_string(orientation));
            const FitRequest fit{mode, 240, 320};
            ExpectSame(ReadJpeg(turned.data(), turned.size(), fit), RefFit(whole, fit));
        }
    }
}

}  // namespace
}  // namespace qv::import

#include "import/Fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qv::import {

std::optional<FitMode> ParseFitMode(const std::string& text) {
    if (text == "none") return FitMode::None;
    if (text == "cover") return FitMode::Cover;
    if (text == "contain") return FitMode::Contain;
    return std::nullopt;
}

namespace {

double Scale(const FitRequest& fit, int64_t width, int64_t height) {
    const double sx = static_cast<double>(fit.width) / static_cast<double>(width);
    const double sy = static_cast<double>(fit.height) / static_cast<double>(height);
    return fit.mode == FitMode::Cover ? std::max(sx, sy) : std::min(sx, sy);
}

int64_t Side(double v) { return std::max<int64_t>(1, std::llround(v)); }

// The source pixels under each target pixel along one axis, with the share of each: target
// pixel t covers the source span [start + t x step, start + (t + 1) x step).
struct Tap {
    int32_t source;
    float weight;
};
struct Taps {
    std::vector<int32_t> first;  // index into taps of each target pixel's first tap
    std::vector<Tap> taps;
};

Taps MakeTaps(int32_t targetCount, double start, double step, int32_t sourceCount) {
    Taps t;
    t.first.reserve(static_cast<size_t>(targetCount) + 1);
    for (int32_t i = 0; i < targetCount; ++i) {
        t.first.push_back(static_cast<int32_t>(t.taps.size()));
        double lo = start + i * step;
        double hi = lo + step;
        lo = std::clamp(lo, 0.0, static_cast<double>(sourceCount));
        hi = std::clamp(hi, 0.0, static_cast<double>(sourceCount));
        if (hi - lo < 1e-9) {  // a span outside the picture takes its nearest edge pixel
            const auto s = static_cast<int32_t>(std::clamp(lo, 0.0, sourceCount - 1.0));
            t.taps.push_back({s, 1.0f});
            continue;
        }
        const double total = hi - lo;
        for (auto s = static_cast<int32_t>(std::floor(lo)); s < hi && s < sourceCount; ++s) {
            const double cover = std::min<double>(hi, s + 1) - std::max<double>(lo, s);
            if (cover > 0) t.taps.push_back({s, static_cast<float>(cover / total)});
        }
    }
    t.first.push_back(static_cast<int32_t>(t.taps.size()));
    return t;
}

// Resamples the source window [x0, x0 + w) x [y0, y0 + h) (fractional) to tw x th pixels of
// premultiplied colour and alpha, written into `out` at (ox, oy) with row length outWidth.
void Resample(const Picture& src, double x0, double y0, double w, double h, int32_t tw, int32_t th,
              Picture& out, int32_t ox, int32_t oy) {
    const bool hasAlpha = !src.alpha.empty();
    const int channels = hasAlpha ? 4 : 3;
    const Taps cols = MakeTaps(tw, x0, w / tw, src.width);
    const Taps rows = MakeTaps(th, y0, h / th, src.height);

    // Only the source rows that some target row uses are filtered horizontally.
    const int32_t rowLo = rows.taps.front().source;
    int32_t rowHi = rowLo;
    for (const Tap& t : rows.taps) rowHi = std::max(rowHi, t.source);
    const size_t lineLength = static_cast<size_t>(tw) * static_cast<size_t>(channels);
    std::vector<float> horizontal(static_cast<size_t>(rowHi - rowLo + 1) * lineLength);

    std::vector<float> line(static_cast<size_t>(src.width) * static_cast<size_t>(channels));
    for (int32_t y = rowLo; y <= rowHi; ++y) {
        const size_t base = static_cast<size_t>(y) * static_cast<size_t>(src.width);
        for (int32_t x = 0; x < src.width; ++x) {
            const Rgb c = src.ColourAt(base + static_cast<size_t>(x));
            float* p = &line[static_cast<size_t>(x) * static_cast<size_t>(channels)];
            const float a = hasAlpha ? src.alpha[base + static_cast<size_t>(x)] / 255.0f : 1.0f;
            p[0] = c.red * a;
            p[1] = c.green * a;
            p[2] = c.blue * a;
            if (hasAlpha) p[3] = a;
        }
        float* target = &horizontal[static_cast<size_t>(y - rowLo) * lineLength];
        for (int32_t t = 0; t < tw; ++t) {
            float sum[4] = {0, 0, 0, 0};
            for (int32_t k = cols.first[static_cast<size_t>(t)]; k < cols.first[static_cast<size_t>(t) + 1]; ++k) {
                const Tap& tap = cols.taps[static_cast<size_t>(k)];
                const float* p = &line[static_cast<size_t>(tap.source) * static_cast<size_t>(channels)];
                for (int c = 0; c < channels; ++c) sum[c] += p[c] * tap.weight;
            }
            std::copy(sum, sum + channels, target + static_cast<size_t>(t) * static_cast<size_t>(channels));
        }
    }

    for (int32_t t = 0; t < th; ++t) {
        const size_t outRow = static_cast<size_t>(oy + t) * static_cast<size_t>(out.width) + static_cast<size_t>(ox);
        for (int32_t x = 0; x < tw; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (int32_t k = rows.first[static_cast<size_t>(t)]; k < rows.first[static_cast<size_t>(t) + 1]; ++k) {
                const Tap& tap = rows.taps[static_cast<size_t>(k)];
                const float* p = &horizontal[static_cast<size_t>(tap.source - rowLo) * lineLength +
                                             static_cast<size_t>(x) * static_cast<size_t>(channels)];
                for (int c = 0; c < channels; ++c) sum[c] += p[c] * tap.weight;
            }
            const size_t i = outRow + static_cast<size_t>(x);
            float a = 1.0f;
            if (hasAlpha) {
                a = std::clamp(sum[3], 0.0f, 1.0f);
                out.alpha[i] = static_cast<uint8_t>(std::lround(a * 255.0f));
            }
            for (int c = 0; c < 3; ++c) {
                const float v = a > 0 ? sum[c] / a : 0.0f;
                out.pixels[3 * i + static_cast<size_t>(c)] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
            }
        }
    }
}

}  // namespace

Size ScaledSize(const FitRequest& fit, int64_t width, int64_t height) {
    if (fit.mode == FitMode::None) return {width, height};
    const double s = Scale(fit, width, height);
    Size size{Side(static_cast<double>(width) * s), Side(static_cast<double>(height) * s)};
    if (fit.mode == FitMode::Cover) {
        size.width = std::max<int64_t>(size.width, fit.width);
        size.height = std::max<int64_t>(size.height, fit.height);
    } else {
        size.width = std::min<int64_t>(size.width, fit.width);
        size.height = std::min<int64_t>(size.height, fit.height);
    }
    return size;
}

Picture Fit(const Picture& source, const FitRequest& fit) {
    if (fit.mode == FitMode::None) return source;
    CheckPictureSize(fit.width, fit.height);
    Picture out;
    out.width = fit.width;
    out.height = fit.height;
    const size_t count = static_cast<size_t>(fit.width) * static_cast<size_t>(fit.height);
    Reserve(out.pixels, count * 3);  // black
    if (!source.alpha.empty()) {
        Reserve(out.alpha, count);
        std::fill(out.alpha.begin(), out.alpha.end(), uint8_t{255});  // contain's border is opaque
    }
    const double s = Scale(fit, source.width, source.height);
    if (fit.mode == FitMode::Cover) {
        // The source window that covers the box, centred.
        const double w = std::min<double>(source.width, fit.width / s);
        const double h = std::min<double>(source.height, fit.height / s);
        Resample(source, (source.width - w) / 2, (source.height - h) / 2, w, h, fit.width, fit.height, out, 0, 0);
    } else {
        const Size size = ScaledSize(fit, source.width, source.height);
        const auto tw = static_cast<int32_t>(size.width);
        const auto th = static_cast<int32_t>(size.height);
        Resample(source, 0, 0, source.width, source.height, tw, th, out, (fit.width - tw) / 2,
                 (fit.height - th) / 2);
    }
    return out;
}

// For now the rows are gathered into the whole picture, which Fit then scales.
struct RowFit::State {
    FitRequest fit;
    Picture source;
};

RowFit::RowFit(const FitRequest& fit, int32_t width, int32_t height, bool hasAlpha) : state_(std::make_unique<State>()) {
    state_->fit = fit;
    Picture& p = state_->source;
    p.width = width;
    p.height = height;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    Reserve(p.pixels, count * 3);
    if (hasAlpha) Reserve(p.alpha, count);
}

RowFit::~RowFit() = default;

void RowFit::AddRow(int32_t y, const uint8_t* rgb, const uint8_t* alpha) {
    Picture& p = state_->source;
    const auto width = static_cast<size_t>(p.width);
    std::copy(rgb, rgb + 3 * width, p.pixels.begin() + static_cast<ptrdiff_t>(3 * width * static_cast<size_t>(y)));
    if (alpha != nullptr && !p.alpha.empty())
        std::copy(alpha, alpha + width, p.alpha.begin() + static_cast<ptrdiff_t>(width * static_cast<size_t>(y)));
}

Picture RowFit::Finish() { return Fit(state_->source, state_->fit); }

}  // namespace qv::import

#include "import/Fit.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "platform/Budgets.h"

namespace qv::import {

const char* FitModeName(FitMode mode) {
    switch (mode) {
        case FitMode::None: return "none";
        case FitMode::Cover: return "cover";
        case FitMode::Contain: return "contain";
    }
    return "none";
}

std::optional<FitMode> ParseFitMode(const std::string& text) {
    if (text == "none") return FitMode::None;
    if (text == "cover") return FitMode::Cover;
    if (text == "contain") return FitMode::Contain;
    return std::nullopt;
}

std::string CropText(const PixelRect& crop) {
    return std::to_string(crop.x) + "," + std::to_string(crop.y) + "," + std::to_string(crop.width) + "," +
           std::to_string(crop.height);
}

std::optional<PixelRect> ParseCrop(const std::string& text) {
    int32_t values[4] = {0, 0, 0, 0};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (p == end || *p != ',') return std::nullopt;
            ++p;
        }
        if (p == end || *p == '+' || *p == '-') return std::nullopt;
        const auto [next, error] = std::from_chars(p, end, values[i]);
        if (error != std::errc() || next == p) return std::nullopt;
        p = next;
    }
    if (p != end || values[2] <= 0 || values[3] <= 0) return std::nullopt;
    return PixelRect{values[0], values[1], values[2], values[3]};
}

Size TurnedSize(int32_t turn, Size picture) {
    if (turn == 90 || turn == 270) return {picture.height, picture.width};
    return picture;
}

FramingFault CheckFraming(const Framing& framing, FitMode mode, Size picture) {
    if (framing.turn != 0 && framing.turn != 90 && framing.turn != 180 && framing.turn != 270)
        return FramingFault::BadTurn;
    if (framing.crop) {
        const PixelRect& c = *framing.crop;
        if (c.width <= 0 || c.height <= 0) return FramingFault::EmptyCrop;
        const Size turned = TurnedSize(framing.turn, picture);
        if (c.x < 0 || c.y < 0 || int64_t{c.x} + c.width > turned.width || int64_t{c.y} + c.height > turned.height)
            return FramingFault::CropOutside;
    }
    if (mode == FitMode::None && !framing.IsPlain()) return FramingFault::NeedsFit;
    return FramingFault::None;
}

Failure FramingFailure(FramingFault fault, const Framing& framing, Size picture) {
    Failure f;
    switch (fault) {
        case FramingFault::None: break;
        case FramingFault::BadTurn:
            f.kind = FailureKind::TurnNotRightAngle;
            f.number = framing.turn;
            break;
        case FramingFault::EmptyCrop:
        case FramingFault::CropOutside: {
            f.kind = fault == FramingFault::EmptyCrop ? FailureKind::CropEmpty : FailureKind::CropOutsidePicture;
            const PixelRect c = framing.crop.value_or(PixelRect{});
            f.value = CropText(c);
            const Size turned = TurnedSize(framing.turn, picture);
            f.number = turned.width;
            f.second = turned.height;
            f.limit = framing.turn;
            break;
        }
        case FramingFault::NeedsFit: f.kind = FailureKind::FramingNeedsFit; break;
    }
    return f;
}

void RequireFraming(const Framing& framing, FitMode mode, Size picture) {
    const FramingFault fault = CheckFraming(framing, mode, picture);
    if (fault != FramingFault::None) throw EPictureError(FramingFailure(fault, framing, picture));
}

namespace {

double Scale(const FitRequest& fit, int64_t width, int64_t height) {
    const double sx = static_cast<double>(fit.width) / static_cast<double>(width);
    const double sy = static_cast<double>(fit.height) / static_cast<double>(height);
    return fit.mode == FitMode::Cover ? std::max(sx, sy) : std::min(sx, sy);
}

int64_t Side(double v) { return std::max<int64_t>(1, std::llround(v)); }

// One axis of the scaling: target pixel t covers the source span [start + t x step,
// start + (t + 1) x step), clamped to the picture; each source pixel under it counts with the
// share of the span it covers. A span outside the picture takes its nearest edge pixel. The
// shares are computed where they are used, so that nothing the size of the source is stored.
struct Axis {
    double start = 0;
    double step = 1;
    int32_t sources = 1;  // source pixels along the axis
    int32_t targets = 1;  // target pixels along the axis

    struct Span {
        double lo, hi;
        bool edge;  // outside the picture: the one pixel `lo` with share 1
    };
    Span SpanOf(int32_t t) const {
        double lo = start + t * step;
        double hi = lo + step;
        lo = std::clamp(lo, 0.0, static_cast<double>(sources));
        hi = std::clamp(hi, 0.0, static_cast<double>(sources));
        if (hi - lo < 1e-9) return {std::clamp(lo, 0.0, sources - 1.0), 0, true};
        return {lo, hi, false};
    }
    // Calls f(source, share) for the source pixels of target t, left to right.
    template <typename F>
    void ForEachShare(int32_t t, F&& f) const {
        const Span span = SpanOf(t);
        if (span.edge) {
            f(static_cast<int32_t>(span.lo), 1.0f);
            return;
        }
        const double total = span.hi - span.lo;
        for (auto s = static_cast<int32_t>(std::floor(span.lo)); s < span.hi && s < sources; ++s) {
            const double cover = std::min<double>(span.hi, s + 1) - std::max<double>(span.lo, s);
            if (cover > 0) f(s, static_cast<float>(cover / total));
        }
    }
    // The share of source pixel s in target t; false when it has none.
    bool ShareOf(int32_t t, int32_t s, float& share) const {
        const Span span = SpanOf(t);
        if (span.edge) {
            share = 1.0f;
            return s == static_cast<int32_t>(span.lo);
        }
        if (s < static_cast<int32_t>(std::floor(span.lo)) || !(s < span.hi) || s >= sources) return false;
        const double cover = std::min<double>(span.hi, s + 1) - std::max<double>(span.lo, s);
        if (!(cover > 0)) return false;
        share = static_cast<float>(cover / (span.hi - span.lo));
        return true;
    }
    // The targets that source pixel s may count in (a superset, checked with ShareOf).
    std::pair<int32_t, int32_t> TargetsOf(int32_t s) const {
        auto lo = static_cast<int64_t>(std::floor((s - start) / step)) - 1;
        auto hi = static_cast<int64_t>(std::floor((s + 1 - start) / step)) + 1;
        if (s == 0) lo = 0;                   // spans before the picture take its first pixel
        if (s == sources - 1) hi = targets;  // spans after it take its last
        return {static_cast<int32_t>(std::max<int64_t>(lo, 0)), static_cast<int32_t>(std::min<int64_t>(hi, targets - 1))};
    }
};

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

FitPlacement PlaceFit(const FitRequest& fit, int32_t width, int32_t height) {
    FitPlacement p;
    const double scale = Scale(fit, width, height);
    if (fit.mode == FitMode::Cover) {
        // The source window that covers the box, centred.
        const double w = std::min<double>(width, fit.width / scale);
        const double h = std::min<double>(height, fit.height / scale);
        p.x0 = (width - w) / 2;
        p.y0 = (height - h) / 2;
        p.stepX = w / fit.width;
        p.stepY = h / fit.height;
        p.columns = fit.width;
        p.rows = fit.height;
    } else {
        const Size size = ScaledSize(fit, width, height);
        p.columns = static_cast<int32_t>(size.width);
        p.rows = static_cast<int32_t>(size.height);
        p.stepX = static_cast<double>(width) / p.columns;
        p.stepY = static_cast<double>(height) / p.rows;
        p.ox = (fit.width - p.columns) / 2;
        p.oy = (fit.height - p.rows) / 2;
    }
    return p;
}

// The scaling averages premultiplied colour: each source row is filtered horizontally into a
// line of the target's width, and each line is added, with its share, into the sums of the
// target rows it counts in. Lines are added to a target row in the order of their source rows,
// top first, so that the float sums are the same whichever way the rows came: rows that come
// top first are added as they come; rows that come bottom first are kept as lines while these
// fit the scratch budget and added at the end (beyond it they are added as they come, which
// may differ in the last bit).
struct RowFit::State {
    FitRequest fit;
    bool hasAlpha = false;
    bool translucent = false;  // some alpha below 255 was seen
    int channels = 3;
    Axis columns, rows;
    int32_t ox = 0, oy = 0;      // where the scaled picture stands in the box
    std::vector<float> sums;     // rows.targets x columns.targets x channels
    std::vector<float> line;     // one filtered line
    int32_t lastRow = -1;
    bool bottomFirst = false;
    // Bottom-first rows kept as lines, from keptFrom on; empty when they do not fit.
    int32_t keptFrom = 0;
    std::vector<float> kept;
    std::vector<uint8_t> keptRows;
    struct Tap {
        int32_t source;
        float share;
    };
    std::vector<int32_t> columnFirst;  // index into columnTaps of each target column's first
    std::vector<Tap> columnTaps;

    // The framing: the picture as it shows is shownWidth x shownHeight, turned by `turn`, and
    // the crop of the turned picture is what the axes scale. Quarter turns hold the crop.
    int32_t turn = 0;
    int32_t shownWidth = 0, shownHeight = 0;
    PixelRect crop;
    std::vector<uint8_t> rowRgb, rowAlpha;  // one crop row, turned
    std::vector<uint8_t> heldRgb, heldAlpha;  // quarter turns: the turned crop, top row first

    size_t LineLength() const { return static_cast<size_t>(columns.targets) * static_cast<size_t>(channels); }

    void Filter(const uint8_t* rgb, const uint8_t* alpha, float* out) const {
        if (channels == 4)
            FilterLine<4>(rgb, alpha, out);
        else
            FilterLine<3>(rgb, alpha, out);
    }

    // One source row filtered along the columns into one line of target sums, premultiplied.
    // The channel count is a template argument so that the inner loops unroll; a table of
    // alpha / 255 spares a division a pixel and gives the very same values.
    template <int Channels>
    void FilterLine(const uint8_t* rgb, const uint8_t* alpha, float* out) const {
        static const std::array<float, 256> kUnit = [] {
            std::array<float, 256> unit{};
            for (int v = 0; v < 256; ++v) unit[static_cast<size_t>(v)] = static_cast<float>(v) / 255.0f;
            return unit;
        }();
        const auto pixel = [&](int32_t x, float* p) {
            const auto i = static_cast<size_t>(x);
            const float a = Channels == 4 ? (alpha != nullptr ? kUnit[alpha[i]] : 1.0f) : 1.0f;
            p[0] = rgb[3 * i] * a;
            p[1] = rgb[3 * i + 1] * a;
            p[2] = rgb[3 * i + 2] * a;
            p[3] = a;
        };
        for (int32_t t = 0; t < columns.targets; ++t) {
            float sum[4] = {0, 0, 0, 0};
            const auto add = [&](int32_t s, float share) {
                float p[4];
                pixel(s, p);
                for (int c = 0; c < Channels; ++c) sum[c] += p[c] * share;
            };
            if (columnTaps.empty()) {
                columns.ForEachShare(t, add);
            } else {
                const auto first = static_cast<size_t>(columnFirst[static_cast<size_t>(t)]);
                const auto last = static_cast<size_t>(columnFirst[static_cast<size_t>(t) + 1]);
                for (size_t k = first; k < last; ++k) add(columnTaps[k].source, columnTaps[k].share);
            }
            std::copy(sum, sum + Channels, out + static_cast<size_t>(t) * static_cast<size_t>(Channels));
        }
    }

    // The columns' shares, computed once when they take little memory (about one entry per
    // source column).
    void ListColumnShares() {
        constexpr int64_t kMaxListBytes = 16 << 20;
        const int64_t entries = static_cast<int64_t>(columns.sources) + 2 * static_cast<int64_t>(columns.targets);
        if (entries * static_cast<int64_t>(sizeof(Tap) + sizeof(int32_t)) > kMaxListBytes) return;
        columnFirst.reserve(static_cast<size_t>(columns.targets) + 1);
        for (int32_t t = 0; t < columns.targets; ++t) {
            columnFirst.push_back(static_cast<int32_t>(columnTaps.size()));
            columns.ForEachShare(t, [&](int32_t s, float share) { columnTaps.push_back({s, share}); });
        }
        columnFirst.push_back(static_cast<int32_t>(columnTaps.size()));
    }

    void Take(int32_t y, const uint8_t* rgb, const uint8_t* alpha);

    void Add(int32_t y, const float* filtered) {
        const auto [lo, hi] = rows.TargetsOf(y);
        const size_t length = LineLength();
        for (int32_t t = lo; t <= hi; ++t) {
            float share = 0;
            if (!rows.ShareOf(t, y, share)) continue;
            float* sum = &sums[static_cast<size_t>(t) * length];
            for (size_t i = 0; i < length; ++i) sum[i] += filtered[i] * share;
        }
    }
};

RowFit::RowFit(const FitRequest& fit, int32_t width, int32_t height, bool hasAlpha) : state_(std::make_unique<State>()) {
    CheckPictureSize(fit.width, fit.height, budget::kMaxPartPixels);
    const Size shown{width, height};
    RequireFraming(fit.framing, fit.mode, shown);
    State& s = *state_;
    s.fit = fit;
    s.hasAlpha = hasAlpha;
    s.channels = hasAlpha ? 4 : 3;
    s.turn = fit.framing.turn;
    s.shownWidth = width;
    s.shownHeight = height;
    const Size turned = TurnedSize(s.turn, shown);
    s.crop = fit.framing.crop.value_or(
        PixelRect{0, 0, static_cast<int32_t>(turned.width), static_cast<int32_t>(turned.height)});
    const FitPlacement p = PlaceFit(fit, s.crop.width, s.crop.height);
    s.columns = Axis{p.x0, p.stepX, s.crop.width, p.columns};
    s.rows = Axis{p.y0, p.stepY, s.crop.height, p.rows};
    s.ox = p.ox;
    s.oy = p.oy;
    const auto cropPixels = static_cast<size_t>(s.crop.width) * static_cast<size_t>(s.crop.height);
    if (s.turn == 90 || s.turn == 270) CheckPictureSize(s.crop.width, s.crop.height, budget::kMaxWholeDecodePixels);
    try {
        s.sums.assign(static_cast<size_t>(s.rows.targets) * s.LineLength(), 0.0f);
        s.line.assign(s.LineLength(), 0.0f);
        s.ListColumnShares();
        if (s.turn == 90 || s.turn == 270) {
            s.heldRgb.assign(cropPixels * 3, 0);
            if (hasAlpha) s.heldAlpha.assign(cropPixels, 0);
        } else {
            s.rowRgb.assign(static_cast<size_t>(s.crop.width) * 3, 0);
            if (hasAlpha) s.rowAlpha.assign(static_cast<size_t>(s.crop.width), 0);
        }
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

RowFit::~RowFit() = default;

// Row y of the crop (as turned), crop.width pixels.
void RowFit::State::Take(int32_t y, const uint8_t* rgb, const uint8_t* alpha) {
    State& s = *this;
    if (y < 0 || y >= s.rows.sources) return;
    if (s.hasAlpha && alpha != nullptr && !s.translucent) {
        for (int32_t x = 0; x < s.columns.sources; ++x) s.translucent = s.translucent || alpha[x] != 255;
    }
    // Rows that count in no target are not filtered.
    const auto [lo, hi] = s.rows.TargetsOf(y);
    float share = 0;
    bool counts = false;
    for (int32_t t = lo; t <= hi && !counts; ++t) counts = s.rows.ShareOf(t, y, share);
    if (s.lastRow < 0 && y == s.rows.sources - 1 && y > 0) {
        s.bottomFirst = true;
        // The rows that count: from the first target's first pixel to the last target's last.
        int32_t first = y, last = 0;
        s.rows.ForEachShare(0, [&](int32_t r, float) { first = std::min(first, r); });
        s.rows.ForEachShare(s.rows.targets - 1, [&](int32_t r, float) { last = std::max(last, r); });
        const auto count = static_cast<size_t>(std::max(last - first + 1, 0));
        const auto bytes = static_cast<int64_t>(count * s.LineLength() * sizeof(float));
        if (bytes <= budget::kMaxDecodeScratchBytes) {
            s.keptFrom = first;
            try {
                s.kept.assign(count * s.LineLength(), 0.0f);
                s.keptRows.assign(count, 0);
            } catch (const std::bad_alloc&) {
                throw EOutOfMemory();
            }
        }
    }
    s.lastRow = y;
    if (!counts) return;
    const auto keptAt = static_cast<size_t>(y - s.keptFrom);
    if (s.bottomFirst && !s.keptRows.empty() && y >= s.keptFrom && keptAt < s.keptRows.size()) {
        s.Filter(rgb, alpha, &s.kept[keptAt * s.LineLength()]);
        s.keptRows[keptAt] = 1;
        return;
    }
    s.Filter(rgb, alpha, s.line.data());
    s.Add(y, s.line.data());
}

void RowFit::AddRow(int32_t y, const uint8_t* rgb, const uint8_t* alpha) {
    State& s = *state_;
    if (y < 0 || y >= s.shownHeight) return;
    const PixelRect& c = s.crop;
    const int32_t w = s.shownWidth;
    if (s.turn == 0 || s.turn == 180) {
        // The row's place in the turned picture, then its part inside the crop.
        const int32_t ty = s.turn == 0 ? y : s.shownHeight - 1 - y;
        if (ty < c.y || ty >= c.y + c.height) return;
        if (s.turn == 0) {
            s.Take(ty - c.y, rgb + 3 * static_cast<size_t>(c.x), alpha != nullptr ? alpha + c.x : nullptr);
            return;
        }
        for (int32_t i = 0; i < c.width; ++i) {
            const auto x = static_cast<size_t>(w - 1 - c.x - i);
            std::memcpy(&s.rowRgb[3 * static_cast<size_t>(i)], rgb + 3 * x, 3);
            if (alpha != nullptr) s.rowAlpha[static_cast<size_t>(i)] = alpha[x];
        }
        s.Take(ty - c.y, s.rowRgb.data(), alpha != nullptr ? s.rowAlpha.data() : nullptr);
        return;
    }
    // A quarter turn makes the row a column of the turned picture: clockwise, shown pixel
    // (x, y) lands at (height - 1 - y, x); the other way at (y, width - 1 - x).
    const int32_t tx = s.turn == 90 ? s.shownHeight - 1 - y : y;
    if (tx < c.x || tx >= c.x + c.width) return;
    const auto column = static_cast<size_t>(tx - c.x);
    const auto stride = static_cast<size_t>(c.width);
    for (int32_t ty = c.y; ty < c.y + c.height; ++ty) {
        const auto x = static_cast<size_t>(s.turn == 90 ? ty : w - 1 - ty);
        const size_t at = static_cast<size_t>(ty - c.y) * stride + column;
        std::memcpy(&s.heldRgb[3 * at], rgb + 3 * x, 3);
        if (alpha != nullptr && !s.heldAlpha.empty()) s.heldAlpha[at] = alpha[x];
    }
}

Picture RowFit::Finish() {
    State& s = *state_;
    if (!s.heldRgb.empty()) {
        const auto width = static_cast<size_t>(s.crop.width);
        for (int32_t y = 0; y < s.crop.height; ++y) {
            const size_t at = static_cast<size_t>(y) * width;
            s.Take(y, &s.heldRgb[3 * at], s.heldAlpha.empty() ? nullptr : &s.heldAlpha[at]);
        }
        s.heldRgb = {};
        s.heldAlpha = {};
    }
    for (size_t i = 0; i < s.keptRows.size(); ++i) {
        if (s.keptRows[i] != 0) s.Add(s.keptFrom + static_cast<int32_t>(i), &s.kept[i * s.LineLength()]);
    }
    // A source whose alpha is 255 everywhere gives what the same source without alpha gives.
    const bool withAlpha = s.hasAlpha && s.translucent;
    Picture out;
    out.width = s.fit.width;
    out.height = s.fit.height;
    out.sourceWidth = s.shownWidth;
    out.sourceHeight = s.shownHeight;
    const size_t count = static_cast<size_t>(out.width) * static_cast<size_t>(out.height);
    Reserve(out.pixels, count * 3);  // black
    if (withAlpha) {
        Reserve(out.alpha, count);
        std::fill(out.alpha.begin(), out.alpha.end(), uint8_t{255});  // contain's border is opaque
    }
    const size_t length = s.LineLength();
    const auto channels = static_cast<size_t>(s.channels);
    for (int32_t t = 0; t < s.rows.targets; ++t) {
        const size_t outRow = static_cast<size_t>(s.oy + t) * static_cast<size_t>(out.width) + static_cast<size_t>(s.ox);
        for (int32_t x = 0; x < s.columns.targets; ++x) {
            const float* sum = &s.sums[static_cast<size_t>(t) * length + static_cast<size_t>(x) * channels];
            const size_t i = outRow + static_cast<size_t>(x);
            float a = 1.0f;
            if (withAlpha) {
                a = std::clamp(sum[3], 0.0f, 1.0f);
                out.alpha[i] = static_cast<uint8_t>(std::lround(a * 255.0f));
            }
            for (int c = 0; c < 3; ++c) {
                const float v = a > 0 ? sum[c] / a : 0.0f;
                out.pixels[3 * i + static_cast<size_t>(c)] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
            }
        }
    }
    return out;
}

Picture Fit(const Picture& source, const FitRequest& fit) {
    RequireFraming(fit.framing, fit.mode, Size{source.width, source.height});
    if (fit.mode == FitMode::None) return source;

    const bool hasAlpha = !source.alpha.empty();
    RowFit rows(fit, source.width, source.height, hasAlpha);
    const auto width = static_cast<size_t>(source.width);
    std::vector<uint8_t> rgb;
    Reserve(rgb, width * 3);
    for (int32_t y = 0; y < source.height; ++y) {
        const size_t base = static_cast<size_t>(y) * width;
        const uint8_t* row = nullptr;
        if (source.IsPalette()) {
            for (size_t x = 0; x < width; ++x) {
                const Rgb c = source.ColourAt(base + x);
                rgb[3 * x] = c.red;
                rgb[3 * x + 1] = c.green;
                rgb[3 * x + 2] = c.blue;
            }
            row = rgb.data();
        } else {
            row = &source.pixels[3 * base];
        }
        rows.AddRow(y, row, hasAlpha ? &source.alpha[base] : nullptr);
    }
    return rows.Finish();
}

}  // namespace qv::import

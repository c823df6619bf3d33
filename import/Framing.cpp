/*
 * Converts a framing (a right-angle turn and a crop) to a view with a zoom and centre and back,
 * and draws the framed box from a copy of the photo. A view's centre is in pixels of the turned
 * photo, and its scale is its zoom times ContainScale of its turn. Zoom, Move and Turn build a
 * changed view and pass it through Clamp; FitOf makes a view into the crop and mode that Draw
 * takes. Framer holds just the two sizes, while the preview also owns the copy and the index
 * buffers that Draw refills.
 */
#include "import/Framing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace qv::import {

namespace {

double Ratio(int64_t a, int64_t b) { return static_cast<double>(a) / static_cast<double>(b); }

// A point of the picture as it shows (before the turn) in the turned picture, and back; the
// sizes are of the picture before the turn.
void TurnPoint(int32_t turn, Size shown, double x, double y, double& u, double& v) {
    const auto w = static_cast<double>(shown.width);
    const auto h = static_cast<double>(shown.height);
    switch (turn) {
        // Points lie on a continuous plane, not on pixel indices, so the far edge is h and not h -
        // 1. The top left (0, 0) of a 400 x 300 photo goes to (300, 0), the top right of the 300 x
        // 400 turned picture.
        case 90: u = h - y; v = x; break;
        case 180: u = w - x; v = h - y; break;
        case 270: u = y; v = w - x; break;
        default: u = x; v = y; break;
    }
}
void UnturnPoint(int32_t turn, Size shown, double u, double v, double& x, double& y) {
    const auto w = static_cast<double>(shown.width);
    const auto h = static_cast<double>(shown.height);
    switch (turn) {
        case 90: x = v; y = h - u; break;
        case 180: x = w - u; y = h - v; break;
        case 270: x = w - v; y = u; break;
        default: x = u; y = v; break;
    }
}

}  // namespace

Framer::Framer(Size photo, Size box) : photo_(photo), box_(box) {
    // The scales divide by the photo's sides, and CoverRect and FitOf divide by a scale, so none
    // of the four lengths may be zero.
    Assert(photo.width > 0 && photo.height > 0 && box.width > 0 && box.height > 0, "Framer: an empty size");
}

double Framer::ContainScale(int32_t turn) const {
    const Size t = Turned(turn);
    // The tighter side decides: a 4000 x 3000 photo in a 1920 x 1080 box gives 0.48 and 0.36, so
    // contain is 0.36 and cover 0.48.
    return std::min(Ratio(box_.width, t.width), Ratio(box_.height, t.height));
}

double Framer::CoverScale(int32_t turn) const {
    const Size t = Turned(turn);
    return std::max(Ratio(box_.width, t.width), Ratio(box_.height, t.height));
}

// In a 1920 x 1080 box an 8000 x 1000 photo has contain 0.24 and cover 1.08, so its limit is 4.5;
// with kMaxZoom alone it could not fill the screen.
double Framer::MaxZoom(int32_t turn) const { return std::max(kMaxZoom, CoverScale(turn) / ContainScale(turn)); }

PixelRect Framer::CoverRect(int32_t turn) const {
    const Size t = Turned(turn);
    const double s = CoverScale(turn);
    // The box measured in photo pixels: at cover scale 0.48, 1920 x 1080 becomes 4000 x 2250,
    // placed at (0, 375) in a 4000 x 3000 photo. The clamp keeps rounding from giving an empty
    // side or one longer than the photo.
    const int64_t w = std::clamp<int64_t>(std::llround(static_cast<double>(box_.width) / s), 1, t.width);
    const int64_t h = std::clamp<int64_t>(std::llround(static_cast<double>(box_.height) / s), 1, t.height);
    return PixelRect{static_cast<int32_t>((t.width - w) / 2), static_cast<int32_t>((t.height - h) / 2),
                     static_cast<int32_t>(w), static_cast<int32_t>(h)};
}

PixelRect Framer::ContainRect(int32_t turn) const {
    const Size t = Turned(turn);
    return PixelRect{0, 0, static_cast<int32_t>(t.width), static_cast<int32_t>(t.height)};
}

FramingView Framer::ViewOf(const FramedFit& fit) const {
    const int32_t turn = fit.framing.turn;
    const PixelRect c = fit.framing.crop.value_or(ContainRect(turn));
    const double sx = Ratio(box_.width, c.width);
    const double sy = Ratio(box_.height, c.height);
    // The result is not clamped: a very small crop gives a zoom above MaxZoom. Any mode but Cover
    // counts as contain.
    const double scale = fit.mode == FitMode::Cover ? std::max(sx, sy) : std::min(sx, sy);
    FramingView view;
    view.turn = turn;
    view.zoom = scale / ContainScale(turn);
    view.centreX = c.x + c.width / 2.0;
    view.centreY = c.y + c.height / 2.0;
    return view;
}

FramedFit Framer::FitOf(const FramingView& view) const {
    const Size t = Turned(view.turn);
    const double s = view.zoom * ContainScale(view.turn);
    constexpr double kSlack = 1e-6;
    // One side of the crop: the visible span, within the photo, in whole pixels.
    const auto side = [&](double centre, int64_t box, int64_t photo, int32_t& at, int32_t& length) {
        const double half = static_cast<double>(box) / (2 * s);
        // Holding lo to photo - 1 and hi to at least lo + 1 leaves a crop of one pixel or more
        // inside the photo, even for a centre outside it.
        const int64_t lo = std::clamp<int64_t>(std::llround(centre - half), 0, photo - 1);
        const int64_t hi = std::clamp<int64_t>(std::llround(centre + half), lo + 1, photo);
        at = static_cast<int32_t>(lo);
        length = static_cast<int32_t>(hi - lo);
        // Without the slack, a side that fills the screen exactly could come out a hair short in
        // floating point and switch the mode to Contain.
        return static_cast<double>(photo) * s >= static_cast<double>(box) - kSlack;
    };
    PixelRect crop;
    const bool coversX = side(view.centreX, box_.width, t.width, crop.x, crop.width);
    const bool coversY = side(view.centreY, box_.height, t.height, crop.y, crop.height);
    FramedFit fit{Framing{view.turn, crop}, coversX && coversY ? FitMode::Cover : FitMode::Contain};
    // The whole photo thus has one form, so two such fits compare equal; ViewOf puts the full
    // rectangle back.
    if (crop == ContainRect(view.turn)) fit.framing.crop.reset();
    return fit;
}

FramingView Framer::Clamp(FramingView view) const {
    const Size t = Turned(view.turn);
    // The zoom comes first, because the limits of the centre depend on the scale.
    view.zoom = std::clamp(view.zoom, 1.0, MaxZoom(view.turn));
    const double s = view.zoom * ContainScale(view.turn);
    const auto side = [&](double centre, int64_t box, int64_t photo) {
        const double half = static_cast<double>(box) / (2 * s);
        const auto length = static_cast<double>(photo);
        // The centre stays half a screen from both edges: at scale 0.48 a 1080 pixel box spans
        // 2250 of 3000 photo rows, so it may lie from 1125 to 1875. A side too short for the
        // screen ignores the given centre. Where the lengths just match, both ways give the
        // middle, so no slack is needed.
        if (length * s >= static_cast<double>(box)) return std::clamp(centre, half, length - half);
        return length / 2;
    };
    view.centreX = side(view.centreX, box_.width, t.width);
    view.centreY = side(view.centreY, box_.height, t.height);
    return view;
}

FramingView Framer::Zoom(const FramingView& view, double zoom, double sx, double sy) const {
    const double before = view.zoom * ContainScale(view.turn);
    // The photo point under the screen point.
    const double dx = sx - static_cast<double>(box_.width) / 2;
    const double dy = sy - static_cast<double>(box_.height) / 2;
    const double px = view.centreX + dx / before;
    const double py = view.centreY + dy / before;
    FramingView next = view;
    // Limited before the new centre is worked out, which must use the scale really reached. With
    // sx 480 pixels right of the middle, going from scale 0.48 to 0.96 cuts the point's distance
    // from the centre from 1000 to 500 photo pixels, so the centre moves 500 towards it. Near an
    // edge the final Clamp may still shift the point.
    next.zoom = std::clamp(zoom, 1.0, MaxZoom(view.turn));
    const double after = next.zoom * ContainScale(view.turn);
    next.centreX = px - dx / after;
    next.centreY = py - dy / after;
    return Clamp(next);
}

FramingView Framer::Move(const FramingView& view, double dx, double dy) const {
    const double s = view.zoom * ContainScale(view.turn);
    FramingView next = view;
    // Dragging the photo right brings its left part to the middle, hence the minus: 48 screen
    // pixels at scale 0.48 move the centre 100 photo pixels left.
    next.centreX -= dx / s;
    next.centreY -= dy / s;
    return Clamp(next);
}

FramingView Framer::Turn(const FramingView& view, int32_t turn) const {
    double x = 0, y = 0;
    // The centre is in the old turn's coordinates, so it goes back to the unturned photo first. In
    // a 4000 x 3000 photo (1000, 500) becomes (2500, 1000) at 90 degrees. The zoom is kept
    // relative to contain, so a photo shown whole stays whole though its scale changes.
    UnturnPoint(view.turn, photo_, view.centreX, view.centreY, x, y);
    FramingView next = view;
    next.turn = turn;
    TurnPoint(turn, photo_, x, y, next.centreX, next.centreY);
    return Clamp(next);
}

// Draw rewrites the two index lists through the pointer although it is const, so calls on one
// preview must not overlap.
struct FramingPreview::State {
    Picture copy;  // colour, no alpha
    std::vector<int32_t> columns, rows;  // per frame: the copy coordinate of each target column and row
};

FramingPreview::FramingPreview(Picture copy, Size photo, Size box)
    : framer_(photo, box), state_(std::make_unique<State>()) {
    Assert(copy.width > 0 && copy.height > 0, "FramingPreview: an empty copy");
    // Draw copies three bytes a pixel, so a palette copy is expanded once here. ColourAt reads the
    // old pixels, which are therefore replaced only after the loop.
    if (copy.IsPalette()) {
        const size_t count = static_cast<size_t>(copy.width) * static_cast<size_t>(copy.height);
        std::vector<uint8_t> rgb;
        Reserve(rgb, count * 3);
        for (size_t i = 0; i < count; ++i) {
            const Rgb c = copy.ColourAt(i);
            rgb[3 * i] = c.red;
            rgb[3 * i + 1] = c.green;
            rgb[3 * i + 2] = c.blue;
        }
        copy.pixels = std::move(rgb);
        copy.palette.clear();
    }
    copy.alpha.clear();
    state_->copy = std::move(copy);
}

// Defined here, where State is complete, as unique_ptr needs that to delete it.
FramingPreview::~FramingPreview() = default;
// A moved-from preview has no state, so it may only be destroyed or assigned to; Copy and Draw
// would dereference null.
FramingPreview::FramingPreview(FramingPreview&&) noexcept = default;
FramingPreview& FramingPreview::operator=(FramingPreview&&) noexcept = default;

Size FramingPreview::CopyBox(Size box) {
    // Square, since a quarter turn swaps the photo's sides: a 1920 x 1080 box gives 7680 x 7680.
    const auto side = static_cast<int64_t>(std::ceil(kMaxZoom * static_cast<double>(std::max(box.width, box.height))));
    return {side, side};
}

const Picture& FramingPreview::Copy() const { return state_->copy; }

void FramingPreview::Draw(const FramedFit& fit, Picture& out) const {
    const Size box = framer_.Box();
    const Size photo = framer_.Photo();
    const Picture& copy = state_->copy;
    out.width = static_cast<int32_t>(box.width);
    out.height = static_cast<int32_t>(box.height);
    out.palette.clear();
    out.alpha.clear();
    // Black goes in first, so the bars beside a contained crop and the early return below need no
    // drawing of their own.
    out.pixels.assign(static_cast<size_t>(box.width * box.height * 3), 0);
    const FitMode mode = fit.mode == FitMode::None ? FitMode::Contain : fit.mode;
    // A framing that does not apply to the photo shows black (its export is refused).
    if (CheckFraming(fit.framing, mode, photo) != FramingFault::None) return;
    const int32_t turn = fit.framing.turn;
    const PixelRect c = fit.framing.crop.value_or(framer_.ContainRect(turn));
    const FitPlacement p = PlaceFit(FitRequest{mode, out.width, out.height}, c.width, c.height);
    // Each target column and row samples the centre of its span, in the turned photo. A
    // quarter turn makes columns of the turned photo rows of the photo as it shows.
    const bool quarter = turn == 90 || turn == 270;
    const double kx = Ratio(copy.width, photo.width);
    const double ky = Ratio(copy.height, photo.height);
    const auto sample = [&](double turnedU, double turnedV, int32_t& cx, int32_t& cy) {
        double x = 0, y = 0;
        UnturnPoint(turn, photo, turnedU, turnedV, x, y);
        // The clamp catches a sample that rounding puts on or past the copy's edge.
        cx = std::clamp(static_cast<int32_t>(std::floor(x * kx)), 0, copy.width - 1);
        cy = std::clamp(static_cast<int32_t>(std::floor(y * ky)), 0, copy.height - 1);
    };
    State& s = *state_;
    s.columns.resize(static_cast<size_t>(p.columns));
    s.rows.resize(static_cast<size_t>(p.rows));
    // A right-angle turn ties each photo coordinate to just one turned coordinate. Columns and
    // rows can so be mapped separately, with the crop's middle standing in for the other
    // coordinate, whose result is dropped; this costs columns + rows mappings instead of one per
    // pixel.
    const double midV = c.y + c.height / 2.0;
    const double midU = c.x + c.width / 2.0;
    for (int32_t t = 0; t < p.columns; ++t) {
        int32_t cx = 0, cy = 0;
        sample(c.x + p.x0 + (t + 0.5) * p.stepX, midV, cx, cy);
        // At 90 degrees the leftmost target column comes from the bottom of the photo, so what is
        // stored for it is a copy row.
        s.columns[static_cast<size_t>(t)] = quarter ? cy : cx;
    }
    for (int32_t r = 0; r < p.rows; ++r) {
        int32_t cx = 0, cy = 0;
        sample(midU, c.y + p.y0 + (r + 0.5) * p.stepY, cx, cy);
        s.rows[static_cast<size_t>(r)] = quarter ? cx : cy;
    }
    const auto copyWidth = static_cast<size_t>(copy.width);
    for (int32_t r = 0; r < p.rows; ++r) {
        uint8_t* line = &out.pixels[(static_cast<size_t>(p.oy + r) * static_cast<size_t>(out.width) +
                                     static_cast<size_t>(p.ox)) * 3];
        const auto row = static_cast<size_t>(s.rows[static_cast<size_t>(r)]);
        if (!quarter) {
            // A half turn also comes this way: a target row still reads one copy row, with the
            // column list running backwards.
            const uint8_t* from = &copy.pixels[row * copyWidth * 3];
            for (int32_t t = 0; t < p.columns; ++t)
                std::memcpy(line + 3 * static_cast<size_t>(t), from + 3 * static_cast<size_t>(s.columns[static_cast<size_t>(t)]), 3);
        } else {
            for (int32_t t = 0; t < p.columns; ++t) {
                // Here the lists swap roles: the column's entry picks the copy row and the target
                // row's entry the copy column, so each pixel of a line comes from a different
                // place down the copy.
                const auto y = static_cast<size_t>(s.columns[static_cast<size_t>(t)]);
                std::memcpy(line + 3 * static_cast<size_t>(t), &copy.pixels[(y * copyWidth + row) * 3], 3);
            }
        }
    }
}

}  // namespace qv::import

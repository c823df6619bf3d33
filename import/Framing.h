// Framing a photo by hand: which part of it fills the screen. A framing turns the picture by a
// right angle (after the picture's own orientation, as a JPEG's EXIF tag gives it) and crops
// the turned picture; the crop is then fitted to the box as the fit mode says (cover or
// contain), with the same area averaging as a whole picture. The fitting path applies it
// (FitRequest::framing), so the exported background always comes from the full source.
//
// Framer holds the sums a framing editor needs, with nothing of a toolkit: the view of the
// photo (zoom and centre) that a framing shows, the framing a view exports, zoom about a
// point, a move clamped so that the screen stays covered, a turn that keeps the centre.
// FramingPreview redraws a view quickly from a copy of the photo scaled once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "import/Fit.h"
#include "import/Picture.h"

namespace qv::import {

// What the screen shows of the turned photo while it is framed.
struct FramingView {
    int32_t turn = 0;
    // Magnification relative to "contain" of the turned photo: 1 shows it whole, kMaxZoom
    // four times as large (the limit is higher for a photo whose cover needs more).
    double zoom = 1;
    // The point of the turned photo at the screen's centre, in its pixels.
    double centreX = 0;
    double centreY = 0;
    friend bool operator==(const FramingView&, const FramingView&) = default;
};
inline constexpr double kMaxZoom = 4.0;

// A framing with the mode its crop is fitted with.
struct FramedFit {
    Framing framing;
    FitMode mode;
    friend bool operator==(const FramedFit&, const FramedFit&) = default;
};

// The sums of framing one photo into one box (both sizes positive). The photo's size is as it
// shows, before any turn.
class Framer {
public:
    Framer(Size photo, Size box);

    Size Photo() const { return photo_; }
    Size Box() const { return box_; }
    Size Turned(int32_t turn) const { return TurnedSize(turn, photo_); }
    // Screen pixels per photo pixel of the turned photo for contain and for cover.
    double ContainScale(int32_t turn) const;
    double CoverScale(int32_t turn) const;
    // The highest zoom: kMaxZoom, or what cover needs when that is more.
    double MaxZoom(int32_t turn) const;
    // The crop of the turned photo that cover shows (the largest of the box's shape, centred)
    // and that contain shows (the whole photo).
    PixelRect CoverRect(int32_t turn) const;
    PixelRect ContainRect(int32_t turn) const;

    // The view that shows what the framing, fitted with the mode, exports.
    FramingView ViewOf(const FramedFit& fit) const;
    // The framing that exports what the view shows: the visible part of the photo as crop,
    // fitted with cover when the photo covers the screen and with contain when the view shows
    // black beside it. No crop when that is the whole photo.
    FramedFit FitOf(const FramingView& view) const;

    // The view within its limits: the zoom within 1 .. MaxZoom, the centre where the photo
    // covers the screen along each side it is large enough for, centred along the others.
    FramingView Clamp(FramingView view) const;
    // Zoomed to `zoom`, the photo point under the screen point (sx, sy) staying there.
    FramingView Zoom(const FramingView& view, double zoom, double sx, double sy) const;
    // The photo moved on the screen by dx, dy screen pixels (as a drag moves it), clamped.
    FramingView Move(const FramingView& view, double dx, double dy) const;
    // Turned to `turn` degrees clockwise, the photo point at the centre staying there.
    FramingView Turn(const FramingView& view, int32_t turn) const;

private:
    Size photo_;
    Size box_;
};

// A copy of the photo decoded once, small, for redrawing the screen while the framing moves;
// what is exported comes from the source (Fit with the framing).
class FramingPreview {
public:
    // `copy` is the photo as it shows (its orientation applied, no turn) at any scale, `photo`
    // the photo's full size; the copy is scaled from it by copy.width / photo.width.
    FramingPreview(Picture copy, Size photo, Size box);
    ~FramingPreview();
    FramingPreview(FramingPreview&&) noexcept;
    FramingPreview& operator=(FramingPreview&&) noexcept;

    // The size the copy is best decoded at (fitted with contain into this box): large enough
    // that the screen at kMaxZoom of any turn takes at most one copy pixel per screen pixel.
    static Size CopyBox(Size box);

    const Framer& Geometry() const { return framer_; }
    const Picture& Copy() const;
    // The box as the framing exports it, sampled from the copy (nearest pixel); `out` becomes
    // a colour picture of the box's size (its buffer is kept from call to call). Alpha is
    // dropped: a transparent pixel shows its colour. A framing that does not apply to the
    // photo (CheckFraming) draws black.
    void Draw(const FramedFit& fit, Picture& out) const;

private:
    struct State;
    Framer framer_;
    std::unique_ptr<State> state_;
};

}  // namespace qv::import

/*
 * Turns drags, wheel notches, zoom percents and quarter turns into a new view of the photo, each
 * time by asking the preview's geometry for it. Press has to come before DragTo, which measures
 * from the view stored then and not from the last one drawn. Fit and QuickPicture only read the
 * current view.
 */
#include "app/PhotoFraming.h"

#include <cmath>
#include <utility>

#include "clock/PartLoader.h"
#include "clock/Screen.h"

namespace qv {

namespace {

// How much one notch of the wheel zooms.
constexpr double kWheelFactor = 1.1;

}  // namespace

PhotoFraming::PhotoFraming(import::FramingPreview preview, const DesignPart& background)
    : preview_(std::move(preview)), bytes_(background.source.bytes) {
    // followed_ is still empty here and so differs from every fit, which makes this call set up
    // all three views.
    Follow(background);
}

bool PhotoFraming::Frames(const DesignPart& background) const {
    return background.source.kind == PartSource::Kind::Picture && background.source.bytes == bytes_;
}

void PhotoFraming::Follow(const DesignPart& background) {
    if (followed_ != import::FramedFit{background.source.framing, background.source.fit}) Restart(background);
}

void PhotoFraming::Restart(const DesignPart& background) {
    // Keeps the part's own fit, None included, and not the Cover chosen below; otherwise Follow
    // would see a difference at each redraw and throw away a gesture under way.
    followed_ = import::FramedFit{background.source.framing, background.source.fit};
    const import::FitMode mode =
        background.source.fit == import::FitMode::None ? import::FitMode::Cover : background.source.fit;
    view_ = preview_.Geometry().ViewOf({background.source.framing, mode});
    pressed_ = view_;
    taken_ = view_;
}

int PhotoFraming::ZoomPercent() const {
    return static_cast<int>(std::lround(view_.zoom * 100));
}

int PhotoFraming::MaxZoomPercent() const {
    // Rounded down so that the percent does not pass the real maximum: 2.567 gives 256, not 257.
    return static_cast<int>(std::floor(preview_.Geometry().MaxZoom(view_.turn) * 100));
}

void PhotoFraming::DragTo(double dx, double dy) {
    view_ = preview_.Geometry().Move(pressed_, dx, dy);
}

bool PhotoFraming::CanMove() const {
    // A small trial step each way: the view stays where it is only when there is no room.
    for (const auto& [dx, dy] : {std::pair{7.0, 0.0}, std::pair{0.0, 7.0}, std::pair{-7.0, 0.0}, std::pair{0.0, -7.0}}) {
        if (!(preview_.Geometry().Move(view_, dx, dy) == view_)) return true;
    }
    return false;
}

void PhotoFraming::ZoomToPercent(int percent) {
    view_ = preview_.Geometry().Zoom(view_, percent / 100.0, kScreenWidth / 2.0, kScreenHeight / 2.0);
}

void PhotoFraming::Wheel(double steps, double sx, double sy) {
    // Notches multiply: two zoom by 1.21, and minus one divides by 1.1, so going back the same
    // number of notches restores the zoom unless a limit stopped it.
    view_ = preview_.Geometry().Zoom(view_, view_.zoom * std::pow(kWheelFactor, steps), sx, sy);
}

void PhotoFraming::TurnRight() {
    view_ = preview_.Geometry().Turn(view_, (view_.turn + 90) % 360);
}

import::FramedFit PhotoFraming::Fit() const {
    return preview_.Geometry().FitOf(view_);
}

std::shared_ptr<const TNkDIB> PhotoFraming::QuickPicture() {
    preview_.Draw(Fit(), drawn_);
    return PictureAsPart(drawn_);
}

}  // namespace qv

// Framing the background photo by hand in the window: the view of the photo (turn, zoom and
// centre, import::Framer's sums) as the person moves it, and the quick drawing of that view from
// the photo's copy decoded once small (import::FramingPreview), for the preview while the
// photo moves. What the design keeps is made from the source when a gesture ends
// (ClockDesign::Reframe with Fit()).
#pragma once

#include <memory>
#include <optional>

#include "clock/ClockDesign.h"
#include "import/Framing.h"

namespace qv {

class PhotoFraming {
public:
    // The background part must be a picture file (its bytes are the photo of `preview`); the
    // view starts where the part's framing is, fitted to cover when the part was not fitted.
    PhotoFraming(import::FramingPreview preview, const DesignPart& background);

    // Whether the part is the photo framed here (the same bytes).
    bool Frames(const DesignPart& background) const;
    // Takes the view from the part's framing when that is not the one taken last (after an
    // undo, or a gesture's end); a redraw of the same framing (the preview's clock turning to
    // the next minute) leaves a gesture under way as it is.
    void Follow(const DesignPart& background);
    // Takes the view from the part's framing also when it is the one taken last: a gesture
    // that made no step goes back to it.
    void Restart(const DesignPart& background);
    // Whether a gesture moved the view from the framing taken last.
    bool Moved() const { return !(view_ == taken_); }

    const import::FramingView& View() const { return view_; }
    // The zoom in percent of "contain", and its highest value for the current turn.
    int ZoomPercent() const;
    int MaxZoomPercent() const;

    // A drag: Press remembers the view, DragTo moves the photo by the travel since.
    void Press() { pressed_ = view_; }
    void DragTo(double dx, double dy);
    // Whether a drag can move the photo as it is framed (not when it covers the screen exactly).
    bool CanMove() const;
    // Zooms to the percent about the screen's centre, or by the wheel's notches about a point.
    void ZoomToPercent(int percent);
    void Wheel(double steps, double sx, double sy);
    // Turns by 90 degrees clockwise about the screen's centre.
    void TurnRight();

    // The framing that exports the view.
    import::FramedFit Fit() const;
    // The view drawn quickly from the small copy: a screen-sized part picture.
    std::shared_ptr<const TNkDIB> QuickPicture();

private:
    import::FramingPreview preview_;
    std::shared_ptr<const std::vector<uint8_t>> bytes_;
    import::FramingView view_;
    import::FramingView pressed_;
    // The part's framing taken last, and the view it gave.
    std::optional<import::FramedFit> followed_;
    import::FramingView taken_;
    import::Picture drawn_;
};

}  // namespace qv

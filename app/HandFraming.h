// The placement page's framing of the background photo by hand, for the main window: the
// "move photo" toggle, drags, wheel turns, the zoom slider and the turn button move the view
// (PhotoFraming); the preview is drawn quickly from the photo's small copy while it moves, made
// sharp from the source while a drag holds still, and a finished gesture (a drag let go, a
// burst of zooming at rest, a turn) reframes the background from its source as one undo step.
#pragma once

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/PhotoFraming.h"

class QTimer;

namespace qv {

class MainWindow;

class HandFraming : public QObject {
    Q_OBJECT
public:
    // Ends a burst of wheel or slider zooming once they have rested this long: one undo step.
    static constexpr int kRestMilliseconds = 300;
    // While a drag of the photo holds still this long, the preview is made sharp from the
    // photo's source (no undo step: the drag goes on).
    static constexpr int kIdleMilliseconds = 150;

    // Follows the window's placement page; the window outlives it.
    explicit HandFraming(MainWindow& window);

    // On: the photo of the background (a picture file) is framed by hand; off, or when there is
    // no such photo (an error box says so), not.
    void Toggle(bool on);
    // The framing follows the design (an undo, a redo, a new background); a photo no longer
    // there ends it. A new background photo has its quick copy made ahead, beside the window,
    // so that framing it starts at once. True when it drew the preview: a gesture under way
    // shows its own view of the photo.
    bool FollowDesign();

    // The view of the photo while it is framed by hand.
    std::optional<PhotoFraming> Framing;
    QTimer* Rest = nullptr;
    QTimer* Idle = nullptr;

private:
    // Starts making the quick copy of the background photo when it is one not prepared yet.
    void PrepareAhead();
    // The toggle, the view and the zoom row show whether the photo is being framed.
    // Says in the status bar how the photo moves, or why it cannot as it is.
    void ShowHint();
    void ShowMode();
    // The framing controls show the framing's zoom and limits.
    void ShowControls();
    // The view changed during a gesture: the preview drawn quickly from the small copy.
    void ShowMove();
    // A drag held still: the preview from the source with the view's framing.
    void ShowSharp();
    // A gesture ended: the background made from its source with the view's framing, as one
    // undo step (none when the framing is the design's).
    void FinishGesture();

    MainWindow& window_;
    // The bytes of the photo last prepared ahead.
    std::weak_ptr<const std::vector<uint8_t>> prepared_;
};

}  // namespace qv

// The window's third page (TabSheet4): the layout preview, the offsets of the time and the date
// with their arrow buttons and centre buttons, and the date and time the preview shows. The
// page reads the design it shows and tracks the gestures that move a group: a drag on the
// preview, the hold of an arrow button (with its repeat) and a burst of arrow keys. Each move
// goes out as a request numbered by its gesture; the window changes the design, and moves of
// one gesture make one undo step.
#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/ArrowRepeat.h"
#include "app/Controls.h"
#include "app/PlacementView.h"
#include "clock/ClockDesign.h"
#include "clock/Preview.h"
#include "project/ProjectFile.h"

class QComboBox;
class QDateTimeEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;

namespace qv {

inline constexpr int kTimerInterval = 20;
// Arrow keys pressed within this many milliseconds of the last one move in one undo step.
inline constexpr int kKeyBurstMilliseconds = 1000;

class PlacementSettingsPage : public QWidget {
    Q_OBJECT
public:
    // The design must outlive the page.
    explicit PlacementSettingsPage(const ClockDesign& design, QWidget* parent = nullptr);

    // The handset drawn around the preview.
    HandsetFrame* PreviewPanel = nullptr;
    PlacementView* PreviewView = nullptr;
    QGroupBox* TimeGroup = nullptr;
    // The offsets, shown and typed ("X : 12"): a typed value moves the group within the same
    // bounds as the arrows, one undo step per change.
    QSpinBox* TimeXBox = nullptr;
    QSpinBox* TimeYBox = nullptr;
    TSpeedButton* TimeUpButton = nullptr;
    TSpeedButton* TimeDownButton = nullptr;
    TSpeedButton* TimeLeftButton = nullptr;
    TSpeedButton* TimeRightButton = nullptr;
    QGroupBox* DateGroup = nullptr;
    QSpinBox* DateXBox = nullptr;
    QSpinBox* DateYBox = nullptr;
    TSpeedButton* DateUpButton = nullptr;
    TSpeedButton* DateDownButton = nullptr;
    TSpeedButton* DateLeftButton = nullptr;
    TSpeedButton* DateRightButton = nullptr;
    // Centre the time or the date horizontally on the background.
    QPushButton* CentreTimeButton = nullptr;
    QPushButton* CentreDateButton = nullptr;
    // What the preview shows: the sample, the current time (the choice a window starts with) or
    // a typed date and time.
    QComboBox* PreviewTimeBox = nullptr;
    QDateTimeEdit* PreviewTimeEdit = nullptr;
    // Opens the face style's dialog.
    QPushButton* StyleButton = nullptr;
    // How large the preview is shown: fitted to the window, or 1, 2 or 3 device pixels (times
    // the screen's device pixel ratio) per screen pixel.
    QLabel* ZoomLabel = nullptr;
    QComboBox* ZoomBox = nullptr;
    enum ZoomChoice { ZoomFit = 0, Zoom100 = 1, Zoom200 = 2, Zoom300 = 3 };
    // Framing the background photo by hand: the toggle (beside the style button) in which a drag
    // on the preview moves the photo and the wheel zooms it; while it is down, the zoom row
    // holds the photo's turn button and its zoom slider (percent of "contain").
    QPushButton* MovePhotoButton = nullptr;
    QPushButton* TurnPhotoButton = nullptr;
    QSlider* PhotoZoomSlider = nullptr;
    // Shows the framing controls in the zoom row instead of the preview's zoom (or back).
    void ShowFramingControls(bool on);
    // The arrow buttons' repeat timer (every 20 ms).
    QTimer* ArrowTimer = nullptr;
    // Redraws the preview when the minute changes while it shows the current time.
    QTimer* MinuteTimer = nullptr;
    // The clock the preview's current time comes from (tests put in their own).
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };
    // The held arrow button and the repeat timer's count.
    ArrowRepeat Repeat;

    // The eight arrow buttons in step-code order (TimeUpButton .. DateRightButton); each one's tag
    // is its step code.
    std::array<TSpeedButton*, 8> ArrowButtons() const;

    // Writes the design's four offsets into their boxes.
    void ShowOffsets();
    // Sizes the preview by the zoom choice and the room the page has, and places the controls
    // beside and below it.
    void Relayout();

    // The preview's choices, in the order of PreviewTimeBox.
    enum PreviewTimeChoice { ShowSample = 0, ShowCurrentTime = 1, ShowTypedTime = 2 };
    // The date and time the preview shows now.
    PreviewTime ShownTime() const;
    // The preview's choice as a project keeps it: the mode, and the typed date and time (kept
    // also while another mode is chosen).
    project::PreviewChoice Preview() const;
    // Sets the choice and the typed date and time (a date or time that does not exist leaves
    // the typed one as it is).
    void ShowPreview(const project::PreviewChoice& choice);
    // The minute timer's tick: asks for a redraw with the current time and waits for the next
    // minute.
    void MinuteTick();
    // One tick of the repeat timer: a step of the held arrow when one is due.
    void ArrowTimerTick();
    // Ends the hold of an arrow button without a step and takes the mouse capture from it.
    void CancelArrows();
    // A number for a new gesture.
    int64_t NewGesture() { return ++lastGesture_; }

signals:
    // Move the group (Group::Time or Group::Date) from its offset `from` by (dx, dy), as part of
    // the gesture.
    void MoveRequested(qv::Group group, qv::Point from, int dx, int dy, qint64 gesture);
    // One step of the arrow with the step code (1..8), as part of the hold's gesture.
    void StepRequested(int code, qint64 gesture);
    void CentreRequested(qv::Group group, qint64 gesture);
    // The preview's date and time changed: redraw.
    void PreviewTimeChanged();
    // The user asked for the face style's dialog.
    void StyleRequested();
    // The toggle of framing the photo, the turn by 90 degrees clockwise, the slider's zoom (as
    // it moves) and the slider let go.
    void MovePhotoToggled(bool on);
    void TurnPhotoRequested();
    void PhotoZoomMoved(int percent);
    void PhotoZoomReleased();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void WireGestures();
    // The device scale the zoom choice asks for.
    int ChosenScale() const;
    // Whether the zoom row fits under the column of controls at the page's size (else it goes
    // under the preview).
    bool ZoomRowInColumn(QSize pageSize) const;
    // The room the preview and its handset may take at the page's size.
    QSize PreviewRoom(QSize pageSize) const;
    // The largest scale at which the preview in its handset fits the room.
    int FittingScale(QSize room) const;
    // The handset's size with the preview at the scale.
    QSize HeldSize(int scale) const;

    const ClockDesign& design_;
    int64_t lastGesture_ = 0;
    // The gesture of the arrow button held now.
    int64_t arrowGesture_ = 0;
    // The drag in progress: its gesture and the group's offset when it began.
    int64_t dragGesture_ = 0;
    Point dragStart_;
    // The dragged and the other group's areas when the drag began (screen pixels), for snapping.
    TRect dragArea_{};
    TRect otherArea_{};
    // The burst of arrow keys in progress: its gesture, group and when its last key came.
    int64_t keyGesture_ = 0;
    std::optional<Group> keyGroup_;
    QElapsedTimer keyTimer_;
};

}  // namespace qv

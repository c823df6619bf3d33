// The layout preview on the placement page as a person uses it: it shows the preview picture
// (enlarged by a whole factor, sharp), outlines the selected group (the time or the date) and
// the guides a snapped drag lines up with, and lets a group be dragged with the mouse (the
// pointer shows a move cursor over a group) or moved with the arrow keys (Shift: 10 pixels).
// A click or Tab selects a group. A press inside the selected group drags it even where the
// other group is drawn over it. Positions and travel are in screen (handset) pixels at any
// zoom. While the photo is being framed (SetMovingPhoto), a drag moves the photo and the wheel
// zooms it instead. The view only reports; the window moves the design.
#pragma once

#include <QColor>
#include <QFrame>
#include <QMargins>
#include <QRect>

#include <functional>
#include <optional>
#include <vector>

#include "app/Controls.h"
#include "clock/Preview.h"
#include "clock/Snapping.h"

namespace qv {

class PlacementView : public TImage {
    Q_OBJECT
public:
    // The groups are Group::Time and Group::Date; std::nullopt is none.
    static constexpr int kShiftStep = 10;
    // The colour of the snapping guides: seen on light and dark pictures alike.
    static constexpr QRgb kGuideColour = 0xFFFF00A0;

    explicit PlacementView(QWidget* parent = nullptr);

    // Where a group draws on the screen picture (empty when it draws nothing); set by the page.
    std::function<QRect(Group group)> GroupArea;

    std::optional<Group> SelectedGroup() const { return selected_; }
    void SelectGroup(std::optional<Group> group);
    // The group drawn at the point of the view (the date is drawn over the time), or none.
    std::optional<Group> GroupAt(const QPoint& point) const;
    // The group a press at the point of the view takes: the selected one when the point is
    // inside it, else the one drawn there.
    std::optional<Group> GroupToPress(const QPoint& point) const;
    // The lines a snapped drag lines up with, drawn over the picture until cleared.
    void ShowGuides(std::vector<SnapGuide> guides);
    const std::vector<SnapGuide>& Guides() const { return guides_; }
    // Whether a drag and the wheel move and zoom the background photo (not the groups).
    void SetMovingPhoto(bool on);
    bool MovingPhoto() const { return movingPhoto_; }
    // Whether a drag of the photo is going on (the button held).
    bool DraggingPhoto() const { return draggingPhoto_; }

signals:
    // A drag of the group began; Dragged gives the pointer's travel since the press in screen
    // pixels, and whether it goes freely (Alt or Shift held: no snapping).
    void DragStarted(qv::Group group);
    void Dragged(qv::Group group, int dx, int dy, bool freely);
    void DragFinished(qv::Group group);
    // An arrow key moves the selected group; autoRepeat for the key's own repeats.
    void KeyMove(qv::Group group, int dx, int dy, bool autoRepeat);
    // While moving the photo: a drag began, went (dx, dy screen pixels since the press) and
    // ended; the wheel turned by `steps` notches (positive: away from the person) over the
    // screen point (sx, sy).
    void PhotoDragStarted();
    void PhotoDragged(int dx, int dy);
    void PhotoDragFinished();
    void PhotoWheel(double steps, double sx, double sy);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QRect AreaOf(std::optional<Group> group) const;

    std::optional<Group> selected_;
    std::optional<Group> dragging_;
    // Where the drag's press was, in screen pixels.
    QPoint pressPoint_;
    std::vector<SnapGuide> guides_;
    bool movingPhoto_ = false;
    bool draggingPhoto_ = false;
};

// The handset around the preview: a rounded dark body with a thin lighter bezel just around the
// screen and an earpiece slot above it, all in units of one screen pixel at the preview's scale,
// so that it grows with the zoom. The preview sits inside it at Margins(scale).
class HandsetFrame : public QFrame {
    Q_OBJECT
public:
    static constexpr QRgb kBodyColour = 0xFF26282C;
    static constexpr QRgb kBezelColour = 0xFF4A4E55;
    // The body's width beside and above/below the screen, in screen pixels.
    static constexpr int kSideUnits = 4;
    static constexpr int kEndUnits = 6;

    explicit HandsetFrame(QWidget* parent = nullptr);
    // The body around the screen at `scale` device pixels per screen pixel, in logical pixels.
    QMargins Margins(int scale) const;
    // Lays the frame out around the view at the view's scale, its top-left corner at `at`.
    void Hold(TImage* view, QPoint at);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int scale_ = 1;
};

}  // namespace qv

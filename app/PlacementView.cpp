/*
 * Turns mouse, wheel and key events on the enlarged preview into signals in screen pixels, and
 * paints the selection outline, the guides and the handset body. A left press stores its point and
 * marks a drag of a group or of the photo; later moves report the travel from that point, until
 * the release, or a move that finds the button up, clears the mark and reports the end. The photo
 * mode decides which kind of drag a press starts. Group areas are asked for through a callback at
 * each use, so they follow the design. The frame takes its size from the view, so it is laid out
 * after the view is sized.
 */
#include "app/PlacementView.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

#include "clock/Screen.h"

namespace qv {

PlacementView::PlacementView(QWidget* parent) : TImage(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Moves must arrive with no button held too, or the hover cursor in mouseMoveEvent would not
    // follow the groups.
    setMouseTracking(true);
}

QRect PlacementView::AreaOf(std::optional<Group> group) const {
    // Calling an unset std::function throws, hence the test. The empty rectangle contains no
    // point, so callers can hit-test the result without checking for a missing group.
    return GroupArea && group ? GroupArea(*group) : QRect();
}

void PlacementView::SelectGroup(std::optional<Group> group) {
    if (group == selected_) return;
    selected_ = group;
    update();
}

std::optional<Group> PlacementView::GroupAt(const QPoint& point) const {
    const QPoint pixel = ToBitmap(point);
    for (const Group group : {Group::Date, Group::Time}) {
        if (AreaOf(group).contains(pixel)) return group;
    }
    return std::nullopt;
}

std::optional<Group> PlacementView::GroupToPress(const QPoint& point) const {
    // With nothing selected the area is empty and the test fails, which leaves the choice to
    // GroupAt.
    if (AreaOf(selected_).contains(ToBitmap(point))) return selected_;
    return GroupAt(point);
}

void PlacementView::ShowGuides(std::vector<SnapGuide> guides) {
    // A drag can pass the same guides on many moves in a row; equal ones cost no repaint.
    if (guides == guides_) return;
    guides_ = std::move(guides);
    update();
}

void PlacementView::SetMovingPhoto(bool on) {
    movingPhoto_ = on;
    // A drag under way is dropped without a finished signal: the later release finds both marks
    // clear and emits nothing.
    draggingPhoto_ = false;
    dragging_.reset();
    ShowGuides({});
    if (on) {
        setCursor(Qt::OpenHandCursor);
    } else {
        unsetCursor();
    }
}

void PlacementView::paintEvent(QPaintEvent* event) {
    TImage::paintEvent(event);
    const QRect area = AreaOf(selected_);
    if (area.isEmpty() && guides_.empty()) return;
    QPainter painter(this);
    // One screen pixel wide, at least one device pixel.
    const double pixel = FromBitmap(QRect(0, 0, 1, 1)).width();
    if (!guides_.empty()) {
        const QRectF screen = FromBitmap(QRect(0, 0, kScreenWidth, kScreenHeight));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgb(kGuideColour));
        for (const SnapGuide& guide : guides_) {
            // A guide at the edge of the screen is drawn just inside it.
            if (guide.axis == SnapGuide::Axis::X) {
                const int x = std::min(guide.position, kScreenWidth - 1);
                painter.drawRect(QRectF(FromBitmap(QRect(x, 0, 1, 1)).left(), 0, pixel, screen.height()));
            } else {
                const int y = std::min(guide.position, kScreenHeight - 1);
                painter.drawRect(QRectF(0, FromBitmap(QRect(0, y, 1, 1)).top(), screen.width(), pixel));
            }
        }
    }
    if (area.isEmpty()) return;
    // White under black dashes: visible on any picture.
    const QRectF outline = FromBitmap(area).adjusted(0.5, 0.5, -0.5, -0.5);
    // Drawing guides leaves a solid brush in the painter; without this reset the outline would be
    // a filled box over the group.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(outline);
    // Grey dashes tell that the arrow keys go elsewhere; both focus handlers call update() to keep
    // this current.
    painter.setPen(QPen(hasFocus() ? Qt::black : Qt::darkGray, 1, Qt::DashLine));
    painter.drawRect(outline);
}

void PlacementView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) return;
    if (movingPhoto_) {
        draggingPhoto_ = true;
        pressPoint_ = ToBitmap(event->position());
        setCursor(Qt::ClosedHandCursor);
        emit PhotoDragStarted();
        return;
    }
    const QPoint point = event->position().toPoint();
    const std::optional<Group> group = GroupToPress(point);
    // A press outside both groups passes none here, which clears the selection.
    SelectGroup(group);
    if (!group) return;
    dragging_ = group;
    pressPoint_ = ToBitmap(event->position());
    emit DragStarted(*group);
}

void PlacementView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    const QPoint point = event->position().toPoint();
    if (draggingPhoto_) {
        if ((event->buttons() & Qt::LeftButton) == 0) {
            draggingPhoto_ = false;
            setCursor(Qt::OpenHandCursor);
            emit PhotoDragFinished();
            return;
        }
        // Measured from the press, not from the last move, so rounding does not add up. At 3
        // logical pixels per screen pixel, moving the pointer 12 to the right gives a travel of 4.
        const QPoint travel = ToBitmap(event->position()) - pressPoint_;
        emit PhotoDragged(travel.x(), travel.y());
        return;
    }
    // Keeps the open hand while hovering; the code below would replace it with the group cursor.
    if (movingPhoto_) return;
    if (dragging_) {
        if ((event->buttons() & Qt::LeftButton) == 0) {
            // The release went elsewhere: the drag ends here.
            const Group group = *dragging_;
            dragging_.reset();
            ShowGuides({});
            emit DragFinished(group);
            return;
        }
        const QPoint travel = ToBitmap(event->position()) - pressPoint_;
        const bool freely = (event->modifiers() & (Qt::AltModifier | Qt::ShiftModifier)) != 0;
        emit Dragged(*dragging_, travel.x(), travel.y(), freely);
        return;
    }
    if (GroupAt(point)) {
        setCursor(Qt::SizeAllCursor);
    } else {
        unsetCursor();
    }
}

void PlacementView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton && draggingPhoto_) {
        draggingPhoto_ = false;
        setCursor(Qt::OpenHandCursor);
        emit PhotoDragFinished();
        return;
    }
    if (event->button() != Qt::LeftButton || !dragging_) return;
    // Copied first because the reset empties dragging_, and reset before the signal so that its
    // receivers see the drag as over.
    const Group group = *dragging_;
    dragging_.reset();
    ShowGuides({});
    emit DragFinished(group);
}

void PlacementView::wheelEvent(QWheelEvent* event) {
    if (!movingPhoto_) {
        TImage::wheelEvent(event);
        return;
    }
    event->accept();
    // 120 is one notch of a common wheel; a touchpad gives parts of it.
    const double steps = event->angleDelta().y() / 120.0;
    // Purely sideways scrolling has no vertical part and must not count as a zoom.
    if (steps == 0) return;
    const QRectF pixel = FromBitmap(QRect(0, 0, 1, 1));
    const QPointF at = event->position();
    // The point is divided, not rounded, so it keeps its fraction: with a pixel 3 wide, x = 31.5
    // gives 10.5. A delta of 60 gives half a step.
    emit PhotoWheel(steps, at.x() / pixel.width(), at.y() / pixel.height());
}

void PlacementView::keyPressEvent(QKeyEvent* event) {
    int dx = 0;
    int dy = 0;
    switch (event->key()) {
        case Qt::Key_Left: dx = -1; break;
        case Qt::Key_Right: dx = 1; break;
        case Qt::Key_Up: dy = -1; break;
        case Qt::Key_Down: dy = 1; break;
        default: TImage::keyPressEvent(event); return;
    }
    // Without a selection the arrow key goes to the base class, as other keys do, so that a parent
    // can still use it.
    if (!selected_) {
        TImage::keyPressEvent(event);
        return;
    }
    event->accept();
    // Shift and Left give dx = -1 times 10, a move of -10.
    const int step = (event->modifiers() & Qt::ShiftModifier) != 0 ? kShiftStep : 1;
    emit KeyMove(*selected_, dx * step, dy * step, event->isAutoRepeat());
}

void PlacementView::focusInEvent(QFocusEvent* event) {
    // Only entry by keyboard picks a group, the one at the end it comes from; a mouse click leaves
    // the choice to mousePressEvent. An earlier selection outlives the loss of focus and is kept.
    if (event->reason() == Qt::TabFocusReason && !selected_) selected_ = Group::Time;
    if (event->reason() == Qt::BacktabFocusReason && !selected_) selected_ = Group::Date;
    update();
    TImage::focusInEvent(event);
}

void PlacementView::focusOutEvent(QFocusEvent* event) {
    update();
    TImage::focusOutEvent(event);
}

// Returning true tells Qt the key is used up, so focus stays here. From the date, Tab falls
// through to the base class and leaves the view.
bool PlacementView::focusNextPrevChild(bool next) {
    // Tab goes from the time to the date before it leaves the view; Shift+Tab the other way.
    if (hasFocus()) {
        if (next && selected_ == Group::Time) {
            SelectGroup(Group::Date);
            return true;
        }
        if (!next && selected_ == Group::Date) {
            SelectGroup(Group::Time);
            return true;
        }
    }
    return TImage::focusNextPrevChild(next);
}

HandsetFrame::HandsetFrame(QWidget* parent) : QFrame(parent) { setFrameStyle(QFrame::NoFrame); }

QMargins HandsetFrame::Margins(int scale) const {
    const double ratio = devicePixelRatioF();
    // Rounds up, so fractional ratios do not make the body thinner than its units. At scale 1 and
    // ratio 1.5, the 4 side units become 2.67, then 3, and the 6 end units become 4.
    const auto logical = [&](int units) { return static_cast<int>(std::ceil(units * scale / ratio)); };
    return {logical(kSideUnits), logical(kEndUnits), logical(kSideUnits), logical(kEndUnits)};
}

// The view must be a child of this frame, as move() works in the parent's coordinates, and must
// already have its final size. At scale 2 and ratio 1 the margins are 8 and 12, so a view of 200
// by 300 gives a frame of 216 by 324.
void HandsetFrame::Hold(TImage* view, QPoint at) {
    scale_ = std::max(1, view->DeviceScale());
    const QMargins margins = Margins(scale_);
    view->move(margins.left(), margins.top());
    setGeometry(QRect(at, view->size().grownBy(margins)));
    update();
}

void HandsetFrame::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // One screen pixel of the preview in logical pixels.
    const double unit = scale_ / devicePixelRatioF();
    const QRectF body = rect();
    painter.setBrush(QColor::fromRgb(kBodyColour));
    painter.drawRoundedRect(body, 3 * unit, 3 * unit);
    // The bezel: one unit around the screen (the preview covers its inside).
    const QMargins margins = Margins(scale_);
    const QRectF screen = QRectF(rect()).marginsRemoved(QMarginsF(margins));
    // Smoothing served the rounded corners; the straight edges that follow stay sharp without it.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(QColor::fromRgb(kBezelColour));
    painter.drawRect(screen.adjusted(-unit, -unit, unit, unit));
    // The earpiece: a slot in the middle of the body above the screen.
    const double slotWidth = 40 * unit;
    // At scale 3 and ratio 1 the top margin is 18, so the slot starts at y = 6 and is 3 high,
    // clear of the bezel, which starts at 15.
    painter.drawRect(QRectF(body.center().x() - slotWidth / 2, std::floor(margins.top() / 3.0), slotWidth, unit));
}

}  // namespace qv

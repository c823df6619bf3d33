/*
 * Turns mouse and keyboard events into signals about the time or date group and outlines the
 * selected one. A left press selects the group under the pointer and starts a drag; moves then
 * report travel until the release ends it. Arrow keys report a move of the selection. The group
 * rectangles are asked from GroupArea whenever they are needed, so a moved group's outline shows
 * its new place only after a repaint.
 */
#include "app/PlacementView.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace qv {

TPlacementView::TPlacementView(QWidget* parent) : TImage(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events come only while a button is held, and the cursor would not
    // change on hovering.
    setMouseTracking(true);
}

// Gives an empty rectangle for no group or an unset callback, so callers need no check: it
// contains no point and gets no outline.
QRect TPlacementView::AreaOf(std::optional<Group> group) const {
    return GroupArea && group ? GroupArea(*group) : QRect();
}

void TPlacementView::SelectGroup(std::optional<Group> group) {
    if (group == selected_) return;
    selected_ = group;
    update();
}

std::optional<Group> TPlacementView::GroupAt(const QPoint& point) const {
    // The first hit wins, so a press where both areas overlap takes the date.
    for (const Group group : {Group::Date, Group::Time}) {
        if (AreaOf(group).contains(point)) return group;
    }
    return std::nullopt;
}

void TPlacementView::paintEvent(QPaintEvent* event) {
    TImage::paintEvent(event);
    const QRect area = AreaOf(selected_);
    if (area.isEmpty()) return;
    // White under black dashes: visible on any picture.
    QPainter painter(this);
    // A one-pixel pen draws one pixel beyond the width and height, so a 40 by 20 area is outlined
    // as 39 by 19 to stay inside it.
    const QRect outline = area.adjusted(0, 0, -1, -1);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(outline);
    painter.setPen(QPen(hasFocus() ? Qt::black : Qt::darkGray, 1, Qt::DashLine));
    painter.drawRect(outline);
}

void TPlacementView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) return;
    const QPoint point = event->position().toPoint();
    const std::optional<Group> group = GroupAt(point);
    SelectGroup(group);
    if (!group) return;
    dragging_ = group;
    pressPoint_ = point;
    emit DragStarted(*group);
}

void TPlacementView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    const QPoint point = event->position().toPoint();
    if (dragging_) {
        if ((event->buttons() & Qt::LeftButton) == 0) {
            // The release went elsewhere: the drag ends here.
            const Group group = *dragging_;
            dragging_.reset();
            emit DragFinished(group);
            return;
        }
        // Travel counts from the press, not from the last move: a press at x 100 with moves to 103
        // and 107 reports 3, then 7.
        const QPoint travel = point - pressPoint_;
        emit Dragged(*dragging_, travel.x(), travel.y());
        return;
    }
    if (GroupAt(point)) {
        setCursor(Qt::SizeAllCursor);
    } else {
        unsetCursor();
    }
}

void TPlacementView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton || !dragging_) return;
    // The group is copied and the drag cleared before the signal, so a slot already finds no drag
    // in progress.
    const Group group = *dragging_;
    dragging_.reset();
    emit DragFinished(group);
}

void TPlacementView::keyPressEvent(QKeyEvent* event) {
    int dx = 0;
    int dy = 0;
    switch (event->key()) {
        case Qt::Key_Left: dx = -1; break;
        case Qt::Key_Right: dx = 1; break;
        case Qt::Key_Up: dy = -1; break;
        case Qt::Key_Down: dy = 1; break;
        default: TImage::keyPressEvent(event); return;
    }
    if (!selected_) {
        TImage::keyPressEvent(event);
        return;
    }
    event->accept();
    const int step = (event->modifiers() & Qt::ShiftModifier) != 0 ? kShiftStep : 1;
    emit KeyMove(*selected_, dx * step, dy * step, event->isAutoRepeat());
}

void TPlacementView::focusInEvent(QFocusEvent* event) {
    if (event->reason() == Qt::TabFocusReason && !selected_) selected_ = Group::Time;
    if (event->reason() == Qt::BacktabFocusReason && !selected_) selected_ = Group::Date;
    update();
    TImage::focusInEvent(event);
}

void TPlacementView::focusOutEvent(QFocusEvent* event) {
    update();
    TImage::focusOutEvent(event);
}

// Returning true tells Qt the key was dealt with, so the focus stays here.
bool TPlacementView::focusNextPrevChild(bool next) {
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

}  // namespace qv

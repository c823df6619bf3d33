// The small controls the editor window is built from, where a plain Qt widget does not behave
// like the window needs: an image that shows one of our TBitmaps, a speed button that reports
// presses and releases of every mouse button, and a list box whose click comes only from the
// user.
#pragma once

#include <QImage>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QWidget>

#include <cstdint>
#include <memory>

#include "import/Picture.h"
#include "platform/Graphics.h"

namespace qv {

// The number a control carries for its handler (the load buttons' part slot, the arrow
// buttons' step code). Kept as the dynamic property "Tag" so that any widget can carry one.
void SetTag(QObject* control, int32_t tag);
int32_t TagOf(const QObject* sender);

// Our bitmap as a QImage (RGB32) for painting and for screenshots.
QImage ToQImage(TBitmap& bitmap);
// A decoded colour picture as a QImage: RGB32, or ARGB32 when it has alpha.
QImage ToQImage(const import::Picture& picture);

// The whole number of device pixels a logical pixel of the widget's screen takes (at least 1).
int WholeDeviceRatio(const QWidget* widget);
// The picture enlarged by a whole factor, each pixel a block of one colour, tagged with the
// device pixel ratio so that it paints into that many device pixels per pixel.
QImage SharpImage(const QImage& picture, int scale, double deviceRatio);

// An image control. Either it shows a TBitmap of its own size, which is created white on the
// first use of Bitmap() (until then the control shows nothing), or it shows a fixed picture
// set with SetPicture (the presenter's logo), whose transparent pixels let the parent through.
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);

    // The drawing surface: created white at the control's size on first use.
    TBitmap& Bitmap();
    bool HasBitmap() const { return bitmap_ != nullptr; }
    // A fixed picture; the control takes the picture's size.
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return picture_; }

    // An enlarged bitmap: its size, fixed from now on (not the control's), and each of its pixels
    // shown as a block of `scale` x `scale` device pixels of one colour, as the handset shows
    // them, whatever the screen's device pixel ratio. The control takes the size that shows the
    // bitmap whole. Without this the bitmap is the control's size, drawn 1:1. A new size
    // drops the bitmap (the next Bitmap() makes it white at the new size).
    void ShowEnlarged(QSize bitmapSize, int scale);
    int DeviceScale() const { return scale_; }
    // The bitmap's size in the control's (logical) pixels at the scale.
    QSize ShownSize(int scale) const;
    // The largest whole scale (at least 1) at which the bitmap fits in `room` logical pixels.
    int FittingScale(QSize room) const;
    // The bitmap pixel under a point of the control, and a bitmap area in control coordinates.
    QPoint ToBitmap(QPointF point) const;
    QRectF FromBitmap(const QRect& area) const;

signals:
    // Any mouse button, with the position on the bitmap (the control's, when not enlarged).
    void MouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                   int y);
    // A left-button press and release inside the control.
    void Click(QObject* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::unique_ptr<TBitmap> bitmap_;
    QImage picture_;
    bool leftPressed_ = false;
    // Set by ShowEnlarged: the bitmap's fixed size and its device pixels per bitmap pixel.
    QSize bitmapSize_;
    int scale_ = 0;
};

// A speed button: never takes the keyboard focus. With a group index of 0 it is a momentary
// button that is down while any mouse button holds it and reports every press and release of
// any button; with a group index above 0 it is a toggle that a left click puts down and, as
// the only member of its group that may be all up, raises again.
class TSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget* parent = nullptr, int groupIndex = 0);

    int GroupIndex() const { return groupIndex_; }
    bool Down() const;
    void SetDown(bool down);
    // The window's error display takes the mouse capture away before it shows a message: a
    // held button then counts as released and reports its release once.
    void CancelCapture();

signals:
    void MouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                   int y);
    void MouseUp(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                 int y);
    // While held (momentary buttons): the pointer left the button, or came back onto it.
    void PointerLeft(QObject* sender);
    void PointerEntered(QObject* sender);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int groupIndex_;
    bool held_ = false;
    bool pointerOff_ = false;
};

// Draws a list row the way an owner-drawn list box without a drawing handler does: the row
// filled, the text on one line 2 pixels in from the left and centred in the row.
class ListBoxRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    ListBoxRowDelegate(int itemHeight, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int itemHeight_;
};

// A single-selection list box. ItemIndex is the selected row or -1. Click is raised when the
// user changes the selection with the mouse or the keyboard, not when the program sets it.
class TListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TListBox(QWidget* parent = nullptr, int itemHeight = 16);

    int ItemIndex() const;
    void SetItemIndex(int index);
    void ClearItems();
    void AddItem(const QString& text);

signals:
    void Click(QObject* sender);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int programmatic_ = 0;
};

}  // namespace qv

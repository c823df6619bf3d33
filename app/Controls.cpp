/*
 * Turns bitmaps and decoded pictures into QImages, and provides an image control, a button and a
 * list box that report user input as signals carrying their sender. The image control derives its
 * size, its painting and the conversion of mouse points to bitmap pixels from one stored scale, so
 * a press lands on the block drawn under it. The button and the list box keep a little state that
 * holds signals back: a held flag ends a hold with a single release, and a counter mutes changes
 * the program makes itself. Handlers normally run inside the emit, so that state is settled before
 * a signal goes out.
 */
#include "app/Controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qv {

namespace {
constexpr const char* kTagProperty = "Tag";
}

void SetTag(QObject* control, int32_t tag) {
    control->setProperty(kTagProperty, tag);
}

// A control without a tag also gives 0, since a missing property converts to 0; a tag of 0
// therefore cannot be told from none.
int32_t TagOf(const QObject* sender) {
    if (sender == nullptr) return 0;
    return static_cast<int32_t>(sender->property(kTagProperty).toInt());
}

QImage ToQImage(const import::Picture& picture) {
    const bool alpha = !picture.alpha.empty();
    QImage image(picture.width, picture.height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // QImage comes out null for an empty size or when its memory cannot be had; the caller then
    // gets the null image.
    if (image.isNull()) return image;
    for (int32_t y = 0; y < picture.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Widened before multiplying, so that the index of a large picture does not overflow 32
        // bits.
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(picture.width);
        for (int32_t x = 0; x < picture.width; ++x) {
            const size_t i = row + static_cast<size_t>(x);
            const import::Rgb c = picture.ColourAt(i);
            line[x] = qRgba(c.red, c.green, c.blue, alpha ? picture.alpha[i] : 255);
        }
    }
    return image;
}

QImage ToQImage(TBitmap& bitmap) {
    const int32_t width = bitmap.GetWidth();
    const int32_t height = bitmap.GetHeight();
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return image;
    const bool direct = bitmap.PixelFormat() == TPixelFormat::pf24bit;
    for (int32_t y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Read through the const view: painting never makes the bitmap copy shared pixels.
        const uint8_t* source = direct ? std::as_const(bitmap).ScanLine(y) : nullptr;
        for (int32_t x = 0; x < width; ++x) {
            if (source != nullptr) {
                // 24-bit rows hold blue, green, red.
                const uint8_t* p = source + 3 * static_cast<int64_t>(x);
                line[x] = qRgb(p[2], p[1], p[0]);
            } else {
                // Any other format: the canvas reads the pixel back as a colour.
                const TColor c = bitmap.Canvas().GetPixel(x, y);
                line[x] = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
            }
        }
    }
    return image;
}

int WholeDeviceRatio(const QWidget* widget) {
    // Rounds to the nearest whole ratio: 1.25 gives 1, 1.5 gives 2.
    return std::max(1, static_cast<int>(std::lround(widget->devicePixelRatioF())));
}

QImage SharpImage(const QImage& picture, int scale, double deviceRatio) {
    // FastTransformation repeats pixels without blending, which keeps the blocks sharp. With scale
    // 3 and ratio 1.5, a 96 x 64 picture becomes 288 x 192 device pixels and covers 192 x 128
    // logical ones.
    QImage shown = scale == 1 ? picture
                              : picture.scaled(picture.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    shown.setDevicePixelRatio(deviceRatio);
    return shown;
}

// ---- TImage ----

TImage::TImage(QWidget* parent) : QWidget(parent) {}

// The size is ShowEnlarged's if one was set (a default QSize is not valid), else the control's at
// this moment; a later resize does not change the bitmap. The repaint is requested only on
// creation, so whoever draws into the bitmap afterwards must call update().
TBitmap& TImage::Bitmap() {
    if (!bitmap_) {
        bitmap_ = std::make_unique<TBitmap>();
        bitmap_->SetPixelFormat(TPixelFormat::pf24bit);
        const QSize size = bitmapSize_.isValid() ? bitmapSize_ : this->size();
        bitmap_->SetSize(size.width(), size.height());
        TCanvas& canvas = bitmap_->Canvas();
        canvas.BrushColor = clWhite;
        canvas.BrushStyle = TBrushStyle::bsSolid;
        canvas.FillRect(Rect(0, 0, size.width(), size.height()));
        update();
    }
    return *bitmap_;
}

// A bitmap takes precedence when painting, so the picture shows only while there is none.
void TImage::SetPicture(const QImage& picture) {
    picture_ = picture;
    resize(picture.size());
    update();
}

// References obtained from Bitmap() are dead once the bitmap is dropped. That includes one made at
// the control's size before the first call here, as the stored size was not valid then.
void TImage::ShowEnlarged(QSize bitmapSize, int scale) {
    // A bitmap of another size starts again, white, at its next use.
    if (bitmap_ && bitmapSize != bitmapSize_) bitmap_.reset();
    bitmapSize_ = bitmapSize;
    scale_ = std::max(1, scale);
    // ShownSize reads bitmapSize_, so the new size has to be stored first.
    resize(ShownSize(scale_));
    update();
}

QSize TImage::ShownSize(int scale) const {
    const double ratio = devicePixelRatioF();
    // Rounded up so that the last device pixels are not cut off: 101 pixels at scale 1 and ratio
    // 1.5 need 67.3 logical pixels, so 68.
    return {static_cast<int>(std::ceil(bitmapSize_.width() * scale / ratio)),
            static_cast<int>(std::ceil(bitmapSize_.height() * scale / ratio))};
}

int TImage::FittingScale(QSize room) const {
    // Also keeps a zero width or height out of the divisions below.
    if (bitmapSize_.isEmpty()) return 1;
    const double ratio = devicePixelRatioF();
    const int across = static_cast<int>(room.width() * ratio) / bitmapSize_.width();
    const int down = static_cast<int>(room.height() * ratio) / bitmapSize_.height();
    // For a 128 x 64 bitmap in a room of 300 x 200 at ratio 1.5, 450 / 128 gives 3 and 300 / 64
    // gives 4, so 3 fits both ways. A room too small still gives 1.
    return std::max(1, std::min(across, down));
}

// Floor keeps a whole block on one pixel and sends points left of or above the control to negative
// pixels instead of 0. At ratio 1.5 and scale 4, x = 10.5 is device pixel 15.75 and so bitmap
// pixel 3. The result is not clamped to the bitmap.
QPoint TImage::ToBitmap(QPointF point) const {
    if (scale_ == 0) return point.toPoint();
    const double ratio = devicePixelRatioF();
    return {static_cast<int>(std::floor(point.x() * ratio / scale_)),
            static_cast<int>(std::floor(point.y() * ratio / scale_))};
}

QRectF TImage::FromBitmap(const QRect& area) const {
    if (scale_ == 0) return QRectF(area);
    // Logical pixels per bitmap pixel: scale 3 at ratio 1.5 gives 2, so bitmap column 5 starts at
    // x = 10.
    const double unit = scale_ / devicePixelRatioF();
    return {area.left() * unit, area.top() * unit, area.width() * unit, area.height() * unit};
}

void TImage::paintEvent(QPaintEvent*) {
    if (!bitmap_ && picture_.isNull()) return;
    QPainter painter(this);
    if (bitmap_ && scale_ > 0) {
        // Enlarged into device pixels by a whole factor, one colour per block.
        painter.drawImage(QPointF(0, 0), SharpImage(ToQImage(*bitmap_), scale_, devicePixelRatioF()));
    } else if (bitmap_) {
        painter.drawImage(0, 0, ToQImage(*bitmap_));
    } else {
        painter.drawImage(0, 0, picture_);
    }
}

void TImage::mousePressEvent(QMouseEvent* event) {
    const QPoint p = ToBitmap(event->position());
    if (event->button() == Qt::LeftButton) leftPressed_ = true;
    event->accept();
    emit MouseDown(this, event->button(), event->modifiers(), p.x(), p.y());
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // A release counts only if the left press began on this control; one that ends outside it
    // clears the flag without a click.
    if (event->button() != Qt::LeftButton || !leftPressed_) return;
    leftPressed_ = false;
    if (rect().contains(event->position().toPoint())) emit Click(this);
}

// ---- TSpeedButton ----

TSpeedButton::TSpeedButton(QWidget* parent, int groupIndex)
    : QToolButton(parent), groupIndex_(groupIndex) {
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAutoRaise(false);
    // Only a checkable button keeps its state after the release, which is what Down() reads for a
    // group.
    if (groupIndex_ > 0) setCheckable(true);
}

bool TSpeedButton::Down() const {
    return groupIndex_ > 0 ? isChecked() : isDown();
}

void TSpeedButton::SetDown(bool down) {
    if (groupIndex_ > 0) {
        setChecked(down);
    } else {
        setDown(down);
    }
}

// Ends the hold as if the left button had been released at 0, 0, whichever button began it. The
// flag is cleared before the signal, so the real release that follows is ignored. Toggles never
// set the flag, so nothing happens for them.
void TSpeedButton::CancelCapture() {
    if (!held_) return;
    held_ = false;
    setDown(false);
    emit MouseUp(this, Qt::LeftButton, Qt::NoModifier, 0, 0);
}

void TSpeedButton::mousePressEvent(QMouseEvent* event) {
    if (groupIndex_ > 0) {
        QToolButton::mousePressEvent(event);
        return;
    }
    // Every mouse button holds the button down; the press is reported whatever the button.
    event->accept();
    held_ = true;
    pointerOff_ = false;
    setDown(true);
    const QPoint p = event->position().toPoint();
    emit MouseDown(this, event->button(), event->modifiers(), p.x(), p.y());
}

void TSpeedButton::mouseReleaseEvent(QMouseEvent* event) {
    if (groupIndex_ > 0) {
        QToolButton::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    if (!held_) return;  // the capture was taken away: the release was already reported
    held_ = false;
    setDown(false);
    const QPoint p = event->position().toPoint();
    emit MouseUp(this, event->button(), event->modifiers(), p.x(), p.y());
}

void TSpeedButton::mouseMoveEvent(QMouseEvent* event) {
    if (groupIndex_ > 0) {
        QToolButton::mouseMoveEvent(event);
        return;
    }
    // The button stays held when the pointer leaves it; only a release ends the hold. While
    // the pointer is off it, the button shows up and says so, as Qt's own buttons do.
    event->accept();
    if (!held_) return;
    const bool off = !rect().contains(event->position().toPoint());
    // Only crossing the edge is reported, not each move on the same side of it.
    if (off == pointerOff_) return;
    pointerOff_ = off;
    setDown(!off);
    if (off) {
        emit PointerLeft(this);
    } else {
        emit PointerEntered(this);
    }
}

// ---- ListBoxRowDelegate ----

ListBoxRowDelegate::ListBoxRowDelegate(int itemHeight, QObject* parent)
    : QStyledItemDelegate(parent), itemHeight_(itemHeight) {}

void ListBoxRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const QPalette& palette = option.palette;
    // The painter is shared with the rest of the view, so its pen and font are put back at the
    // end.
    painter->save();
    painter->fillRect(
        option.rect, selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base));
    painter->setPen(selected ? palette.color(QPalette::HighlightedText)
                             : palette.color(QPalette::Text));
    painter->setFont(option.font);
    const QRect textRect = option.rect.adjusted(2, 0, 0, 0);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    if ((option.state & QStyle::State_HasFocus) != 0) {
        painter->setPen(QPen(palette.color(QPalette::Text), 1, Qt::DotLine));
        // A one-pixel outline reaches one pixel past the rectangle's width and height, so it is
        // shrunk to stay within the row: 99 x 15 outlines a row of 100 x 16.
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

QSize ListBoxRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QSize hint = QStyledItemDelegate::sizeHint(option, index);
    // The base class's width is kept; only the height is fixed.
    hint.setHeight(itemHeight_);
    return hint;
}

// ---- TListBox ----

TListBox::TListBox(QWidget* parent, int itemHeight) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new ListBoxRowDelegate(itemHeight, this));
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        // Qt raises this signal for the program's changes too, hence the counter, which is above 0
        // during them.
        if (programmatic_ == 0) emit Click(this);
    });
}

int TListBox::ItemIndex() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    if (selected.isEmpty()) return -1;
    // Goes by the selection, not the current row, because clearSelection() leaves the current row
    // in place.
    return row(selected.first());
}

void TListBox::SetItemIndex(int index) {
    // A count instead of a flag, so that nested calls stay muted until the outermost one is done.
    ++programmatic_;
    if (index >= 0 && index < count()) {
        setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    } else {
        // An index out of range, such as -1, means no selection.
        clearSelection();
    }
    --programmatic_;
}

void TListBox::ClearItems() {
    // Emptying the list drops the selection, which would otherwise count as a click.
    ++programmatic_;
    clear();
    --programmatic_;
}

void TListBox::AddItem(const QString& text) {
    ++programmatic_;
    addItem(text);
    --programmatic_;
}

void TListBox::mousePressEvent(QMouseEvent* event) {
    // A press below the last item leaves the selection as it is.
    if (!indexAt(event->position().toPoint()).isValid()) {
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

}  // namespace qv

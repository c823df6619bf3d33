/*
 * Builds the page that places the time and date groups over the background, and turns arrows,
 * drags, keys, typed numbers and centre buttons into signals that ask for a move. The page only
 * reads the design; ShowOffsets brings the resulting offsets back into the boxes. Requests carry a
 * gesture number, shared by the steps of one press, drag or burst of keys. Layout runs from the
 * page size through the room for the preview to a whole-number scale, and the column is then set
 * beside the handset. A timer that restarts itself keeps the preview at the current minute while
 * that choice is selected.
 */
#include "app/PlacementPage.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QResizeEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/Captions.h"
#include "app/PageLayout.h"
#include "clock/Screen.h"
#include "clock/Snapping.h"

namespace qv {

namespace {

// The code becomes the button's tag, which WireGestures reads back on a press and the repeat hands
// on as the step to request. The constructor gives 1 to 4 to the time group and 5 to 8 to the date
// group, in the order up, down, left, right.
TSpeedButton* ArrowButton(QWidget* parent, const char* name, int left, int top, int32_t code) {
    auto* button = Place(new TSpeedButton(parent), name, left, top, 33, 33);
    button->setText(Caption(name));
    SetTag(button, code);
    return button;
}

QSpinBox* OffsetBox(QWidget* parent, const char* name, int left, int top, const char* prefix) {
    auto* box = Place(new QSpinBox(parent), name, left, top, 76, 20);
    box->setPrefix(QString::fromUtf8(prefix));
    box->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A typed number counts when it is confirmed (Enter, leaving the box), not per digit.
    box->setKeyboardTracking(false);
    return box;
}

// The handset around the preview, and the room kept beside and below it: the column of group
// boxes on the right, the zoom row below (nearer under the handset, whose dark body sets it off).
constexpr int kPanelLeft = 6;
constexpr int kPanelTop = 4;
constexpr int kColumnGap = 10;
// Has to match the width the constructor gives the group boxes: PreviewRoom subtracts it, and
// Relayout ends the slider's row by it.
constexpr int kColumnWidth = 209;
constexpr int kRightMargin = 8;
constexpr int kZoomRowGap = 8;
constexpr int kUnderPreviewGap = 4;
constexpr int kZoomRowHeight = 22;
constexpr int kZoomBoxWidth = 150;
constexpr int kBottomMargin = 8;

// Passes width and height, not the right and bottom edges, because QRect counts its right and
// bottom as the last pixel inside.
QRect ToQRect(const TRect& area) { return {area.Left, area.Top, area.Width(), area.Height()}; }

}  // namespace

// Creates the controls at starting places; Relayout later sets the column's x and the zoom row,
// while the y of the column's controls stays as given here. Starting values are set before the
// signals are connected, so building the page does not run the handlers.
PlacementSettingsPage::PlacementSettingsPage(const ClockDesign& design, QWidget* parent)
    : QWidget(parent), design_(design) {
    setObjectName(QStringLiteral("TabSheet4"));
    PreviewPanel = Place(new HandsetFrame(this), "Panel3", kPanelLeft, kPanelTop, 248, 332);
    PreviewView = Place(new PlacementView(PreviewPanel), "Image3", 0, 0, kScreenWidth, kScreenHeight);
    PreviewView->ShowEnlarged(QSize(kScreenWidth, kScreenHeight), 1);
    // Asks the design at each call, so the view gets the group's present area and not the one at
    // construction. The design is held by the page and must outlive it.
    PreviewView->GroupArea = [this](Group group) { return ToQRect(GroupArea(design_, group)); };

    TimeGroup = Place(new QGroupBox(Caption("GroupBox1"), this), "GroupBox1", 264, 16, 209, 137);
    TimeXBox = OffsetBox(TimeGroup, "Label5", 8, 24, kOffsetLabelX);
    TimeYBox = OffsetBox(TimeGroup, "Label6", 8, 56, kOffsetLabelY);
    TimeUpButton = ArrowButton(TimeGroup, "SpeedButton2", 128, 16, 1);
    TimeDownButton = ArrowButton(TimeGroup, "SpeedButton3", 128, 96, 2);
    TimeLeftButton = ArrowButton(TimeGroup, "SpeedButton4", 88, 56, 3);
    TimeRightButton = ArrowButton(TimeGroup, "SpeedButton5", 168, 56, 4);
    CentreTimeButton = Place(new QPushButton(Caption("CentreTimeButton"), TimeGroup),
                             "CentreTimeButton", 4, 96, 80, 25);
    CentreTimeButton->setToolTip(QCoreApplication::translate("Captions", "背景の左右中央に置きます"));

    DateGroup = Place(new QGroupBox(Caption("GroupBox2"), this), "GroupBox2", 264, 160, 209, 137);
    DateXBox = OffsetBox(DateGroup, "Label7", 8, 24, kOffsetLabelX);
    DateYBox = OffsetBox(DateGroup, "Label8", 8, 56, kOffsetLabelY);
    DateUpButton = ArrowButton(DateGroup, "SpeedButton6", 128, 16, 5);
    DateDownButton = ArrowButton(DateGroup, "SpeedButton7", 128, 96, 6);
    DateLeftButton = ArrowButton(DateGroup, "SpeedButton8", 88, 56, 7);
    DateRightButton = ArrowButton(DateGroup, "SpeedButton9", 168, 56, 8);
    CentreDateButton = Place(new QPushButton(Caption("CentreDateButton"), DateGroup),
                             "CentreDateButton", 4, 96, 80, 25);
    CentreDateButton->setToolTip(CentreTimeButton->toolTip());

    PreviewTimeBox = Place(new QComboBox(this), "PreviewTimeBox", 264, 302, 209, 22);
    PreviewTimeBox->addItem(QCoreApplication::translate("Captions", "見本"));
    PreviewTimeBox->addItem(QCoreApplication::translate("Captions", "現在時刻"));
    PreviewTimeBox->addItem(QCoreApplication::translate("Captions", "日時指定"));
    PreviewTimeBox->setToolTip(QCoreApplication::translate("Captions", "プレビューに表示する日時"));
    PreviewTimeEdit = Place(new QDateTimeEdit(this), "PreviewTimeEdit", 264, 328, 209, 22);
    PreviewTimeEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    PreviewTimeEdit->setDateTime(QDateTime(QDate(2027, 12, 31), QTime(23, 59)));
    // Matches the choice of the current time made next, since the handler that switches this box
    // on and off is not connected yet.
    PreviewTimeEdit->setEnabled(false);
    PreviewTimeBox->setCurrentIndex(ShowCurrentTime);
    StyleButton = Place(new QPushButton(Caption("PlacementStyleButton"), this), "PlacementStyleButton", 371, 356, 102, 21);
    StyleButton->setToolTip(QCoreApplication::translate("Captions", "時刻と日付の文字をまとめて、ひとつの体裁で作ります"));
    ZoomLabel = AutoSizeLabel(this, "ZoomLabel", kPanelLeft, 344, 0, 0);
    ZoomBox = Place(new QComboBox(this), "ZoomBox", 0, 340, kZoomBoxWidth, kZoomRowHeight);
    ZoomBox->addItem(QCoreApplication::translate("Captions", "ウィンドウに合わせる"));
    for (const int percent : {100, 200, 300}) ZoomBox->addItem(QStringLiteral("%1 %").arg(percent));
    ZoomBox->setToolTip(QCoreApplication::translate("Captions", "プレビューの表示倍率"));
    ZoomLabel->setBuddy(ZoomBox);
    MovePhotoButton = Place(new QPushButton(QCoreApplication::translate("Captions", "写真を動かす"), this),
                            "MovePhotoButton", 264, 356, 102, 21);
    MovePhotoButton->setCheckable(true);
    MovePhotoButton->setToolTip(QCoreApplication::translate(
        "Captions", "背景の写真をドラッグで動かし、ホイールで拡大します"));
    TurnPhotoButton = Place(new QPushButton(QCoreApplication::translate("Captions", "90° 回転"), this),
                            "TurnPhotoButton", kPanelLeft, 340, 84, kZoomRowHeight);
    TurnPhotoButton->setToolTip(QCoreApplication::translate("Captions", "写真を右に 90° 回します"));
    PhotoZoomSlider = Place(new QSlider(Qt::Horizontal, this), "PhotoZoomSlider", 0, 340, 150, kZoomRowHeight);
    PhotoZoomSlider->setRange(100, 400);
    PhotoZoomSlider->setToolTip(QCoreApplication::translate("Captions", "写真の拡大 (画面に収まる大きさから)"));
    ShowFramingControls(false);
    connect(MovePhotoButton, &QPushButton::toggled, this, &PlacementSettingsPage::MovePhotoToggled);
    connect(TurnPhotoButton, &QPushButton::clicked, this, &PlacementSettingsPage::TurnPhotoRequested);
    connect(PhotoZoomSlider, &QSlider::valueChanged, this, &PlacementSettingsPage::PhotoZoomMoved);
    connect(PhotoZoomSlider, &QSlider::sliderReleased, this, &PlacementSettingsPage::PhotoZoomReleased);
    // Each call puts the second widget right after the first, so the chain has to be built from
    // front to back.
    QWidget::setTabOrder(PreviewView, TimeGroup);
    QWidget::setTabOrder(TimeGroup, DateGroup);
    QWidget::setTabOrder(DateGroup, PreviewTimeBox);
    QWidget::setTabOrder(PreviewTimeBox, PreviewTimeEdit);
    QWidget::setTabOrder(PreviewTimeEdit, MovePhotoButton);
    QWidget::setTabOrder(MovePhotoButton, StyleButton);
    QWidget::setTabOrder(StyleButton, ZoomBox);
    QWidget::setTabOrder(ZoomBox, TurnPhotoButton);
    QWidget::setTabOrder(TurnPhotoButton, PhotoZoomSlider);
    connect(ZoomBox, &QComboBox::currentIndexChanged, this, [this] {
        // A fixed zoom larger than the room grows the window, as far as the screen allows.
        const QSize shown = HeldSize(ChosenScale());
        const QSize room = PreviewRoom(size());
        // Counts only what is lacking: a preview of 620 x 380 in a room of 500 x 400 lacks 120 x
        // 0, so the window grows by 120 in width and keeps its height.
        const QSize missing(std::max(0, shown.width() - room.width()), std::max(0, shown.height() - room.height()));
        QWidget* window = this->window();
        if (missing.width() > 0 || missing.height() > 0) {
            QSize grown = window->size() + missing;
            if (const QScreen* screen = window->screen()) {
                const QRect available = screen->availableGeometry();
                // The available area has to hold the title bar and borders too, but resize() sets
                // the size without them, so their share is taken off first.
                const QSize frame = window->frameGeometry().size() - window->size();
                grown = grown.boundedTo(available.size() - frame);
            }
            window->resize(grown.expandedTo(window->minimumSize()));
        }
        // Needed even after a resize: if the window already had room, or could not grow, no resize
        // event would come to apply the new zoom.
        Relayout();
    });
    connect(StyleButton, &QPushButton::clicked, this, &PlacementSettingsPage::StyleRequested);

    ArrowTimer = new QTimer(this);
    ArrowTimer->setObjectName(QStringLiteral("Timer1"));
    ArrowTimer->setInterval(kTimerInterval);
    connect(ArrowTimer, &QTimer::timeout, this, [this] { ArrowTimerTick(); });
    ArrowTimer->start();

    MinuteTimer = new QTimer(this);
    MinuteTimer->setObjectName(QStringLiteral("MinuteTimer"));
    MinuteTimer->setSingleShot(true);
    connect(MinuteTimer, &QTimer::timeout, this, [this] { MinuteTick(); });

    // The current time, chosen above, ticks from the start.
    MinuteTick();
    connect(PreviewTimeBox, &QComboBox::currentIndexChanged, this, [this](int choice) {
        PreviewTimeEdit->setEnabled(choice == ShowTypedTime);
        if (choice == ShowCurrentTime) {
            MinuteTick();
        } else {
            // Without the stop a wake-up already due would still come; MinuteTick would ignore it,
            // but there is no reason to wait for it.
            MinuteTimer->stop();
            emit PreviewTimeChanged();
        }
    });
    connect(PreviewTimeEdit, &QDateTimeEdit::dateTimeChanged, this,
            &PlacementSettingsPage::PreviewTimeChanged);
    WireGestures();
}

// Connects each way of moving a group to a request with a gesture number. Arrows and drags take
// the number when they begin and keep it to their end, keys share one while they follow closely,
// and a typed value or a click on a centre button takes a new one each time.
void PlacementSettingsPage::WireGestures() {
    for (TSpeedButton* arrow : ArrowButtons()) {
        connect(arrow, &TSpeedButton::MouseDown, this, [this, arrow] {
            // Taken before the repeat starts, so that the steps from ArrowTimerTick and one made
            // on release carry the same number.
            arrowGesture_ = NewGesture();
            Repeat.Press(TagOf(arrow));
        });
        connect(arrow, &TSpeedButton::PointerLeft, this, [this] { Repeat.Leave(); });
        connect(arrow, &TSpeedButton::PointerEntered, this, [this] { Repeat.Enter(); });
        connect(arrow, &TSpeedButton::MouseUp, this, [this] {
            Repeat.Release([this](int32_t code) { emit StepRequested(code, arrowGesture_); });
        });
    }
    connect(PreviewView, &PlacementView::DragStarted, this, [this](Group group) {
        dragGesture_ = NewGesture();
        // The offset and both areas are frozen at the start because the travel is counted from
        // there. With the offset read anew at each move the travel would add up: from 10, travels
        // of 5 and then 8 would end at 23 and not at 18.
        dragStart_ = design_.Offset(group);
        dragArea_ = GroupArea(design_, group);
        otherArea_ = GroupArea(design_, group == Group::Date ? Group::Time : Group::Date);
    });
    connect(PreviewView, &PlacementView::Dragged, this, [this](Group group, int dx, int dy, bool freely) {
        // Starts as the plain travel with no guides, so a free drag passes through unchanged and
        // also clears guides shown by an earlier snapped move.
        SnapResult snapped{dx, dy, {}};
        if (!freely) snapped = SnapTravel(dragArea_, otherArea_, dx, dy);
        PreviewView->ShowGuides(std::move(snapped.guides));
        emit MoveRequested(group, dragStart_, snapped.dx, snapped.dy, dragGesture_);
    });
    // Turns the typed position into a travel on one axis: with x at 30, typing 42 asks for 12
    // across and 0 down. The offset is read when the value changes, so it is the present one.
    const auto typed = [this](QSpinBox* box, Group group, bool across) {
        connect(box, &QSpinBox::valueChanged, this, [this, group, across](int value) {
            const Point from = design_.Offset(group);
            const int dx = across ? value - from.x : 0;
            const int dy = across ? 0 : value - from.y;
            // The window shows where the group went in the boxes (ShowOffsets), also when a
            // typed value beyond the bounds stopped there.
            emit MoveRequested(group, from, dx, dy, NewGesture());
        });
    };
    typed(TimeXBox, Group::Time, true);
    typed(TimeYBox, Group::Time, false);
    typed(DateXBox, Group::Date, true);
    typed(DateYBox, Group::Date, false);
    connect(PreviewView, &PlacementView::KeyMove, this, [this](Group group, int dx, int dy, bool repeat) {
        // Presses belong to one burst while the key repeats, or while the same group moves again
        // within the time limit. Before the first key the timer is not valid, so a new gesture
        // begins.
        const bool burst = repeat || (group == keyGroup_ && keyTimer_.isValid() &&
                                      keyTimer_.elapsed() < kKeyBurstMilliseconds);
        if (!burst) keyGesture_ = NewGesture();
        keyGroup_ = group;
        // Restarted at every key, so the limit applies to the pause since the last key and not to
        // the length of the whole burst.
        keyTimer_.start();
        emit MoveRequested(group, design_.Offset(group), dx, dy, keyGesture_);
    });
    connect(CentreTimeButton, &QPushButton::clicked, this, [this] {
        // Selects the group first, so that the view already has it selected when the request
        // changes the design.
        PreviewView->SelectGroup(Group::Time);
        emit CentreRequested(Group::Time, NewGesture());
    });
    connect(CentreDateButton, &QPushButton::clicked, this, [this] {
        PreviewView->SelectGroup(Group::Date);
        emit CentreRequested(Group::Date, NewGesture());
    });
}

std::array<TSpeedButton*, 8> PlacementSettingsPage::ArrowButtons() const {
    return {TimeUpButton, TimeDownButton, TimeLeftButton, TimeRightButton,
            DateUpButton, DateDownButton, DateLeftButton, DateRightButton};
}

// Copies the design's offsets into the four boxes, with the background's size as the upper bounds.
// Call it after a move or a change of background, or the boxes keep old values and limits.
void PlacementSettingsPage::ShowOffsets() {
    const TNkDIB& background = design_.Picture(Background);
    const auto show = [](QSpinBox* box, int32_t value, int32_t bound) {
        // Both setRange and setValue can emit valueChanged, which WireGestures would answer with a
        // new move request; the blocker keeps this one-way.
        const QSignalBlocker quiet(box);
        // The bounds of ClockDesign::WithinBounds; an offset already beyond them (a file made
        // with a larger background) stays shown and can be typed back.
        box->setRange(std::min(0, value), std::max(bound, value));
        box->setValue(value);
    };
    show(TimeXBox, design_.Time.x, background.GetWidth());
    show(TimeYBox, design_.Time.y, background.GetHeight());
    show(DateXBox, design_.Date.x, background.GetWidth());
    show(DateYBox, design_.Date.y, background.GetHeight());
}

// Gives the scale the zoom box asks for, in device pixels per screen pixel. A fixed zoom is
// returned even when it does not fit; Relayout limits it, and the zoom box's handler uses the full
// value to grow the window.
int PlacementSettingsPage::ChosenScale() const {
    const int zoom = ZoomBox->currentIndex();
    if (zoom <= ZoomFit) return FittingScale(PreviewRoom(size()));
    // Zoom100 .. Zoom300 are 1 .. 3 logical pixels per screen pixel.
    return std::max(1, static_cast<int>(std::lround(zoom * devicePixelRatioF())));
}

// Tells whether the zoom row still fits below the style button. If that button ends at 377, the
// page must be at least 377 + 8 + 22 + 8 = 415 high. The answer stays stable through a layout
// because Relayout changes only the button's x.
bool PlacementSettingsPage::ZoomRowInColumn(QSize pageSize) const {
    return pageSize.height() >= StyleButton->geometry().bottom() + 1 + kZoomRowGap + kZoomRowHeight + kBottomMargin;
}

// The space left for the handset with its preview. The width loses 6 + 10 + 209 + 8 = 233; the
// height loses 12, or 38 when the zoom row lies under the preview. A page of 800 x 500 with the
// row in the column leaves 567 x 488.
QSize PlacementSettingsPage::PreviewRoom(QSize pageSize) const {
    const int below = ZoomRowInColumn(pageSize) ? 0 : kUnderPreviewGap + kZoomRowHeight;
    return {pageSize.width() - kPanelLeft - kColumnGap - kColumnWidth - kRightMargin,
            pageSize.height() - kPanelTop - below - kBottomMargin};
}

// Starts from the scale at which the view by itself fits and steps down until the handset's
// margins fit too. It ends at 1 even when that is too large for the room, so callers always get a
// usable scale.
int PlacementSettingsPage::FittingScale(QSize room) const {
    for (int scale = PreviewView->FittingScale(room); scale > 1; --scale) {
        const QSize held = HeldSize(scale);
        if (held.width() <= room.width() && held.height() <= room.height()) return scale;
    }
    return 1;
}

// The margins are asked for at the same scale, as they may differ between scales.
QSize PlacementSettingsPage::HeldSize(int scale) const {
    return PreviewView->ShownSize(scale).grownBy(PreviewPanel->Margins(scale));
}

// Applies the scale and then places everything from left to right. The order matters: the view
// gets its size first, the handset closes around it, and the column and zoom row are measured from
// the handset's new edges.
void PlacementSettingsPage::Relayout() {
    // A fixed zoom too large for the page is cut to what fits, so the handset does not run into
    // the column.
    const int scale = std::min(ChosenScale(), FittingScale(PreviewRoom(size())));
    PreviewView->ShowEnlarged(QSize(kScreenWidth, kScreenHeight), scale);
    PreviewPanel->Hold(PreviewView, QPoint(kPanelLeft, kPanelTop));
    // right() is the last pixel inside, hence the + 1: a handset at 6 that is 300 wide has its
    // right at 305, and the column starts at 316.
    const int column = PreviewPanel->geometry().right() + 1 + kColumnGap;
    for (QWidget* w : std::initializer_list<QWidget*>{TimeGroup, DateGroup, PreviewTimeBox, PreviewTimeEdit, MovePhotoButton}) {
        w->move(column, w->y());
    }
    // Comes after the loop, since it is placed from the new position of MovePhotoButton.
    StyleButton->move(MovePhotoButton->geometry().right() + 1 + 5, StyleButton->y());
    // The zoom row goes under the column where the page is tall enough, else under the preview.
    const bool inColumn = ZoomRowInColumn(size());
    const int row = inColumn ? StyleButton->geometry().bottom() + 1 + kZoomRowGap
                             : PreviewPanel->geometry().bottom() + 1 + kUnderPreviewGap;
    const int rowLeft = inColumn ? column : kPanelLeft;
    const int rowRight = inColumn ? column + kColumnWidth : PreviewPanel->geometry().right() + 1;
    // Centres the label in the row: one 16 high sits 3 below the row's top.
    ZoomLabel->move(rowLeft, row + (kZoomRowHeight - ZoomLabel->height()) / 2);
    ZoomBox->move(ZoomLabel->geometry().right() + 1 + 6, row);
    // The framing controls take the zoom row's place while the photo is framed.
    TurnPhotoButton->move(rowLeft, row);
    const int sliderLeft = TurnPhotoButton->geometry().right() + 1 + 6;
    // Takes the rest of the row but at least 40, so it can still be used beside a narrow preview.
    // With the column at 316 the row ends at 525; a turn button 84 wide puts the slider at 406
    // with a width of 119.
    PhotoZoomSlider->setGeometry(sliderLeft, row, std::max(40, rowRight - sliderLeft), kZoomRowHeight);
}

// Swaps the two sets of controls that share one row, so exactly one set is meant to show at a
// time. Relayout places both, hidden or not, so no new layout is needed here.
void PlacementSettingsPage::ShowFramingControls(bool on) {
    ZoomLabel->setVisible(!on);
    ZoomBox->setVisible(!on);
    TurnPhotoButton->setVisible(on);
    PhotoZoomSlider->setVisible(on);
}

void PlacementSettingsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}

// Reads the clock once and takes both date and time from that value; two readings around midnight
// could pair the old date with the new time. The sample choice, or no choice at all, gives the
// fixed sample.
PreviewTime PlacementSettingsPage::ShownTime() const {
    QDateTime shown;
    switch (PreviewTimeBox->currentIndex()) {
        case ShowCurrentTime: shown = Clock(); break;
        case ShowTypedTime: shown = PreviewTimeEdit->dateTime(); break;
        default: return kSampleTime;
    }
    const QDate date = shown.date();
    const QTime time = shown.time();
    return PreviewTimeAt(date.year(), date.month(), date.day(), time.hour(), time.minute());
}

// Stores the typed date and time in every mode, so a date entered earlier is kept even while the
// sample or the current time is shown. ShowPreview is the way back.
project::PreviewChoice PlacementSettingsPage::Preview() const {
    using Mode = project::PreviewChoice::Mode;
    project::PreviewChoice choice;
    switch (PreviewTimeBox->currentIndex()) {
        case ShowCurrentTime: choice.mode = Mode::Now; break;
        case ShowTypedTime: choice.mode = Mode::At; break;
        default: choice.mode = Mode::Sample; break;
    }
    const QDateTime typed = PreviewTimeEdit->dateTime();
    choice.year = typed.date().year();
    choice.month = typed.date().month();
    choice.day = typed.date().day();
    choice.hour = typed.time().hour();
    choice.minute = typed.time().minute();
    return choice;
}

void PlacementSettingsPage::ShowPreview(const project::PreviewChoice& choice) {
    using Mode = project::PreviewChoice::Mode;
    const QDate date(choice.year, choice.month, choice.day);
    const QTime time(choice.hour, choice.minute);
    // An impossible date or time, such as month 0, leaves the edit as it was, while the mode below
    // is still applied. The edit comes first so that the handler of the mode change already finds
    // the new date there.
    if (date.isValid() && time.isValid()) PreviewTimeEdit->setDateTime(QDateTime(date, time));
    PreviewTimeBox->setCurrentIndex(choice.mode == Mode::Now  ? ShowCurrentTime
                                    : choice.mode == Mode::At ? ShowTypedTime
                                                              : ShowSample);
}

// Announces the new time and sets the single-shot timer for the next minute; leaving the
// current-time choice breaks this chain, and choosing it again restarts it.
void PlacementSettingsPage::MinuteTick() {
    if (PreviewTimeBox->currentIndex() != ShowCurrentTime) return;
    emit PreviewTimeChanged();
    // Wake again just after the next minute begins.
    const QTime now = Clock().time();
    const int intoMinute = now.second() * 1000 + now.msec();
    // At 45.250 seconds into the minute the wait is 60000 - 45250 + 20 = 14770 ms. The extra 20 ms
    // keep the wake-up from falling just before the change, where the old minute would be shown
    // again.
    MinuteTimer->start(60000 - intoMinute + 20);
}

// The timer runs all the time, so a tick comes also with no arrow held; Repeat decides whether it
// becomes a step.
void PlacementSettingsPage::ArrowTimerTick() {
    Repeat.Tick([this](int32_t code) { emit StepRequested(code, arrowGesture_); });
}

void PlacementSettingsPage::CancelArrows() {
    // Taking the capture away releases a held arrow button, so the repeat stops (no step).
    Repeat.Cancel();
    for (TSpeedButton* arrow : ArrowButtons()) arrow->CancelCapture();
}

}  // namespace qv

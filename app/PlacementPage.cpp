/*
 * Builds the placement page, shows the offsets and the preview time, and turns arrows, drags, keys
 * and centre buttons into requests. The page reads design_ but does not change it: a request goes
 * out as a signal, and ShowOffsets displays the values once design_ holds them. Requests carry a
 * gesture value that ties together the steps of one press, drag or burst of keys. Two timers run
 * beside this: Timer1 drives the arrows' repeat, and MinuteTimer announces each new minute while
 * the current time is shown.
 */
#include "app/PlacementPage.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "app/Captions.h"
#include "app/PageLayout.h"
#include "clock/Screen.h"

namespace qv {

namespace {

TSpeedButton* ArrowButton(QWidget* parent, const char* name, int left, int top, int32_t code) {
    auto* button = Place(new TSpeedButton(parent), name, left, top, 33, 33);
    button->setText(Caption(name));
    // The code travels as the button's tag into Repeat and comes out again in StepRequested.
    SetTag(button, code);
    return button;
}

}  // namespace

TPlacementPage::TPlacementPage(const ClockDesign& design, QWidget* parent)
    : QWidget(parent), design_(design) {
    setObjectName(QStringLiteral("TabSheet4"));
    Panel3 = Place(new QFrame(this), "Panel3", 10, 10, 242, 322);
    Panel3->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel3->setLineWidth(1);
    Image3 = Place(new TPlacementView(Panel3), "Image3", 0, 0, kScreenWidth, kScreenHeight);
    // The view asks for a group's area through this callback, which computes it from design_ at
    // each call, so no area is stored that could go stale.
    Image3->GroupArea = [this](Group group) {
        const TRect area = GroupArea(design_, group);
        return QRect(area.Left, area.Top, area.Width(), area.Height());
    };

    GroupBox1 = Place(new QGroupBox(Caption("GroupBox1"), this), "GroupBox1", 264, 16, 209, 137);
    const Qt::Alignment offsetAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    Label5 = FixedLabel(GroupBox1, "Label5", 8, 24, 65, 20, Caption("Label5"), offsetAlignment);
    Label6 = FixedLabel(GroupBox1, "Label6", 8, 56, 65, 20, Caption("Label6"), offsetAlignment);
    // The four arrows form a cross: code 1 at the top, 2 at the bottom, 3 at the left, 4 at the
    // right.
    SpeedButton2 = ArrowButton(GroupBox1, "SpeedButton2", 128, 16, 1);
    SpeedButton3 = ArrowButton(GroupBox1, "SpeedButton3", 128, 96, 2);
    SpeedButton4 = ArrowButton(GroupBox1, "SpeedButton4", 88, 56, 3);
    SpeedButton5 = ArrowButton(GroupBox1, "SpeedButton5", 168, 56, 4);
    CentreTimeButton = Place(new QPushButton(Caption("CentreTimeButton"), GroupBox1),
                             "CentreTimeButton", 4, 96, 80, 25);
    CentreTimeButton->setToolTip(QCoreApplication::translate("Captions", "背景の左右中央に置きます"));

    GroupBox2 = Place(new QGroupBox(Caption("GroupBox2"), this), "GroupBox2", 264, 160, 209, 137);
    Label7 = FixedLabel(GroupBox2, "Label7", 8, 24, 65, 20, Caption("Label7"), offsetAlignment);
    Label8 = FixedLabel(GroupBox2, "Label8", 8, 56, 65, 20, Caption("Label8"), offsetAlignment);
    // Codes go on from 5 to 8 in the same order as the first group, so a code alone tells which
    // group and which arrow was pressed.
    SpeedButton6 = ArrowButton(GroupBox2, "SpeedButton6", 128, 16, 5);
    SpeedButton7 = ArrowButton(GroupBox2, "SpeedButton7", 128, 96, 6);
    SpeedButton8 = ArrowButton(GroupBox2, "SpeedButton8", 88, 56, 7);
    SpeedButton9 = ArrowButton(GroupBox2, "SpeedButton9", 168, 56, 8);
    CentreDateButton = Place(new QPushButton(Caption("CentreDateButton"), GroupBox2),
                             "CentreDateButton", 4, 96, 80, 25);
    CentreDateButton->setToolTip(CentreTimeButton->toolTip());

    PreviewTimeBox = Place(new QComboBox(this), "PreviewTimeBox", 264, 302, 209, 22);
    // The handlers compare the current index with ShowSample, ShowCurrentTime and ShowTypedTime,
    // so the items must be added in the order of those values.
    PreviewTimeBox->addItem(QCoreApplication::translate("Captions", "見本"));
    PreviewTimeBox->addItem(QCoreApplication::translate("Captions", "現在時刻"));
    PreviewTimeBox->addItem(QCoreApplication::translate("Captions", "日時指定"));
    PreviewTimeBox->setToolTip(QCoreApplication::translate("Captions", "プレビューに表示する日時"));
    PreviewTimeEdit = Place(new QDateTimeEdit(this), "PreviewTimeEdit", 264, 328, 209, 22);
    PreviewTimeEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    // Set before the signals are connected, so filling the box and this field announces no change
    // during construction.
    PreviewTimeEdit->setDateTime(QDateTime(QDate(2027, 12, 31), QTime(23, 59)));
    PreviewTimeEdit->setEnabled(false);
    StyleButton = Place(new QPushButton(Caption("PlacementStyleButton"), this), "PlacementStyleButton", 264, 356, 209, 21);
    StyleButton->setToolTip(QCoreApplication::translate("Captions", "時刻と日付の文字をまとめて、ひとつの体裁で作ります"));
    QWidget::setTabOrder(Image3, GroupBox1);
    QWidget::setTabOrder(GroupBox1, GroupBox2);
    QWidget::setTabOrder(GroupBox2, PreviewTimeBox);
    QWidget::setTabOrder(PreviewTimeBox, PreviewTimeEdit);
    QWidget::setTabOrder(PreviewTimeEdit, StyleButton);
    connect(StyleButton, &QPushButton::clicked, this, &TPlacementPage::StyleRequested);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTimerInterval);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start();

    MinuteTimer = new QTimer(this);
    MinuteTimer->setObjectName(QStringLiteral("MinuteTimer"));
    // Single shot because MinuteTick works out a new interval each time; a fixed period would
    // drift away from the start of the minute.
    MinuteTimer->setSingleShot(true);
    connect(MinuteTimer, &QTimer::timeout, this, [this] { MinuteTick(); });

    connect(PreviewTimeBox, &QComboBox::currentIndexChanged, this, [this](int choice) {
        PreviewTimeEdit->setEnabled(choice == ShowTypedTime);
        if (choice == ShowCurrentTime) {
            // MinuteTick both announces the change and starts the timer, so choosing the current
            // time needs nothing more.
            MinuteTick();
        } else {
            MinuteTimer->stop();
            emit PreviewTimeChanged();
        }
    });
    // This also fires when ShowPreview fills the field under another choice; ShownTime then still
    // answers for the choice in force.
    connect(PreviewTimeEdit, &QDateTimeEdit::dateTimeChanged, this,
            &TPlacementPage::PreviewTimeChanged);
    WireGestures();
}

// Connects the inputs that move a group. What differs between them is when a new gesture begins:
// at the press of an arrow, at the start of a drag, at a pause between keys, at each click on a
// centre button.
void TPlacementPage::WireGestures() {
    for (TSpeedButton* arrow : ArrowButtons()) {
        connect(arrow, &TSpeedButton::MouseDown, this, [this, arrow] {
            // Taken before Press, so that the steps of this press, whether from the timer or from
            // the release, carry the same gesture.
            arrowGesture_ = NewGesture();
            Repeat.Press(TagOf(arrow));
        });
        connect(arrow, &TSpeedButton::PointerLeft, this, [this] { Repeat.Leave(); });
        connect(arrow, &TSpeedButton::PointerEntered, this, [this] { Repeat.Enter(); });
        connect(arrow, &TSpeedButton::MouseUp, this, [this] {
            Repeat.Release([this](int32_t code) { emit StepRequested(code, arrowGesture_); });
        });
    }
    connect(Image3, &TPlacementView::DragStarted, this, [this](Group group) {
        dragGesture_ = NewGesture();
        // Kept for the whole drag: design_ may already have moved by the time the next Dragged
        // arrives, so its current offset is no longer the starting point.
        dragStart_ = design_.Offset(group);
    });
    connect(Image3, &TPlacementView::Dragged, this, [this](Group group, int dx, int dy) {
        emit MoveRequested(group, dragStart_, dx, dy, dragGesture_);
    });
    connect(Image3, &TPlacementView::KeyMove, this, [this](Group group, int dx, int dy, bool repeat) {
        // A key continues the burst when it auto-repeats, or when it moves the same group soon
        // enough after the previous key. isValid comes before elapsed because a timer that was
        // never started has no meaningful elapsed time; the first plain key press therefore opens
        // a new gesture.
        const bool burst = repeat || (group == keyGroup_ && keyTimer_.isValid() &&
                                      keyTimer_.elapsed() < kKeyBurstMilliseconds);
        if (!burst) keyGesture_ = NewGesture();
        keyGroup_ = group;
        // Restarted at each key, so the limit applies to the gap between two keys and not to the
        // length of the burst.
        keyTimer_.start();
        // Unlike a drag, each key moves on from where the group stands now.
        emit MoveRequested(group, design_.Offset(group), dx, dy, keyGesture_);
    });
    connect(CentreTimeButton, &QPushButton::clicked, this, [this] {
        // The group is selected before the request goes out, so the view already has it selected
        // when the receiver acts.
        Image3->SelectGroup(Group::Time);
        emit CentreRequested(Group::Time, NewGesture());
    });
    connect(CentreDateButton, &QPushButton::clicked, this, [this] {
        Image3->SelectGroup(Group::Date);
        emit CentreRequested(Group::Date, NewGesture());
    });
}

std::array<TSpeedButton*, 8> TPlacementPage::ArrowButtons() const {
    // In the order of their codes, 1 to 8.
    return {SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5,
            SpeedButton6, SpeedButton7, SpeedButton8, SpeedButton9};
}

// Nothing here watches the design, so this has to be called after an offset changes.
void TPlacementPage::ShowOffsets() {
    const QString x = QString::fromUtf8(kOffsetLabelX);
    const QString y = QString::fromUtf8(kOffsetLabelY);
    Label5->setText(x + QString::number(design_.Time.x));
    Label6->setText(y + QString::number(design_.Time.y));
    Label7->setText(x + QString::number(design_.Date.x));
    Label8->setText(y + QString::number(design_.Date.y));
}

PreviewTime TPlacementPage::ShownTime() const {
    QDateTime shown;
    switch (PreviewTimeBox->currentIndex()) {
        // The clock is read at each call, so two calls can differ when a minute passes between
        // them.
        case ShowCurrentTime: shown = Clock(); break;
        case ShowTypedTime: shown = PreviewTimeEdit->dateTime(); break;
        default: return kSampleTime;
    }
    const QDate date = shown.date();
    const QTime time = shown.time();
    // Seconds are dropped; the preview works in whole minutes.
    return PreviewTimeAt(date.year(), date.month(), date.day(), time.hour(), time.minute());
}

project::PreviewChoice TPlacementPage::Preview() const {
    using Mode = project::PreviewChoice::Mode;
    project::PreviewChoice choice;
    switch (PreviewTimeBox->currentIndex()) {
        case ShowCurrentTime: choice.mode = Mode::Now; break;
        case ShowTypedTime: choice.mode = Mode::At; break;
        default: choice.mode = Mode::Sample; break;
    }
    // The typed date and time are stored under every mode, so they are not lost while the sample
    // or the current time is chosen.
    const QDateTime typed = PreviewTimeEdit->dateTime();
    choice.year = typed.date().year();
    choice.month = typed.date().month();
    choice.day = typed.date().day();
    choice.hour = typed.time().hour();
    choice.minute = typed.time().minute();
    return choice;
}

void TPlacementPage::ShowPreview(const project::PreviewChoice& choice) {
    using Mode = project::PreviewChoice::Mode;
    const QDate date(choice.year, choice.month, choice.day);
    const QTime time(choice.hour, choice.minute);
    // An impossible date such as February 30 leaves the field as it was, while the mode below is
    // still applied. The field is filled before the choice changes, so that a receiver of the
    // resulting signal reads the new time.
    if (date.isValid() && time.isValid()) PreviewTimeEdit->setDateTime(QDateTime(date, time));
    PreviewTimeBox->setCurrentIndex(choice.mode == Mode::Now  ? ShowCurrentTime
                                    : choice.mode == Mode::At ? ShowTypedTime
                                                              : ShowSample);
}

void TPlacementPage::MinuteTick() {
    // Keeps a call under another choice from announcing a change or starting the timer again.
    if (PreviewTimeBox->currentIndex() != ShowCurrentTime) return;
    emit PreviewTimeChanged();
    // Wake again just after the next minute begins.
    const QTime now = Clock().time();
    const int intoMinute = now.second() * 1000 + now.msec();
    // At 42.300 seconds into the minute, intoMinute is 42300 and the wait 60000 - 42300 + 20 =
    // 17720 ms, which aims 20 ms past the change. A timeout that comes early announces the old
    // minute once more and waits for the short rest.
    MinuteTimer->start(60000 - intoMinute + 20);
}

void TPlacementPage::Timer1Timer() {
    // Timer1 runs all the time, also with no arrow held; Repeat decides whether a tick becomes a
    // step.
    Repeat.Tick([this](int32_t code) { emit StepRequested(code, arrowGesture_); });
}

void TPlacementPage::CancelArrows() {
    // Taking the capture away releases a held arrow button, so the repeat stops (no step).
    Repeat.Cancel();
    for (TSpeedButton* arrow : ArrowButtons()) arrow->CancelCapture();
}

}  // namespace qv

#include "app/pQuorvaneMainForm.h"

#include <QCoreApplication>
#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLocale>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QMenu>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <vector>

#include "app/Artwork.h"
#include "app/Captions.h"
#include "app/DesignUndo.h"
#include "clock/ClockFile.h"
#include "clock/ClockFileDesign.h"
#include "clock/DesignCheck.h"
#include "clock/Preview.h"
#include "clock/Screen.h"
#include "platform/Exceptions.h"

namespace qv {

namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The named control's caption in the window's language.
QString Caption(const char* control) {
    return Translated(CaptionOf(control));
}

template <class W>
W* Place(W* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// A label that takes the size of its caption, at its designed position.
QLabel* AutoSizeLabel(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* label = Place(new QLabel(Caption(name), parent), name, left, top, width, height);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->resize(label->sizeHint());
    return label;
}

// A label of its designed size with the text centred vertically (the offset labels).
QLabel* FixedLabel(QWidget* parent, const char* name, int left, int top, int width, int height,
                   const QString& caption, Qt::Alignment alignment) {
    auto* label = Place(new QLabel(caption, parent), name, left, top, width, height);
    label->setAlignment(alignment);
    return label;
}

QPushButton* LoadButton(QWidget* parent, const char* name, int left, int top, int32_t slot) {
    auto* button =
        Place(new QPushButton(Translated(kPartCaptions[static_cast<size_t>(slot)].loadButton),
                              parent),
              name, left, top, 129, 25);
    SetTag(button, slot);
    return button;
}

TSpeedButton* ArrowButton(QWidget* parent, const char* name, int left, int top, int32_t code) {
    auto* button = Place(new TSpeedButton(parent), name, left, top, 33, 33);
    button->setText(Caption(name));
    SetTag(button, code);
    return button;
}

// Repaints image controls when leaving a scope, also when an exception passes: what was drawn
// before the error stays visible.
class RepaintOnExit {
public:
    RepaintOnExit(std::initializer_list<QWidget*> widgets) : widgets_(widgets) {}
    ~RepaintOnExit() {
        for (QWidget* widget : widgets_) widget->update();
    }
    RepaintOnExit(const RepaintOnExit&) = delete;
    RepaintOnExit& operator=(const RepaintOnExit&) = delete;

private:
    std::vector<QWidget*> widgets_;
};

// The page tabs with the narrow side padding of the window's design, so that all four tabs
// stand side by side within the window's width.
class TabBarStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_TabBarTabHSpace) return kTabSidePadding * 2;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    static constexpr int kTabSidePadding = 6;
};

}  // namespace

TForm1::TForm1(DialogProvider& dialogs, QWidget* parent) : QWidget(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(U(kApplicationTitle));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientWidth, kClientHeight);
    setWindowIcon(QIcon(QPixmap::fromImage(MakeWindowIcon())));
    setAcceptDrops(true);

    QFont windowFont(U(kWindowFontFace));
    windowFont.setPixelSize(kWindowFontPixels);
    setFont(windowFont);

    // The window is painted in the button-face colour.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);

    // The registered formats that load, and JPEG, which only the part loader reads.
    // (Descriptions stay untranslated here: the filter translates them.)
    std::vector<TPictureFormat> loadable = {{"jpeg", kJpegDescription}, {"jpg", kJpegDescription}};
    for (const TPictureFormat& format : RegisteredPictureFormats()) {
        if (IsLoadablePictureExtension(format.extension)) loadable.push_back(format);
    }
    OpenPictureFilter = BuildPictureFilter(loadable);

    CreateControls();
    WireEvents();

    MinuteTimer = new QTimer(this);
    MinuteTimer->setObjectName(QStringLiteral("MinuteTimer"));
    MinuteTimer->setSingleShot(true);
    connect(MinuteTimer, &QTimer::timeout, this, [this] { MinuteTick(); });

    UndoStack = new QUndoStack(this);
    UndoAction = new QAction(QCoreApplication::translate("Captions", "元に戻す"), this);
    UndoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    RedoAction = new QAction(QCoreApplication::translate("Captions", "やり直す"), this);
    RedoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                              QKeySequence(Qt::CTRL | Qt::Key_Y)});
    for (QAction* action : {UndoAction, RedoAction}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    connect(UndoAction, &QAction::triggered, this, [this] { Dispatch([this] { UndoStack->undo(); }); });
    connect(RedoAction, &QAction::triggered, this, [this] { Dispatch([this] { UndoStack->redo(); }); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTimerInterval);
    connect(Timer1, &QTimer::timeout, this, [this] { Dispatch([this] { Timer1Timer(Timer1); }); });
    Timer1->start();

    Dispatch([this] { FormCreate(this); });
}

TForm1::~TForm1() = default;

void TForm1::CreateControls() {
    PageControl1 = Place(new QTabWidget(this), "PageControl1", 0, 0, 489, 405);
    auto* tabStyle = new TabBarStyle;
    tabStyle->setParent(PageControl1);
    PageControl1->tabBar()->setStyle(tabStyle);
    PageControl1->setUsesScrollButtons(false);
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    TabSheet4 = new QWidget;
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, Caption("TabSheet1"));
    PageControl1->addTab(TabSheet3, Caption("TabSheet3"));
    PageControl1->addTab(TabSheet4, Caption("TabSheet4"));
    PageControl1->addTab(TabSheet2, Caption("TabSheet2"));
    PageControl1->setCurrentIndex(0);

    // Page 1: the clock type. Only the digital clock can be built.
    RadioButton1 =
        Place(new QRadioButton(Caption("RadioButton1"), TabSheet1), "RadioButton1", 56, 48, 241,
              17);
    RadioButton1->setChecked(true);
    RadioButton2 =
        Place(new QRadioButton(Caption("RadioButton2"), TabSheet1), "RadioButton2", 56, 80, 241,
              17);
    RadioButton2->setEnabled(false);
    OpenClockButton = Place(new QPushButton(Caption("OpenClockButton"), TabSheet1),
                            "OpenClockButton", 56, 128, 161, 25);
    OpenClockButton->setToolTip(QCoreApplication::translate("Captions", "書き出した時計ファイル (.scl) を開いて続きを編集します"));
    QWidget::setTabOrder(RadioButton1, RadioButton2);
    QWidget::setTabOrder(RadioButton2, OpenClockButton);

    // Page 2: the part pictures, the viewer and the transparent colour.
    QWidget* page2 = TabSheet3;
    Button9 = LoadButton(page2, "Button9", 16, 16, Background);
    Label1 = AutoSizeLabel(page2, "Label1", 16, 56, 48, 12);
    Button4 = LoadButton(page2, "Button4", 16, 72, TimeDigits);
    Button5 = LoadButton(page2, "Button5", 16, 104, TimeColon);
    Label2 = AutoSizeLabel(page2, "Label2", 16, 144, 48, 12);
    Button6 = LoadButton(page2, "Button6", 16, 160, DateDigits);
    Button7 = LoadButton(page2, "Button7", 16, 192, DateSlash);
    Button8 = LoadButton(page2, "Button8", 16, 224, Weekday);
    Label9 = AutoSizeLabel(page2, "Label9", 16, 264, 136, 12);
    Label4 = AutoSizeLabel(page2, "Label4", 16, 280, 144, 12);
    Image1 = Place(new TImage(page2), "Image1", 16, 296, 25, 25);
    SpeedButton1 = Place(new TSpeedButton(page2, 1), "SpeedButton1", 48, 296, 97, 25);
    SpeedButton1->setText(Caption("SpeedButton1"));
    Label3 = AutoSizeLabel(page2, "Label3", 168, 16, 291, 12);
    ListBox1 = Place(new TListBox(page2, 16), "ListBox1", 168, 32, 297, 105);
    Image2 = Place(new TImage(page2), "Image2", 168, 144, 297, 193);
    Button10 = Place(new QPushButton(Caption("Button10"), page2), "Button10", 16, 328, 129, 21);
    Button10->setToolTip(QCoreApplication::translate("Captions", "一覧で選んだパーツを、フォントから作ります"));
    Button11 = Place(new QPushButton(Caption("Button11"), page2), "Button11", 16, 356, 129, 21);
    auto* fitMenu = new QMenu(Button11);
    FitCoverAction = fitMenu->addAction(QCoreApplication::translate("Captions", "画面を覆う (はみ出す部分は切り取り)"));
    FitContainAction = fitMenu->addAction(QCoreApplication::translate("Captions", "画面に収める (余白は黒)"));
    Button11->setMenu(fitMenu);
    Button11->setToolTip(QCoreApplication::translate("Captions", "読み込んだ背景画像を 240 x 320 に合わせます"));
    ColourField = Place(new TColourField(QCoreApplication::translate("Captions", "透過色 (RRGGBB)"),
                                         QCoreApplication::translate("Captions", "色を選ぶ…"), page2),
                        "ColourField", 168, 348, 297, 21);
    QWidget::setTabOrder(Button4, Button5);
    QWidget::setTabOrder(Button5, Button6);
    QWidget::setTabOrder(Button6, Button7);
    QWidget::setTabOrder(Button7, Button8);
    QWidget::setTabOrder(Button8, ListBox1);
    QWidget::setTabOrder(ListBox1, Button9);
    QWidget::setTabOrder(Button9, Button10);
    QWidget::setTabOrder(SpeedButton1, Button11);

    // Page 3: the layout preview and the arrow buttons.
    QWidget* page3 = TabSheet4;
    Panel3 = Place(new QFrame(page3), "Panel3", 10, 10, 242, 322);
    Panel3->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel3->setLineWidth(1);
    Image3 = Place(new TPlacementView(Panel3), "Image3", 0, 0, kScreenWidth, kScreenHeight);
    Image3->GroupArea = [this](Group group) {
        const TRect area = GroupArea(Design, group);
        return QRect(area.Left, area.Top, area.Width(), area.Height());
    };

    GroupBox1 = Place(new QGroupBox(Caption("GroupBox1"), page3), "GroupBox1", 264, 16, 209, 137);
    const Qt::Alignment offsetAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    Label5 = FixedLabel(GroupBox1, "Label5", 8, 24, 65, 20, Caption("Label5"), offsetAlignment);
    Label6 = FixedLabel(GroupBox1, "Label6", 8, 56, 65, 20, Caption("Label6"), offsetAlignment);
    SpeedButton2 = ArrowButton(GroupBox1, "SpeedButton2", 128, 16, 1);
    SpeedButton3 = ArrowButton(GroupBox1, "SpeedButton3", 128, 96, 2);
    SpeedButton4 = ArrowButton(GroupBox1, "SpeedButton4", 88, 56, 3);
    SpeedButton5 = ArrowButton(GroupBox1, "SpeedButton5", 168, 56, 4);
    CentreTimeButton = Place(new QPushButton(Caption("CentreTimeButton"), GroupBox1),
                             "CentreTimeButton", 4, 96, 80, 25);
    CentreTimeButton->setToolTip(QCoreApplication::translate("Captions", "背景の左右中央に置きます"));

    GroupBox2 = Place(new QGroupBox(Caption("GroupBox2"), page3), "GroupBox2", 264, 160, 209, 137);
    Label7 = FixedLabel(GroupBox2, "Label7", 8, 24, 65, 20, Caption("Label7"), offsetAlignment);
    Label8 = FixedLabel(GroupBox2, "Label8", 8, 56, 65, 20, Caption("Label8"), offsetAlignment);
    SpeedButton6 = ArrowButton(GroupBox2, "SpeedButton6", 128, 16, 5);
    SpeedButton7 = ArrowButton(GroupBox2, "SpeedButton7", 128, 96, 6);
    SpeedButton8 = ArrowButton(GroupBox2, "SpeedButton8", 88, 56, 7);
    SpeedButton9 = ArrowButton(GroupBox2, "SpeedButton9", 168, 56, 8);
    CentreDateButton = Place(new QPushButton(Caption("CentreDateButton"), GroupBox2),
                             "CentreDateButton", 4, 96, 80, 25);
    CentreDateButton->setToolTip(CentreTimeButton->toolTip());

    PreviewTimeBox = Place(new QComboBox(page3), "PreviewTimeBox", 264, 306, 209, 22);
    PreviewTimeBox->addItem(QCoreApplication::translate("Captions", "見本"));
    PreviewTimeBox->addItem(QCoreApplication::translate("Captions", "現在時刻"));
    PreviewTimeBox->addItem(QCoreApplication::translate("Captions", "日時指定"));
    PreviewTimeBox->setToolTip(QCoreApplication::translate("Captions", "プレビューに表示する日時"));
    PreviewTimeEdit = Place(new QDateTimeEdit(page3), "PreviewTimeEdit", 264, 334, 209, 22);
    PreviewTimeEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    PreviewTimeEdit->setDateTime(QDateTime(QDate(2027, 12, 31), QTime(23, 59)));
    PreviewTimeEdit->setEnabled(false);
    QWidget::setTabOrder(Image3, GroupBox1);
    QWidget::setTabOrder(GroupBox1, GroupBox2);
    QWidget::setTabOrder(GroupBox2, PreviewTimeBox);
    QWidget::setTabOrder(PreviewTimeBox, PreviewTimeEdit);

    // Page 4: the export and the presenter.
    QWidget* page4 = TabSheet2;
    Button1 =
        Place(new QPushButton(Caption("Button1"), page4), "Button1", 160, 72, 161, 25);
    ExportResultLabel = Place(new QLabel(page4), "ExportResultLabel", 16, 104, 457, 16);
    ExportResultLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    Label10 = AutoSizeLabel(page4, "Label10", 88, 128, 316, 12);
    Label11 = AutoSizeLabel(page4, "Label11", 88, 144, 309, 12);
    Label12 = AutoSizeLabel(page4, "Label12", 88, 160, 98, 12);
    Label13 = AutoSizeLabel(page4, "Label13", 88, 256, 67, 12);
    Brellwick = Place(new TImage(page4), "Brellwick", 88, 274, kLogoWidth, kLogoHeight);
    Brellwick->SetPicture(MakePresenterLogo());
    Brellwick->setCursor(Qt::PointingHandCursor);
    BrellwickURL = FixedLabel(page4, "BrellwickURL", 88, 304, 307, 12, U(kPresenterAddress),
                              Qt::AlignHCenter | Qt::AlignVCenter);
    BrellwickURL->setCursor(Qt::PointingHandCursor);
    QFont addressFont(U(kWindowFontFace));
    addressFont.setPixelSize(kAddressFontPixels);
    BrellwickURL->setFont(addressFont);
    QPalette addressPalette = BrellwickURL->palette();
    addressPalette.setColor(QPalette::WindowText,
                            QColor(GetRValue(clNavy), GetGValue(clNavy), GetBValue(clNavy)));
    BrellwickURL->setPalette(addressPalette);
}

void TForm1::WireEvents() {
    for (QPushButton* button : LoadButtons()) {
        connect(button, &QPushButton::clicked, this,
                [this, button] { Dispatch([this, button] { Button3Click(button); }); });
    }
    connect(FitCoverAction, &QAction::triggered, this,
            [this] { Dispatch([this] { FitBackgroundClick(import::FitMode::Cover); }); });
    connect(FitContainAction, &QAction::triggered, this,
            [this] { Dispatch([this] { FitBackgroundClick(import::FitMode::Contain); }); });
    connect(ListBox1, &TListBox::Click, this,
            [this](QObject* sender) { Dispatch([this, sender] { ListBox1Click(sender); }); });
    connect(
        Image2, &TImage::MouseDown, this,
        [this](QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
            Dispatch([=, this] { Image2MouseDown(sender, button, shift, x, y); });
        });
    for (TSpeedButton* arrow : ArrowButtons()) {
        connect(arrow, &TSpeedButton::MouseDown, this,
                [this](QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                       int y) {
                    Dispatch([=, this] { SpeedButton2MouseDown(sender, button, shift, x, y); });
                });
        connect(arrow, &TSpeedButton::PointerLeft, this, [this] { Repeat.Leave(); });
        connect(arrow, &TSpeedButton::PointerEntered, this, [this] { Repeat.Enter(); });
        connect(arrow, &TSpeedButton::MouseUp, this,
                [this](QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                       int y) {
                    Dispatch([=, this] { SpeedButton2MouseUp(sender, button, shift, x, y); });
                });
    }
    connect(Image3, &TPlacementView::DragStarted, this, [this](Group group) {
        dragGesture_ = NewGesture();
        dragStart_ = Design.Offset(group);
    });
    connect(Image3, &TPlacementView::Dragged, this, [this](Group group, int dx, int dy) {
        Dispatch([=, this] { MoveGroup(group, dragStart_, dx, dy, dragGesture_); });
    });
    connect(Image3, &TPlacementView::KeyMove, this, [this](Group group, int dx, int dy, bool repeat) {
        const bool burst = repeat || (group == keyGroup_ && keyTimer_.isValid() &&
                                      keyTimer_.elapsed() < kKeyBurstMilliseconds);
        if (!burst) keyGesture_ = NewGesture();
        keyGroup_ = group;
        keyTimer_.start();
        Dispatch([=, this] { MoveGroup(group, Design.Offset(group), dx, dy, keyGesture_); });
    });
    connect(CentreTimeButton, &QPushButton::clicked, this,
            [this] { Dispatch([this] { CentreGroup(Group::Time); }); });
    connect(CentreDateButton, &QPushButton::clicked, this,
            [this] { Dispatch([this] { CentreGroup(Group::Date); }); });
    connect(PreviewTimeBox, &QComboBox::currentIndexChanged, this, [this](int choice) {
        PreviewTimeEdit->setEnabled(choice == ShowTypedTime);
        if (choice == ShowCurrentTime) {
            MinuteTick();
        } else {
            MinuteTimer->stop();
            Dispatch([this] { UpdatePreview(); });
        }
    });
    connect(PreviewTimeEdit, &QDateTimeEdit::dateTimeChanged, this,
            [this] { Dispatch([this] { UpdatePreview(); }); });
    // While the pick button is down, the viewer shows a cross to aim at a pixel with.
    connect(SpeedButton1, &QAbstractButton::toggled, this, [this](bool down) {
        if (down) {
            Image2->setCursor(Qt::CrossCursor);
        } else {
            Image2->unsetCursor();
        }
    });
    connect(OpenClockButton, &QPushButton::clicked, this,
            [this] { Dispatch([this] { OpenClockButtonClick(OpenClockButton); }); });
    connect(Button1, &QPushButton::clicked, this,
            [this] { Dispatch([this] { Button1Click(Button1); }); });
    connect(ColourField, &TColourField::ColourTyped, this,
            [this](TColor colour) { Dispatch([this, colour] { ColourTyped(colour); }); });
    connect(ColourField, &TColourField::DialogRequested, this, [this] {
        Dispatch([this] { ColourDialogClick(ColourField->Button); });
    });
    connect(Button10, &QPushButton::clicked, this,
            [this] { Dispatch([this] { Button10Click(Button10); }); });
    connect(Brellwick, &TImage::Click, this,
            [this](QObject* sender) { Dispatch([this, sender] { BrellwickClick(sender); }); });
}

std::array<TSpeedButton*, 8> TForm1::ArrowButtons() const {
    return {SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5,
            SpeedButton6, SpeedButton7, SpeedButton8, SpeedButton9};
}

std::array<QPushButton*, 6> TForm1::LoadButtons() const {
    return {Button9, Button4, Button5, Button6, Button7, Button8};
}

TColor TForm1::ButtonFaceColor() const {
    const QColor face = Image2->palette().color(QPalette::Button);
    return RGB(static_cast<uint8_t>(face.red()), static_cast<uint8_t>(face.green()),
               static_cast<uint8_t>(face.blue()));
}

// ---- Error display ----

void TForm1::Dispatch(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

void TForm1::ShowException(const std::exception& error) {
    // Taking the capture away releases a held arrow button, so the repeat stops (no step).
    Repeat.Cancel();
    for (TSpeedButton* arrow : ArrowButtons()) arrow->CancelCapture();
    dialogs_.ShowError(this, QGuiApplication::applicationDisplayName(),
                       QString::fromStdString(ErrorBoxText(error.what())));
}

// ---- Design state ----

void TForm1::FormCreate(QObject*) {
    // Six new part pictures, white as transparent colour, offsets and repeat state 0.
    Design = ClockDesign();
    Repeat = ArrowRepeat();
    UndoStack->clear();
    ListBox1->ClearItems();
    for (const PartCaption& part : kPartCaptions) ListBox1->AddItem(Translated(part.listLine));
    ShowOffsets();
    UpdatePreview();
    ColourField->ShowColour(Design.TransparentColor);
}

void TForm1::ShowOffsets() {
    Label5->setText(U(kOffsetLabelX) + QString::number(Design.Time.x));
    Label6->setText(U(kOffsetLabelY) + QString::number(Design.Time.y));
    Label7->setText(U(kOffsetLabelX) + QString::number(Design.Date.x));
    Label8->setText(U(kOffsetLabelY) + QString::number(Design.Date.y));
    UpdatePreview();
}

void TForm1::ShowDesign() {
    ShowOffsets();
    ListBox1Click(ListBox1);
    ColourField->ShowColour(Design.TransparentColor);
}

void TForm1::ChangeDesign(const QString& text, const std::function<void()>& change) {
    ClockDesign before = Design;
    change();
    if (Design == before) return;
    UndoStack->push(new DesignCommand(text, Design, std::move(before), Design,
                                      DesignCommand::kNoGesture, [this] { ShowDesign(); }));
}

void TForm1::MoveTo(const QString& text, const ClockDesign& moved, int64_t gesture) {
    if (moved == Design) {
        ShowOffsets();
        return;
    }
    UndoStack->push(new DesignCommand(text, Design, Design, moved, gesture, [this] { ShowOffsets(); }));
}

bool TForm1::IsModified() const {
    return !UndoStack->isClean();
}

bool TForm1::MayDiscardChanges() {
    if (!IsModified()) return true;
    const UnsavedChoice choice = dialogs_.AskUnsavedChanges(
        this, QGuiApplication::applicationDisplayName(),
        QCoreApplication::translate("Captions", "時計の変更が書き出されていません。書き出しますか?"));
    switch (choice) {
        case UnsavedChoice::Discard: return true;
        case UnsavedChoice::Cancel: return false;
        case UnsavedChoice::Export: break;
    }
    try {
        return ExportDesign();
    } catch (const std::exception& error) {
        ShowException(error);
        return false;
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    Repeat.Cancel();
    if (MayDiscardChanges()) {
        event->accept();
    } else {
        event->ignore();
    }
}

void TForm1::UpdatePreview() {
    RepaintOnExit repaint{Image1, Image3};
    qv::UpdatePreview(Design, Image1->Bitmap(), Image3->Bitmap(), ShownTime());
    DrawSwatchFrame(Image1->Bitmap());
}

PreviewTime TForm1::ShownTime() const {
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

void TForm1::MinuteTick() {
    if (PreviewTimeBox->currentIndex() != ShowCurrentTime) return;
    Dispatch([this] { UpdatePreview(); });
    // Wake again just after the next minute begins.
    const QTime now = Clock().time();
    const int intoMinute = now.second() * 1000 + now.msec();
    MinuteTimer->start(60000 - intoMinute + 20);
}

void TForm1::MoveGroup(Group group, Point from, int dx, int dy, int64_t gesture) {
    ClockDesign moved = Design;
    moved.Offset(group) = Design.MovedWithinBounds(from, dx, dy);
    MoveTo(QCoreApplication::translate("Captions", "移動"), moved, gesture);
}

void TForm1::CentreGroup(Group group) {
    ClockDesign moved = Design;
    qv::CentreGroup(moved, group);
    Image3->SelectGroup(group);
    MoveTo(QCoreApplication::translate("Captions", "中央へ移動"), moved, NewGesture());
}

// ---- Part loading, viewer and transparent colour ----

void TForm1::Button3Click(QObject* Sender) {
    const int32_t slot = TagOf(Sender);
    const std::optional<std::string> fileName =
        dialogs_.OpenPicture(this, ToQtNameFilters(OpenPictureFilter));
    if (fileName) {
        if (!LoadPartShowingErrors(static_cast<PartSlot>(slot), *fileName, import::FitMode::None)) return;
        ListBox1->SetItemIndex(slot);
        ListBox1Click(ListBox1);
    }
    UpdatePreview();
}

bool TForm1::LoadPartShowingErrors(PartSlot slot, const std::string& fileName, import::FitMode fit) {
    const QString part = Translated(kPartCaptions[static_cast<size_t>(slot)].listLine);
    const QString file = QString::fromStdString(fileName);
    PartLoadReport report;
    try {
        ChangeDesign(QCoreApplication::translate("Captions", "パーツの読み込み"),
                     [&] { report = Design.LoadPart(slot, fileName, fit); });
    } catch (const std::exception& error) {
        Repeat.Cancel();
        for (TSpeedButton* arrow : ArrowButtons()) arrow->CancelCapture();
        dialogs_.ShowError(this, QGuiApplication::applicationDisplayName(),
                           QCoreApplication::translate("Captions", "%1: %2\n%3").arg(part, file, QString::fromStdString(ErrorBoxText(error.what()))));
        return false;
    }
    if (report.chosenKeyInPicture) {
        const QString colour = HexColour(Design.TransparentColor);
        dialogs_.ShowWarning(this, QGuiApplication::applicationDisplayName(),
                             QCoreApplication::translate("Captions", "%1: %2\n不透明な画素に透過色 %3 が使われています。"
                                "その画素も透明になります。")
                                 .arg(part, file, colour));
    }
    return true;
}

void TForm1::FitBackgroundClick(import::FitMode mode) {
    const std::string& file = Design.Part(Background).file;
    if (file.empty()) {
        dialogs_.ShowError(this, QGuiApplication::applicationDisplayName(),
                           QCoreApplication::translate("Captions", "背景画像を読み込んでから合わせてください。"));
        return;
    }
    if (!LoadPartShowingErrors(Background, std::string(file), mode)) return;
    ListBox1->SetItemIndex(Background);
    ListBox1Click(ListBox1);
    UpdatePreview();
}

void TForm1::ListBox1Click(QObject*) {
    RepaintOnExit repaint{Image2};
    const int index = ListBox1->ItemIndex();
    const std::unique_ptr<TNkDIB> part =
        index >= 0 && index < kPartSlotCount ? SharedPicture(Design.Picture(static_cast<PartSlot>(index))) : nullptr;
    viewer_.Show(part.get(), Image2->Bitmap(), ButtonFaceColor());
}

void TForm1::Image2MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y) {
    if (!SpeedButton1->Down()) return;
    // The picture's own pixel under the point; beside the picture the button stays down.
    const std::optional<TColor> colour = viewer_.ColourAt(X, Y);
    if (!colour) return;
    ChangeDesign(QCoreApplication::translate("Captions", "透過色の選択"),
                 [&] { ChooseTransparentColor(Design, *colour); });
    SpeedButton1->SetDown(false);
    UpdatePreview();
}

void TForm1::ColourTyped(TColor colour) {
    ChangeDesign(QCoreApplication::translate("Captions", "透過色の選択"),
                 [&] { ChooseTransparentColor(Design, colour); });
    // Also when nothing changed: the field shows the colour in its own spelling again.
    ColourField->ShowColour(Design.TransparentColor);
    UpdatePreview();
}

void TForm1::ColourDialogClick(QObject*) {
    const std::optional<TColor> colour = dialogs_.ChooseColour(this, Design.TransparentColor);
    if (!colour) return;
    ChangeDesign(QCoreApplication::translate("Captions", "透過色の選択"),
                 [&] { ChooseTransparentColor(Design, *colour); });
    ColourField->ShowColour(Design.TransparentColor);
    UpdatePreview();
}

// ---- Arrow buttons ----

void TForm1::SpeedButton2MouseDown(QObject* Sender, Qt::MouseButton, Qt::KeyboardModifiers, int,
                                   int) {
    arrowGesture_ = NewGesture();
    Repeat.Press(TagOf(Sender));
}

void TForm1::SpeedButton2MouseUp(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    Repeat.Release([this](int32_t code) { StepArrow(code); });
}

void TForm1::StepArrow(int32_t code) {
    // The step codes of the arrow buttons' tags: 1..4 move the time up, down, left, right,
    // 5..8 the date.
    struct Step {
        Group group;
        int32_t dx, dy;
    };
    static constexpr Step kSteps[] = {{Group::Time, 0, -1}, {Group::Time, 0, 1}, {Group::Time, -1, 0},
                                      {Group::Time, 1, 0},  {Group::Date, 0, -1}, {Group::Date, 0, 1},
                                      {Group::Date, -1, 0}, {Group::Date, 1, 0}};
    if (code < 1 || code > 8) return;
    const Step& step = kSteps[code - 1];
    ClockDesign moved = Design;
    moved.Move(step.group, step.dx, step.dy);
    MoveTo(QCoreApplication::translate("Captions", "移動"), moved, arrowGesture_);
}

void TForm1::Timer1Timer(QObject*) {
    Repeat.Tick([this](int32_t code) { StepArrow(code); });
}

// ---- Export and presenter link ----

void TForm1::Button1Click(QObject*) {
    ExportDesign();
}

bool TForm1::OpenClock(const std::string& fileName) {
    if (!MayDiscardChanges()) return false;
    ClockDesign opened;
    try {
        opened = OpenClockFile(fileName);
    } catch (const std::exception& error) {
        ShowException(error);
        return false;
    }
    Repeat.Cancel();
    Design = std::move(opened);
    UndoStack->clear();
    ClockFileName = fileName;
    ExportResultLabel->clear();
    ExportResultLabel->setToolTip(QString());
    ShowDesign();
    PageControl1->setCurrentWidget(TabSheet4);
    return true;
}

void TForm1::OpenClockButtonClick(QObject*) {
    const std::optional<std::string> fileName =
        dialogs_.OpenPicture(this, ToQtNameFilters(Translated(kClockFileFilter).toStdString()));
    if (fileName) OpenClock(*fileName);
}

namespace {

// The local clock file among dragged data: exactly one file whose name ends in ".scl".
std::optional<std::string> DroppedClockFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return std::nullopt;
    const QUrl url = data->urls().first();
    if (!url.isLocalFile()) return std::nullopt;
    const QString file = url.toLocalFile();
    if (!file.endsWith(QStringLiteral(".") + QLatin1String(kClockFileSuffix), Qt::CaseInsensitive)) {
        return std::nullopt;
    }
    return file.toStdString();
}

}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (DroppedClockFile(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const std::optional<std::string> file = DroppedClockFile(event->mimeData());
    if (!file) return;
    event->acceptProposedAction();
    const std::string fileName = *file;
    // Opened once the drop has finished, so that questions and errors are not shown inside it.
    QTimer::singleShot(0, this, [this, fileName] { Dispatch([this, fileName] { OpenClock(fileName); }); });
}

bool TForm1::ExportDesign() {
    const QString warnings = ExportWarningsText();
    if (!warnings.isEmpty() &&
        !dialogs_.ConfirmExport(this, QGuiApplication::applicationDisplayName(), warnings)) {
        return false;
    }
    const std::optional<std::string> fileName = dialogs_.SaveClockFile(
        this, ToQtNameFilters(Translated(kClockFileFilter).toStdString()),
        QString::fromLatin1(kClockFileSuffix), QString::fromStdString(ClockFileName));
    if (!fileName) return false;
    WriteClockFile(Design, *fileName);
    UndoStack->setClean();
    ClockFileName = *fileName;
    const QFileInfo written(QString::fromStdString(*fileName));
    const QString path = QDir::toNativeSeparators(written.absoluteFilePath());
    const QString size = QLocale().toString(written.size());
    const QString text = QCoreApplication::translate("Captions", "書き出しました: %1 (%2 バイト)");
    // The folder's middle gives way when the line is too long; the tooltip holds all of it.
    const QFontMetrics metrics(ExportResultLabel->font());
    const int room = ExportResultLabel->width() - metrics.horizontalAdvance(text.arg(QString(), size));
    ExportResultLabel->setText(text.arg(metrics.elidedText(path, Qt::ElideMiddle, room), size));
    ExportResultLabel->setToolTip(text.arg(path, size));
    return true;
}

QString TForm1::ExportWarningsText() const {
    QStringList lines;
    for (const DesignWarning& w : CheckDesign(Design)) {
        const QString part = Translated(kPartCaptions[static_cast<size_t>(w.slot)].listLine);
        switch (w.kind) {
            case DesignWarningKind::PartNotLoaded:
                lines << QCoreApplication::translate("Captions", "・%1 が読み込まれていません。").arg(part);
                break;
            case DesignWarningKind::ColumnsDropped:
                lines << QCoreApplication::translate(
                             "Captions", "・%1 の幅 %2 は %3 文字で割り切れません。右端の %4 列は使われません。")
                             .arg(part)
                             .arg(w.width)
                             .arg(kPartSlots[static_cast<size_t>(w.slot)].glyphCount)
                             .arg(w.dropped);
                break;
            case DesignWarningKind::BackgroundNotScreenSize:
                lines << QCoreApplication::translate("Captions", "・背景画像が %1 x %2 です (画面は %3 x %4)。")
                             .arg(w.width)
                             .arg(w.height)
                             .arg(kScreenWidth)
                             .arg(kScreenHeight);
                break;
            case DesignWarningKind::GroupOutside:
                lines << QCoreApplication::translate("Captions", "・%1 が背景からはみ出しています。")
                             .arg(Caption(w.group == Group::Time ? "GroupBox1" : "GroupBox2"));
                break;
        }
    }
    if (lines.isEmpty()) return QString();
    return QCoreApplication::translate("Captions", "書き出す前に確認してください:") + QStringLiteral("\n\n") +
           lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n") +
           QCoreApplication::translate("Captions", "このまま書き出しますか?");
}

// ---- Parts from a font ----

void TForm1::Button10Click(QObject*) {
    const int index = ListBox1->ItemIndex();
    static constexpr std::optional<StripKind> kKinds[kPartSlotCount] = {
        std::nullopt, StripKind::TimeDigits, StripKind::TimeColon, StripKind::DateDigits,
        StripKind::DateSlash, StripKind::Weekday};
    if (index < 0 || index >= kPartSlotCount || !kKinds[index]) {
        dialogs_.ShowError(this, QGuiApplication::applicationDisplayName(),
                           QCoreApplication::translate("Captions", "文字から作るパーツ（背景画像以外）を一覧で選んでください。"));
        return;
    }
    const auto slot = static_cast<PartSlot>(index);
    TStripDialog dialog(*kKinds[index], Translated(kPartCaptions[static_cast<size_t>(slot)].listLine),
                        LastStripSettings, this);
    if (dialog.exec() != QDialog::Accepted || !dialog.HasStrip()) return;
    LastStripSettings = dialog.Settings();
    ChangeDesign(QCoreApplication::translate("Captions", "パーツの読み込み"), [&] {
        Design.LoadPart(slot, dialog.Strip());
        if (!Design.TransparentChosen) Design.TransparentColor = dialog.Key();
    });
    ListBox1Click(ListBox1);
    UpdatePreview();
}

void TForm1::BrellwickClick(QObject*) {
    dialogs_.StartDetached(QString::fromLatin1(kUrlOpener), {BrellwickURL->text()});
}

}  // namespace qv

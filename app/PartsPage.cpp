#include "app/PartsPage.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>

#include "app/Captions.h"
#include "app/PageLayout.h"

namespace qv {

namespace {

// The part viewer's designed size, and the two rows of buttons under it.
constexpr int kViewerWidth = 297;
constexpr int kViewerHeight = 193;
constexpr int kFirstRowTop = 328;
constexpr int kSecondRowTop = 356;

QPushButton* LoadButton(QWidget* parent, const char* name, int left, int top, PartSlot slot) {
    auto* button = Place(
        new QPushButton(Translated(kPartCaptions[static_cast<size_t>(slot)].loadButton), parent),
        name, left, top, 129, 25);
    SetTag(button, slot);
    return button;
}

}  // namespace

TPartsPage::TPartsPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TabSheet3"));
    Button9 = LoadButton(this, "Button9", 16, 16, Background);
    Label1 = AutoSizeLabel(this, "Label1", 16, 56, 48, 12);
    Button4 = LoadButton(this, "Button4", 16, 72, TimeDigits);
    Button5 = LoadButton(this, "Button5", 16, 104, TimeColon);
    Label2 = AutoSizeLabel(this, "Label2", 16, 144, 48, 12);
    Button6 = LoadButton(this, "Button6", 16, 160, DateDigits);
    Button7 = LoadButton(this, "Button7", 16, 192, DateSlash);
    Button8 = LoadButton(this, "Button8", 16, 224, Weekday);
    Label9 = AutoSizeLabel(this, "Label9", 16, 264, 136, 12);
    Label4 = AutoSizeLabel(this, "Label4", 16, 280, 144, 12);
    Image1 = Place(new TImage(this), "Image1", 16, 296, 25, 25);
    SpeedButton1 = Place(new TSpeedButton(this, 1), "SpeedButton1", 48, 296, 97, 25);
    SpeedButton1->setText(Caption("SpeedButton1"));
    Label3 = AutoSizeLabel(this, "Label3", 168, 8, 291, 12);
    ListBox1 = Place(new TListBox(this, 16), "ListBox1", 168, 22, 297, 105);
    for (const PartCaption& part : kPartCaptions) ListBox1->AddItem(Translated(part.listLine));
    Image2 = Place(new TImage(this), "Image2", 168, 132, kViewerWidth, kViewerHeight);
    // The part's pixels, sharp on any screen.
    Image2->ShowEnlarged(Image2->size(), WholeDeviceRatio(this));
    Button10 = Place(new QPushButton(Caption("Button10"), this), "Button10", 16, kFirstRowTop, 129, 21);
    Button10->setToolTip(QCoreApplication::translate("Captions", "一覧で選んだパーツを、フォントから作ります"));
    StyleButton = Place(new QPushButton(Caption("StyleButton"), this), "StyleButton", 168, kFirstRowTop, 129, 21);
    StyleButton->setToolTip(QCoreApplication::translate("Captions", "時刻と日付の文字をまとめて、ひとつの体裁で作ります"));
    Button11 = Place(new QPushButton(Caption("Button11"), this), "Button11", 16, kSecondRowTop, 129, 21);
    auto* fitMenu = new QMenu(Button11);
    FitCoverAction = fitMenu->addAction(QCoreApplication::translate("Captions", "画面を覆う (はみ出す部分は切り取り)"));
    FitContainAction = fitMenu->addAction(QCoreApplication::translate("Captions", "画面に収める (余白は黒)"));
    FitAsIsAction = fitMenu->addAction(QCoreApplication::translate("Captions", "そのまま (元の大きさ)"));
    auto* fitChoice = new QActionGroup(fitMenu);
    for (QAction* action : {FitCoverAction, FitContainAction, FitAsIsAction}) {
        action->setCheckable(true);
        fitChoice->addAction(action);
    }
    FitCoverAction->setChecked(true);
    Button11->setMenu(fitMenu);
    Button11->setToolTip(QCoreApplication::translate("Captions", "読み込んだ背景画像を 240 x 320 に合わせます"));
    ColourField = Place(new TColourField(QCoreApplication::translate("Captions", "透過色 (RRGGBB)"),
                                         QCoreApplication::translate("Captions", "色を選ぶ…"), this),
                        "ColourField", 168, kSecondRowTop, 297, 21);
    QWidget::setTabOrder(Button4, Button5);
    QWidget::setTabOrder(Button5, Button6);
    QWidget::setTabOrder(Button6, Button7);
    QWidget::setTabOrder(Button7, Button8);
    QWidget::setTabOrder(Button8, ListBox1);
    QWidget::setTabOrder(ListBox1, Button9);
    QWidget::setTabOrder(Button9, Button10);
    QWidget::setTabOrder(Button10, StyleButton);
    QWidget::setTabOrder(SpeedButton1, Button11);

    for (QPushButton* button : LoadButtons()) {
        connect(button, &QPushButton::clicked, this,
                [this, button] { emit LoadRequested(TagOf(button)); });
    }
    connect(FitCoverAction, &QAction::triggered, this,
            [this] { emit FitRequested(import::FitMode::Cover); });
    connect(FitContainAction, &QAction::triggered, this,
            [this] { emit FitRequested(import::FitMode::Contain); });
    connect(FitAsIsAction, &QAction::triggered, this,
            [this] { emit FitRequested(import::FitMode::None); });
    connect(ListBox1, &TListBox::Click, this, &TPartsPage::PartClicked);
    connect(Image2, &TImage::MouseDown, this,
            [this](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
                ViewerMouseDown(x, y);
            });
    // While the pick button is down, the viewer shows a cross to aim at a pixel with.
    connect(SpeedButton1, &QAbstractButton::toggled, this, [this](bool down) {
        if (down) {
            Image2->setCursor(Qt::CrossCursor);
        } else {
            Image2->unsetCursor();
        }
    });
    connect(ColourField, &TColourField::ColourTyped, this, &TPartsPage::ColourTyped);
    connect(ColourField, &TColourField::DialogRequested, this, &TPartsPage::ColourDialogRequested);
    connect(Button10, &QPushButton::clicked, this, &TPartsPage::FromFontRequested);
    connect(StyleButton, &QPushButton::clicked, this, &TPartsPage::StyleRequested);
}

void TPartsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The viewer takes the room a larger window gives; the rows under it move down with it.
    const QSize grown = (size() - QSize(kDesignedPageWidth, kDesignedPageHeight)).expandedTo(QSize(0, 0));
    const QSize viewer = QSize(kViewerWidth, kViewerHeight) + grown;
    for (QWidget* below : {static_cast<QWidget*>(Button10), static_cast<QWidget*>(StyleButton)}) {
        below->move(below->x(), kFirstRowTop + grown.height());
    }
    for (QWidget* below : {static_cast<QWidget*>(Button11), static_cast<QWidget*>(ColourField)}) {
        below->move(below->x(), kSecondRowTop + grown.height());
    }
    if (viewer == Image2->size()) return;
    Image2->ShowEnlarged(viewer, WholeDeviceRatio(this));
    emit ViewerResized();
}

std::array<QPushButton*, 6> TPartsPage::LoadButtons() const {
    return {Button9, Button4, Button5, Button6, Button7, Button8};
}

std::optional<PartSlot> TPartsPage::SelectedSlot() const {
    const int index = ListBox1->ItemIndex();
    if (index < 0 || index >= kPartSlotCount) return std::nullopt;
    return static_cast<PartSlot>(index);
}

void TPartsPage::SelectPart(PartSlot slot) {
    ListBox1->SetItemIndex(slot);
}

void TPartsPage::ShowPart(TGraphic* part) {
    RepaintOnExit repaint{Image2};
    viewer_.Show(part, Image2->Bitmap(), ButtonFaceColor());
}

import::FitMode TPartsPage::LoadFit() const {
    if (FitContainAction->isChecked()) return import::FitMode::Contain;
    if (FitAsIsAction->isChecked()) return import::FitMode::None;
    return import::FitMode::Cover;
}

TColor TPartsPage::ButtonFaceColor() const {
    const QColor face = Image2->palette().color(QPalette::Button);
    return RGB(static_cast<uint8_t>(face.red()), static_cast<uint8_t>(face.green()),
               static_cast<uint8_t>(face.blue()));
}

void TPartsPage::ViewerMouseDown(int x, int y) {
    if (!SpeedButton1->Down()) return;
    // The picture's own pixel under the point; beside the picture the button stays down.
    const std::optional<TColor> colour = viewer_.ColourAt(x, y);
    if (colour) emit ColourPicked(*colour);
}

}  // namespace qv

/*
 * Builds the page on which a clock's part pictures are loaded, viewed, fitted and given a
 * transparent colour. The constructor places the controls and turns their clicks into signals; the
 * page changes no design itself, so the receiver of a signal does the work and hands the resulting
 * picture back through ShowPart. ShowPart must run before a colour can be picked, because
 * ViewerMouseDown asks the same viewer_ which pixel was drawn under the mouse. PartSlot ties the
 * rest together: it indexes the caption table, is the tag of each load button and is the row in
 * the part list.
 */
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
// At the designed size the viewer ends at 132 + 193 = 325, three pixels above the first row; the
// second row ends at 356 + 21 = 377, just inside the page height of 378. A change to one of these
// numbers has to keep that fit.
constexpr int kFirstRowTop = 328;
constexpr int kSecondRowTop = 356;

QPushButton* LoadButton(QWidget* parent, const char* name, int left, int top, PartSlot slot) {
    auto* button = Place(
        new QPushButton(Translated(kPartCaptions[static_cast<size_t>(slot)].loadButton), parent),
        name, left, top, 129, 25);
    // The click handler reads the slot back from this tag, so a button without it could not say
    // which part to load.
    SetTag(button, slot);
    return button;
}

}  // namespace

PartSettingsPage::PartSettingsPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TabSheet3"));
    LoadBackgroundButton = LoadButton(this, "Button9", 16, 16, Background);
    TimeLabel = AutoSizeLabel(this, "Label1", 16, 56, 48, 12);
    LoadTimeDigitsButton = LoadButton(this, "Button4", 16, 72, TimeDigits);
    LoadTimeColonButton = LoadButton(this, "Button5", 16, 104, TimeColon);
    DateLabel = AutoSizeLabel(this, "Label2", 16, 144, 48, 12);
    LoadDateDigitsButton = LoadButton(this, "Button6", 16, 160, DateDigits);
    LoadDateSlashButton = LoadButton(this, "Button7", 16, 192, DateSlash);
    LoadWeekdayButton = LoadButton(this, "Button8", 16, 224, Weekday);
    PickHintLabel = AutoSizeLabel(this, "Label9", 16, 264, 136, 12);
    PickClickLabel = AutoSizeLabel(this, "Label4", 16, 280, 144, 12);
    ColourSwatch = Place(new TImage(this), "Image1", 16, 296, 25, 25);
    PickColourButton = Place(new TSpeedButton(this, 1), "SpeedButton1", 48, 296, 97, 25);
    PickColourButton->setText(Caption("SpeedButton1"));
    PartListHint = AutoSizeLabel(this, "Label3", 168, 8, 291, 12);
    PartList = Place(new TListBox(this, 16), "ListBox1", 168, 22, 297, 105);
    // Rows are added in the order of kPartCaptions, which must stay the order of PartSlot, since
    // SelectedSlot casts the row number straight to a slot.
    for (const PartCaption& part : kPartCaptions) PartList->AddItem(Translated(part.listLine));
    ViewerImage = Place(new TImage(this), "Image2", 168, 132, kViewerWidth, kViewerHeight);
    // The part's pixels, sharp on any screen.
    ViewerImage->ShowEnlarged(ViewerImage->size(), WholeDeviceRatio(this));
    FromFontButton = Place(new QPushButton(Caption("Button10"), this), "Button10", 16, kFirstRowTop, 129, 21);
    FromFontButton->setToolTip(QCoreApplication::translate("Captions", "一覧で選んだパーツを、フォントから作ります"));
    StyleButton = Place(new QPushButton(Caption("StyleButton"), this), "StyleButton", 168, kFirstRowTop, 129, 21);
    StyleButton->setToolTip(QCoreApplication::translate("Captions", "時刻と日付の文字をまとめて、ひとつの体裁で作ります"));
    FitButton = Place(new QPushButton(Caption("Button11"), this), "Button11", 16, kSecondRowTop, 129, 21);
    auto* fitMenu = new QMenu(FitButton);
    FitCoverAction = fitMenu->addAction(QCoreApplication::translate("Captions", "画面を覆う (はみ出す部分は切り取り)"));
    FitContainAction = fitMenu->addAction(QCoreApplication::translate("Captions", "画面に収める (余白は黒)"));
    FitAsIsAction = fitMenu->addAction(QCoreApplication::translate("Captions", "そのまま (元の大きさ)"));
    // An action group is exclusive by default, so checking one way of fitting unchecks the others,
    // and LoadFit finds a single answer.
    auto* fitChoice = new QActionGroup(fitMenu);
    for (QAction* action : {FitCoverAction, FitContainAction, FitAsIsAction}) {
        action->setCheckable(true);
        fitChoice->addAction(action);
    }
    FitCoverAction->setChecked(true);
    FitButton->setMenu(fitMenu);
    FitButton->setToolTip(QCoreApplication::translate("Captions", "読み込んだ背景画像を 240 x 320 に合わせます"));
    ColourField = Place(new HexColourField(QCoreApplication::translate("Captions", "透過色 (RRGGBB)"),
                                         QCoreApplication::translate("Captions", "色を選ぶ…"), this),
                        "ColourField", 168, kSecondRowTop, 297, 21);
    // Each call puts the second control right after the first in the focus order, so the chain has
    // to run from front to back. It moves the background button, created first, behind the part
    // list.
    QWidget::setTabOrder(LoadTimeDigitsButton, LoadTimeColonButton);
    QWidget::setTabOrder(LoadTimeColonButton, LoadDateDigitsButton);
    QWidget::setTabOrder(LoadDateDigitsButton, LoadDateSlashButton);
    QWidget::setTabOrder(LoadDateSlashButton, LoadWeekdayButton);
    QWidget::setTabOrder(LoadWeekdayButton, PartList);
    QWidget::setTabOrder(PartList, LoadBackgroundButton);
    QWidget::setTabOrder(LoadBackgroundButton, FromFontButton);
    QWidget::setTabOrder(FromFontButton, StyleButton);
    QWidget::setTabOrder(PickColourButton, FitButton);

    // The slot comes from the button's tag, so the order of LoadButtons does not matter here.
    for (QPushButton* button : LoadButtons()) {
        connect(button, &QPushButton::clicked, this,
                [this, button] { emit LoadRequested(TagOf(button)); });
    }
    // The signal is triggered rather than toggled: it fires for the user's choice, also when the
    // checked entry is chosen again, but not when code calls setChecked.
    connect(FitCoverAction, &QAction::triggered, this,
            [this] { emit FitRequested(import::FitMode::Cover); });
    connect(FitContainAction, &QAction::triggered, this,
            [this] { emit FitRequested(import::FitMode::Contain); });
    connect(FitAsIsAction, &QAction::triggered, this,
            [this] { emit FitRequested(import::FitMode::None); });
    connect(PartList, &TListBox::Click, this, &PartSettingsPage::PartClicked);
    connect(ViewerImage, &TImage::MouseDown, this,
            [this](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
                ViewerMouseDown(x, y);
            });
    // While the pick button is down, the viewer shows a cross to aim at a pixel with.
    connect(PickColourButton, &QAbstractButton::toggled, this, [this](bool down) {
        if (down) {
            ViewerImage->setCursor(Qt::CrossCursor);
        } else {
            ViewerImage->unsetCursor();
        }
    });
    connect(ColourField, &HexColourField::ColourTyped, this, &PartSettingsPage::ColourTyped);
    connect(ColourField, &HexColourField::DialogRequested, this, &PartSettingsPage::ColourDialogRequested);
    connect(FromFontButton, &QPushButton::clicked, this, &PartSettingsPage::FromFontRequested);
    connect(StyleButton, &QPushButton::clicked, this, &PartSettingsPage::StyleRequested);
}

void PartSettingsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The viewer takes the room a larger window gives; the rows under it move down with it.
    const QSize grown = (size() - QSize(kDesignedPageWidth, kDesignedPageHeight)).expandedTo(QSize(0, 0));
    const QSize viewer = QSize(kViewerWidth, kViewerHeight) + grown;
    for (QWidget* below : {static_cast<QWidget*>(FromFontButton), static_cast<QWidget*>(StyleButton)}) {
        below->move(below->x(), kFirstRowTop + grown.height());
    }
    for (QWidget* below : {static_cast<QWidget*>(FitButton), static_cast<QWidget*>(ColourField)}) {
        below->move(below->x(), kSecondRowTop + grown.height());
    }
    // Without a new viewer size there is nothing to redraw, and no signal goes out.
    if (viewer == ViewerImage->size()) return;
    ViewerImage->ShowEnlarged(viewer, WholeDeviceRatio(this));
    // The page keeps no pointer to the part, so the receiver has to call ShowPart again to have it
    // drawn for the new size.
    emit ViewerResized();
}

std::array<QPushButton*, 6> PartSettingsPage::LoadButtons() const {
    return {LoadBackgroundButton, LoadTimeDigitsButton, LoadTimeColonButton, LoadDateDigitsButton, LoadDateSlashButton, LoadWeekdayButton};
}

// Gives nothing when no row is selected (a negative index) or the row lies outside the slots, so
// callers must check before using the slot.
std::optional<PartSlot> PartSettingsPage::SelectedSlot() const {
    const int index = PartList->ItemIndex();
    if (index < 0 || index >= kPartSlotCount) return std::nullopt;
    return static_cast<PartSlot>(index);
}

void PartSettingsPage::SelectPart(PartSlot slot) {
    PartList->SetItemIndex(slot);
}

void PartSettingsPage::ShowPart(TGraphic* part) {
    // Declared before the drawing, so that the viewer is repainted even if Show throws.
    RepaintOnExit repaint{ViewerImage};
    viewer_.Show(part, ViewerImage->Bitmap(), ButtonFaceColor());
}

import::FitMode PartSettingsPage::LoadFit() const {
    // Cover is both the entry checked at first and the answer when neither of the other two is
    // checked.
    if (FitContainAction->isChecked()) return import::FitMode::Contain;
    if (FitAsIsAction->isChecked()) return import::FitMode::None;
    return import::FitMode::Cover;
}

TColor PartSettingsPage::ButtonFaceColor() const {
    // Read from the palette at each call, so a changed palette shows with the next ShowPart.
    const QColor face = ViewerImage->palette().color(QPalette::Button);
    return RGB(static_cast<uint8_t>(face.red()), static_cast<uint8_t>(face.green()),
               static_cast<uint8_t>(face.blue()));
}

// Any mouse button picks, as the connection drops the button and the modifiers. A 10 x 10 picture
// is shown at 40 x 40, so a click at x = 13 takes column 27 * 10 / 80 = 3, while one at x = 50
// lies beside the picture and emits nothing.
void PartSettingsPage::ViewerMouseDown(int x, int y) {
    if (!PickColourButton->Down()) return;
    // The picture's own pixel under the point; beside the picture the button stays down.
    const std::optional<TColor> colour = viewer_.ColourAt(x, y);
    if (colour) emit ColourPicked(*colour);
}

}  // namespace qv

#include "app/pQuorvaneMainForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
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

#include <memory>
#include <optional>
#include <vector>

#include "app/Artwork.h"
#include "app/Captions.h"
#include "app/ClockDrop.h"
#include "app/DesignUndo.h"
#include "app/ExportWarnings.h"
#include "app/PageLayout.h"
#include "clock/ClockFile.h"
#include "clock/ClockFileDesign.h"
#include "clock/Preview.h"
#include "platform/Exceptions.h"

namespace qv {

namespace {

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
    setWindowTitle(QString::fromUtf8(kApplicationTitle));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientWidth, kClientHeight);
    setWindowIcon(QIcon(QPixmap::fromImage(MakeWindowIcon())));
    setAcceptDrops(true);

    QFont windowFont(QString::fromUtf8(kWindowFontFace));
    windowFont.setPixelSize(kWindowFontPixels);
    setFont(windowFont);

    // The window is painted in the button-face colour.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);

    OpenPictureFilter = LoadablePictureFilter();

    PageControl1 = Place(new QTabWidget(this), "PageControl1", 0, 0, 489, 405);
    auto* tabStyle = new TabBarStyle;
    tabStyle->setParent(PageControl1);
    PageControl1->tabBar()->setStyle(tabStyle);
    PageControl1->setUsesScrollButtons(false);
    // Each page is built inside the window, with the window's font, and then goes into its tab.
    TypePage = new TTypePage(this);
    PartsPage = new TPartsPage(this);
    PlacementPage = new TPlacementPage(Design, this);
    ExportPage = new TExportPage(this);
    for (QWidget* page : std::initializer_list<QWidget*>{TypePage, PartsPage, PlacementPage, ExportPage}) {
        PageControl1->addTab(page, Caption(page->objectName().toLatin1().constData()));
    }
    PageControl1->setCurrentIndex(0);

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

    WireEvents();
    Dispatch([this] { FormCreate(this); });
}

TForm1::~TForm1() = default;

void TForm1::WireEvents() {
    // Every request of a page runs as one event handler: its errors go to the error display.
    const auto handle = [this](auto handler) {
        return [this, handler](auto... args) { Dispatch([&] { handler(args...); }); };
    };
    connect(UndoAction, &QAction::triggered, this, [this] { Dispatch([this] { UndoStack->undo(); }); });
    connect(RedoAction, &QAction::triggered, this, [this] { Dispatch([this] { UndoStack->redo(); }); });

    connect(TypePage, &TTypePage::OpenClockRequested, this,
            handle([this] { OpenClockButtonClick(TypePage->OpenClockButton); }));

    connect(PartsPage, &TPartsPage::LoadRequested, this,
            handle([this](int slot) { LoadPartClick(static_cast<PartSlot>(slot)); }));
    connect(PartsPage, &TPartsPage::FitRequested, this,
            handle([this](import::FitMode mode) { FitBackgroundClick(mode); }));
    connect(PartsPage, &TPartsPage::PartClicked, this,
            handle([this] { ListBox1Click(PartsPage->ListBox1); }));
    connect(PartsPage, &TPartsPage::ColourPicked, this,
            handle([this](TColor colour) { ColourPicked(colour); }));
    connect(PartsPage, &TPartsPage::ColourTyped, this,
            handle([this](TColor colour) { ColourTyped(colour); }));
    connect(PartsPage, &TPartsPage::ColourDialogRequested, this,
            handle([this] { ColourDialogClick(PartsPage->ColourField->Button); }));
    connect(PartsPage, &TPartsPage::FromFontRequested, this,
            handle([this] { Button10Click(PartsPage->Button10); }));

    connect(PlacementPage, &TPlacementPage::MoveRequested, this,
            handle([this](Group group, Point from, int dx, int dy, qint64 gesture) {
                MoveGroup(group, from, dx, dy, gesture);
            }));
    connect(PlacementPage, &TPlacementPage::StepRequested, this,
            handle([this](int code, qint64 gesture) { StepArrow(code, gesture); }));
    connect(PlacementPage, &TPlacementPage::CentreRequested, this,
            handle([this](Group group, qint64 gesture) { CentreGroup(group, gesture); }));
    connect(PlacementPage, &TPlacementPage::PreviewTimeChanged, this,
            handle([this] { UpdatePreview(); }));

    connect(ExportPage, &TExportPage::ExportRequested, this,
            handle([this] { Button1Click(ExportPage->Button1); }));
    connect(ExportPage, &TExportPage::AddressClicked, this, handle([this](const QString& address) {
                dialogs_.StartDetached(QString::fromLatin1(kUrlOpener), {address});
            }));
}

// ---- Error display ----

void TForm1::Dispatch(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

void TForm1::ShowError(const QString& text) {
    PlacementPage->CancelArrows();
    dialogs_.ShowError(this, QGuiApplication::applicationDisplayName(), text);
}

void TForm1::ShowException(const std::exception& error, const QString& part, const QString& file) {
    const QString message = ErrorText(error);
    ShowError(part.isEmpty() ? message
                             : QCoreApplication::translate("Captions", "%1: %2\n%3").arg(part, file, message));
}

// ---- Design state ----

void TForm1::FormCreate(QObject*) {
    // Six new part pictures, white as transparent colour, offsets and repeat state 0.
    Design = ClockDesign();
    PlacementPage->Repeat = ArrowRepeat();
    UndoStack->clear();
    ShowOffsets();
    PartsPage->ColourField->ShowColour(Design.TransparentColor);
}

void TForm1::ShowOffsets() {
    PlacementPage->ShowOffsets();
    UpdatePreview();
}

void TForm1::ShowDesign() {
    ShowOffsets();
    ListBox1Click(PartsPage->ListBox1);
    PartsPage->ColourField->ShowColour(Design.TransparentColor);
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
    PlacementPage->Repeat.Cancel();
    if (MayDiscardChanges()) {
        event->accept();
    } else {
        event->ignore();
    }
}

void TForm1::UpdatePreview() {
    TImage* swatch = PartsPage->Image1;
    TPlacementView* preview = PlacementPage->Image3;
    RepaintOnExit repaint{swatch, preview};
    qv::UpdatePreview(Design, swatch->Bitmap(), preview->Bitmap(), PlacementPage->ShownTime());
    DrawSwatchFrame(swatch->Bitmap());
}

// ---- Moves ----

void TForm1::MoveGroup(Group group, Point from, int dx, int dy, int64_t gesture) {
    ClockDesign moved = Design;
    moved.Offset(group) = Design.MovedWithinBounds(from, dx, dy);
    MoveTo(QCoreApplication::translate("Captions", "移動"), moved, gesture);
}

void TForm1::CentreGroup(Group group, int64_t gesture) {
    ClockDesign moved = Design;
    qv::CentreGroup(moved, group);
    MoveTo(QCoreApplication::translate("Captions", "中央へ移動"), moved, gesture);
}

void TForm1::StepArrow(int32_t code, int64_t gesture) {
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
    MoveTo(QCoreApplication::translate("Captions", "移動"), moved, gesture);
}

// ---- Part loading, viewer and transparent colour ----

void TForm1::LoadPartClick(PartSlot slot) {
    const std::optional<std::string> fileName =
        dialogs_.OpenPicture(this, ToQtNameFilters(OpenPictureFilter));
    if (fileName) {
        if (!LoadPartShowingErrors(slot, *fileName, import::FitMode::None)) return;
        PartsPage->SelectPart(slot);
        ListBox1Click(PartsPage->ListBox1);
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
        ShowException(error, part, file);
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
        ShowError(QCoreApplication::translate("Captions", "背景画像を読み込んでから合わせてください。"));
        return;
    }
    if (!LoadPartShowingErrors(Background, std::string(file), mode)) return;
    PartsPage->SelectPart(Background);
    ListBox1Click(PartsPage->ListBox1);
    UpdatePreview();
}

void TForm1::ListBox1Click(QObject*) {
    const std::optional<PartSlot> slot = PartsPage->SelectedSlot();
    const std::unique_ptr<TNkDIB> picture = slot ? SharedPicture(Design.Picture(*slot)) : nullptr;
    PartsPage->ShowPart(picture.get());
}

void TForm1::ColourPicked(TColor colour) {
    ChangeDesign(QCoreApplication::translate("Captions", "透過色の選択"), [&] { ChooseTransparentColour(Design, colour); });
    PartsPage->SpeedButton1->SetDown(false);
    UpdatePreview();
}

void TForm1::ColourTyped(TColor colour) {
    ChangeDesign(QCoreApplication::translate("Captions", "透過色の選択"), [&] { ChooseTransparentColour(Design, colour); });
    // Also when nothing changed: the field shows the colour in its own spelling again.
    PartsPage->ColourField->ShowColour(Design.TransparentColor);
    UpdatePreview();
}

void TForm1::ColourDialogClick(QObject*) {
    const std::optional<TColor> colour = dialogs_.ChooseColour(this, Design.TransparentColor);
    if (!colour) return;
    ColourTyped(*colour);
}

// ---- Open, export and drops ----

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
    PlacementPage->Repeat.Cancel();
    Design = std::move(opened);
    UndoStack->clear();
    ClockFileName = fileName;
    ExportPage->ClearExported();
    ShowDesign();
    PageControl1->setCurrentWidget(PlacementPage);
    return true;
}

void TForm1::OpenClockButtonClick(QObject*) {
    const std::optional<std::string> fileName =
        dialogs_.OpenPicture(this, ToQtNameFilters(Translated(kClockFileFilter).toStdString()));
    if (fileName) OpenClock(*fileName);
}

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
    const QString warnings = ExportWarningsText(Design);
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
    ExportPage->ShowExported(*fileName);
    return true;
}

// ---- Autosave hooks ----

project::Project TForm1::CurrentProject() const {
    project::Project current{Design, {}};
    using Mode = project::PreviewChoice::Mode;
    switch (PlacementPage->PreviewTimeBox->currentIndex()) {
        case TPlacementPage::ShowCurrentTime: current.preview.mode = Mode::Now; break;
        case TPlacementPage::ShowTypedTime: current.preview.mode = Mode::At; break;
        default: current.preview.mode = Mode::Sample; break;
    }
    // The typed date and time are kept whichever is shown, as the page keeps them.
    const QDateTime typed = PlacementPage->PreviewTimeEdit->dateTime();
    current.preview.year = typed.date().year();
    current.preview.month = typed.date().month();
    current.preview.day = typed.date().day();
    current.preview.hour = typed.time().hour();
    current.preview.minute = typed.time().minute();
    return current;
}

void TForm1::TakeRestoredWork(const project::Project& restored) {
    PlacementPage->Repeat.Cancel();
    Design = restored.design;
    const project::PreviewChoice& preview = restored.preview;
    PlacementPage->PreviewTimeEdit->setDateTime(
        QDateTime(QDate(preview.year, preview.month, preview.day), QTime(preview.hour, preview.minute)));
    using Mode = project::PreviewChoice::Mode;
    PlacementPage->PreviewTimeBox->setCurrentIndex(preview.mode == Mode::Now  ? TPlacementPage::ShowCurrentTime
                                                   : preview.mode == Mode::At ? TPlacementPage::ShowTypedTime
                                                                              : TPlacementPage::ShowSample);
    UndoStack->clear();
    UndoStack->resetClean();  // modified: nothing on disk holds it but the autosave
    ClockFileName.clear();
    ExportPage->ClearExported();
    ShowDesign();
}

// ---- Parts from a font ----

void TForm1::Button10Click(QObject*) {
    static constexpr std::optional<StripKind> kKinds[kPartSlotCount] = {
        std::nullopt, StripKind::TimeDigits, StripKind::TimeColon, StripKind::DateDigits,
        StripKind::DateSlash, StripKind::Weekday};
    const std::optional<PartSlot> slot = PartsPage->SelectedSlot();
    if (!slot || !kKinds[*slot]) {
        ShowError(QCoreApplication::translate("Captions", "文字から作るパーツ（背景画像以外）を一覧で選んでください。"));
        return;
    }
    TStripDialog dialog(*kKinds[*slot], Translated(kPartCaptions[static_cast<size_t>(*slot)].listLine),
                        LastStripSettings, this);
    if (dialog.exec() != QDialog::Accepted || !dialog.HasStrip()) return;
    LastStripSettings = dialog.Settings();
    ChangeDesign(QCoreApplication::translate("Captions", "パーツの読み込み"), [&] {
        Design.LoadPart(*slot, dialog.Strip());
        if (!Design.TransparentChosen) Design.TransparentColor = dialog.Key();
    });
    ListBox1Click(PartsPage->ListBox1);
    UpdatePreview();
}

}  // namespace qv

/*
 * Runs the editor's main window: it holds the Design, the document's file names and the undo
 * stack, and turns requests of the four pages, shortcuts and drops into changes of them.
 * WireEvents connects the requests, mostly through Dispatch, which shows exceptions as messages.
 * Edits go through ChangeDesign or MoveTo, which push undo steps; opening or restoring a face
 * replaces Design directly and clears the stack. Slow picture work runs in Work on copies, and its
 * result is taken over here. Framing holds a photo view apart from Design until the gesture ends.
 * The stack's clean state decides the title's mark and the unsaved question.
 */
#include "app/pQuorvaneMainForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QResizeEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDragEnterEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>

#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "app/Artwork.h"
#include "app/Captions.h"
#include "app/ClockDrop.h"
#include "app/DesignUndo.h"
#include "app/ExportWarnings.h"
#include "app/Language.h"
#include "app/PageLayout.h"
#include "app/RecentFiles.h"
#include "app/StyleDialog.h"
#include "clock/ClockFile.h"
#include "clock/ClockFileDesign.h"
#include "clock/FaceStyle.h"
#include "clock/PartLoader.h"
#include "clock/Preview.h"
#include "clock/Screen.h"
#include "platform/Exceptions.h"

namespace qv {

namespace {

// The page tabs with the narrow side padding of the window's design, so that all four tabs
// stand side by side within the window's width.
class TabBarStyle : public QProxyStyle {
public:
    // Qt adds this metric to a tab's width as the space of both sides together, so 6 pixels a side
    // are returned as 12; every other metric comes from the base style.
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_TabBarTabHSpace) return kTabSidePadding * 2;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    static constexpr int kTabSidePadding = 6;
};

// The file's name with its extension replaced by suffix (".quorvane"), in the same folder:
// where a project made from a clock file, or a clock file exported from a project, is proposed.
QString BesideWithSuffix(const std::string& file, const QString& suffix) {
    const QFileInfo info(QString::fromStdString(file));
    // completeBaseName() drops only what follows the last dot: face.v2.scl with ".quorvane"
    // becomes face.v2.quorvane in the same folder.
    return info.dir().filePath(info.completeBaseName() + suffix);
}

}  // namespace

TForm1::TForm1(DialogProvider& dialogs, QWidget* parent) : QWidget(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(kApplicationTitle));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    // Opens at its designed size, which is also the smallest; larger, the preview grows.
    setMinimumSize(kClientWidth, kClientHeight);
    // This runs before PageControl1 exists. Qt holds back the resize event of a hidden window
    // until it is shown, so resizeEvent finds the tab control there.
    resize(kClientWidth, kClientHeight);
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

    PageControl1 = Place(new QTabWidget(this), "PageControl1", 0, 0, kClientWidth, kPageControlHeight);
    auto* tabStyle = new TabBarStyle;
    // setStyle() does not take ownership; the parent deletes the style together with the tab
    // control.
    tabStyle->setParent(PageControl1);
    PageControl1->tabBar()->setStyle(tabStyle);
    PageControl1->setUsesScrollButtons(false);
    // Each page is built inside the window, with the window's font, and then goes into its tab.
    TypePage = new TTypePage(this);
    PartsPage = new TPartsPage(this);
    PlacementPage = new TPlacementPage(Design, this);
    ExportPage = new TExportPage(this);
    // This order is the order of the tabs, and each page's object name is the key of its tab
    // caption.
    for (QWidget* page : std::initializer_list<QWidget*>{TypePage, PartsPage, PlacementPage, ExportPage}) {
        PageControl1->addTab(page, Caption(page->objectName().toLatin1().constData()));
    }
    PageControl1->setCurrentIndex(0);

    UndoStack = new QUndoStack(this);
    Work = new TBackgroundWork(this);
    // FramingRest ends a burst of wheel or slider zooming and commits it once the input has
    // stopped; FramingIdle only draws a better picture while a drag pauses and commits nothing.
    // Both are single-shot, so every start() during the input begins the wait again.
    FramingRest = new QTimer(this);
    FramingRest->setSingleShot(true);
    FramingRest->setInterval(kFramingRestMilliseconds);
    FramingIdle = new QTimer(this);
    FramingIdle->setSingleShot(true);
    FramingIdle->setInterval(kFramingIdleMilliseconds);
    UndoAction = new QAction(QCoreApplication::translate("Captions", "元に戻す"), this);
    UndoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    RedoAction = new QAction(QCoreApplication::translate("Captions", "やり直す"), this);
    RedoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                              QKeySequence(Qt::CTRL | Qt::Key_Y)});
    OpenAction = new QAction(Caption("OpenButton"), this);
    OpenAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    SaveAction = new QAction(Caption("SaveButton"), this);
    SaveAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    SaveAsAction = new QAction(Caption("SaveAsButton"), this);
    SaveAsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    for (QAction* action : {UndoAction, RedoAction, OpenAction, SaveAction, SaveAsAction}) {
        action->setShortcutContext(Qt::WindowShortcut);
        // A shortcut works only once its action belongs to a widget; with WindowShortcut it then
        // answers wherever the focus is in this window.
        addAction(action);
    }
    // A new face from a photo and the export, as window shortcuts.
    NewFaceAction = new QAction(Caption("PhotoButton"), this);
    NewFaceAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    ExportAction = new QAction(Caption("Button1"), this);
    ExportAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    for (QAction* action : {NewFaceAction, ExportAction}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    Settings = EditorSettings();

    // The wiring reads the pages, timers, stack and actions, so it comes after them all.
    // FormCreate runs through Dispatch, so an exception while the first design is shown becomes a
    // message and does not leave the constructor.
    WireEvents();
    Dispatch([this] { FormCreate(this); });
}

TForm1::~TForm1() = default;

void TForm1::WireEvents() {
    // Every request of a page runs as one event handler: its errors go to the error display.
    const auto handle = [this](auto handler) {
        // The arguments are copied into the slot, and the inner lambda may refer to them because
        // Dispatch calls it before it returns.
        return [this, handler](auto... args) { Dispatch([&] { handler(args...); }); };
    };
    connect(UndoAction, &QAction::triggered, this, [this] { Dispatch([this] { UndoStack->undo(); }); });
    connect(RedoAction, &QAction::triggered, this, [this] { Dispatch([this] { UndoStack->redo(); }); });

    // The document: open, save and save as from the buttons of the first and the last page and
    // from the shortcuts; the title follows the undo stack's clean state.
    connect(TypePage, &TTypePage::OpenRequested, this, handle([this] { OpenButtonClick(TypePage->OpenButton); }));
    // triggered carries a bool that the generic wrapper would pass on to a handler taking no
    // argument, which would not compile; the outer lambda drops it. The timers' timeout below is
    // wrapped in the same way.
    connect(OpenAction, &QAction::triggered, this,
            [open = handle([this] { OpenButtonClick(OpenAction); })] { open(); });
    connect(TypePage, &TTypePage::RecentFilesWanted, this,
            [this] { TypePage->ShowRecentFiles(RecentFiles(*Settings)); });
    connect(TypePage, &TTypePage::RecentFileRequested, this,
            handle([this](const QString& file) { OpenFile(file.toStdString()); }));
    for (auto* saving : {SaveAction, SaveAsAction}) {
        const bool as = saving == SaveAsAction;
        const auto save = handle([this, as] { as ? SaveDocumentAs() : SaveDocument(); });
        connect(saving, &QAction::triggered, this, [save] { save(); });
        connect(TypePage, as ? &TTypePage::SaveAsRequested : &TTypePage::SaveRequested, this, save);
        connect(ExportPage, as ? &TExportPage::SaveAsRequested : &TExportPage::SaveRequested, this, save);
    }
    connect(UndoStack, &QUndoStack::cleanChanged, this, [this] { ShowTitle(); });
    // A new face from a photo from the first page's button and Ctrl+N; the export from Ctrl+E.
    connect(TypePage, &TTypePage::PhotoRequested, this,
            handle([this] { PhotoButtonClick(TypePage->PhotoButton); }));
    connect(NewFaceAction, &QAction::triggered, this,
            [photo = handle([this] { PhotoButtonClick(NewFaceAction); })] { photo(); });
    connect(ExportAction, &QAction::triggered, this,
            [exportDesign = handle([this] { Button1Click(ExportAction); })] { exportDesign(); });

    connect(PartsPage, &TPartsPage::LoadRequested, this,
            handle([this](int slot) { LoadPartClick(static_cast<PartSlot>(slot)); }));
    connect(PartsPage, &TPartsPage::FitRequested, this,
            handle([this](import::FitMode mode) { FitBackgroundClick(mode); }));
    connect(PartsPage, &TPartsPage::PartClicked, this,
            handle([this] { ListBox1Click(PartsPage->ListBox1); }));
    connect(PartsPage, &TPartsPage::ViewerResized, this,
            handle([this] { ListBox1Click(PartsPage->ListBox1); }));
    connect(PartsPage, &TPartsPage::ColourPicked, this,
            handle([this](TColor colour) { ColourPicked(colour); }));
    connect(PartsPage, &TPartsPage::ColourTyped, this,
            handle([this](TColor colour) { ColourTyped(colour); }));
    connect(PartsPage, &TPartsPage::ColourDialogRequested, this,
            handle([this] { ColourDialogClick(PartsPage->ColourField->Button); }));
    connect(PartsPage, &TPartsPage::FromFontRequested, this,
            handle([this] { Button10Click(PartsPage->Button10); }));
    connect(PartsPage, &TPartsPage::StyleRequested, this,
            handle([this] { StyleClick(PartsPage->StyleButton); }));
    connect(PlacementPage, &TPlacementPage::StyleRequested, this,
            handle([this] { StyleClick(PlacementPage->StyleButton); }));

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

    // Framing the photo: a drag is one gesture, a burst of wheel or slider zooming another.
    connect(PlacementPage, &TPlacementPage::MovePhotoToggled, this, handle([this](bool on) { MovePhotoClick(on); }));
    TPlacementView* view = PlacementPage->Image3;
    // A wheel burst still waiting for its end must not be committed in the middle of the drag; its
    // zoom stays in Framing and is committed with the drag.
    connect(view, &TPlacementView::PhotoDragStarted, this, [this] {
        FramingRest->stop();
        if (Framing) Framing->Press();
    });
    connect(view, &TPlacementView::PhotoDragged, this, handle([this](int dx, int dy) {
                if (!Framing) return;
                Framing->DragTo(dx, dy);
                ShowFramingMove();
                FramingIdle->start();
            }));
    connect(FramingIdle, &QTimer::timeout, this,
            [sharp = handle([this] { ShowFramingSharp(); })] { sharp(); });
    connect(view, &TPlacementView::PhotoDragFinished, this, handle([this] { FinishFramingGesture(); }));
    connect(view, &TPlacementView::PhotoWheel, this, handle([this](double steps, double sx, double sy) {
                if (!Framing) return;
                Framing->Wheel(steps, sx, sy);
                ShowFramingMove();
                FramingRest->start();
            }));
    connect(PlacementPage, &TPlacementPage::PhotoZoomMoved, this, handle([this](int percent) {
                // A slider value that equals the present zoom is no change. While the handle is
                // held, PhotoZoomReleased ends the gesture; a move without holding it, such as by
                // key, has no release and ends by the rest timer.
                if (!Framing || percent == Framing->ZoomPercent()) return;
                Framing->ZoomToPercent(percent);
                ShowFramingMove();
                if (!PlacementPage->PhotoZoomSlider->isSliderDown()) FramingRest->start();
            }));
    connect(PlacementPage, &TPlacementPage::PhotoZoomReleased, this, handle([this] { FinishFramingGesture(); }));
    connect(FramingRest, &QTimer::timeout, this,
            [finish = handle([this] { FinishFramingGesture(); })] { finish(); });
    // A turn is committed at once. Zooming that was still waiting for its rest goes into the same
    // undo step, as Framing already holds it.
    connect(PlacementPage, &TPlacementPage::TurnPhotoRequested, this, handle([this] {
                if (!Framing) return;
                FramingRest->stop();
                Framing->TurnRight();
                FinishFramingGesture();
            }));

    connect(ExportPage, &TExportPage::ExportRequested, this,
            handle([this] { Button1Click(ExportPage->Button1); }));
    connect(ExportPage, &TExportPage::AddressClicked, this, handle([this](const QString& address) {
                dialogs_.StartDetached(QString::fromLatin1(kUrlOpener), {address});
            }));
}

// ---- Error display ----

void TForm1::Dispatch(const std::function<void()>& handler) {
    // Qt does not support exceptions passing out of a slot or an event handler, so they end here.
    // Only std::exception and its subclasses are caught.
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

// Without a part name the message stands alone and file is ignored. The three-argument arg() fills
// all places in one pass, so a %1 inside a file name stays as it is.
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
    ProjectFileName.clear();
    ShowOffsets();
    PartsPage->ColourField->ShowColour(Design.TransparentColor);
    ShowTitle();
}

// The refresh after a move: the placement page's numbers and the preview, but not the part viewer
// or the colour field, which a move does not change. ShowDesign covers those as well.
void TForm1::ShowOffsets() {
    PlacementPage->ShowOffsets();
    UpdatePreview();
}

void TForm1::ShowDesign() {
    ShowOffsets();
    ListBox1Click(PartsPage->ListBox1);
    PartsPage->ColourField->ShowColour(Design.TransparentColor);
}

// change edits Design in place, and the copy taken before tells whether anything became different:
// an equal design pushes no undo step and leaves the clean state alone. Callers that must refresh
// the controls even then do so themselves, as ColourTyped does.
void TForm1::ChangeDesign(const QString& text, const std::function<void()>& change) {
    ClockDesign before = Design;
    change();
    if (Design == before) return;
    UndoStack->push(new DesignCommand(text, Design, std::move(before), Design,
                                      DesignCommand::kNoGesture, [this] { ShowDesign(); }));
}

// Design is not assigned here: push() runs the command's redo at once, and that puts moved into
// Design. A move that ends where it began, for instance against the edge, pushes nothing but still
// redraws.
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

// True means that the caller may replace the design: nothing was modified, the user gave the
// changes up, or they have just been saved. Cancelling the file dialog of a first save counts as
// no.
bool TForm1::MayDiscardChanges() {
    if (!IsModified()) return true;
    const UnsavedChoice choice = dialogs_.AskUnsavedChanges(
        this, QGuiApplication::applicationDisplayName(),
        QCoreApplication::translate("Captions", "「%1」の変更は保存も書き出しもされていません。保存しますか?")
            .arg(DocumentName()));
    switch (choice) {
        case UnsavedChoice::Discard: return true;
        case UnsavedChoice::Cancel: return false;
        case UnsavedChoice::Save: break;
    }
    // closeEvent calls this outside Dispatch, so a failed save is shown here; it answers false,
    // which keeps the window open and the design in place.
    try {
        return SaveDocument();
    } catch (const std::exception& error) {
        ShowException(error);
        return false;
    }
}

// ---- The document: title, save ----

QString TForm1::DocumentName() const {
    if (ProjectFileName.empty()) return Translated(kUntitledName);
    return QFileInfo(QString::fromStdString(ProjectFileName)).fileName();
}

void TForm1::ShowTitle() {
    // "[*]" in a name would be taken for the mark: Qt reads "[*][*]" as the text "[*]".
    QString name = DocumentName();
    name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowFilePath(QString::fromStdString(ProjectFileName));
    // The title gets its [*] before setWindowModified(), which needs that mark to show the state;
    // the title set in the constructor has none.
    setWindowTitle(QStringLiteral("%1[*] \u2014 %2").arg(name, QString::fromUtf8(kApplicationTitle)));
    setWindowModified(IsModified());
}

bool TForm1::SaveDocument() {
    if (ProjectFileName.empty()) return SaveDocumentAs();
    // A copy is passed because WriteDocument assigns ProjectFileName while it still uses its
    // parameter.
    WriteDocument(std::string(ProjectFileName));
    return true;
}

bool TForm1::SaveDocumentAs() {
    // Proposed: the project's own file; for one made from a clock file, a project of the same
    // name beside it.
    QString proposed = QString::fromStdString(ProjectFileName);
    if (proposed.isEmpty() && !ClockFileName.empty()) proposed = BesideWithSuffix(ClockFileName, QLatin1String(project::kExtension));
    // kExtension starts with a dot, and the dialog's default suffix is passed without it:
    // .quorvane becomes quorvane.
    const std::optional<std::string> fileName = dialogs_.SaveFile(
        this, ToQtNameFilters(Translated(kProjectFileFilter).toStdString()),
        QString::fromLatin1(project::kExtension + 1), proposed);
    if (!fileName) return false;
    WriteDocument(*fileName);
    return true;
}

void TForm1::WriteDocument(const std::string& fileName) {
    // Writes first: if this throws, the old name, the list of recent files and the modified state
    // stay as they were.
    project::SaveProject(CurrentProject(), fileName);
    ProjectFileName = fileName;
    AddRecentFile(*Settings, QString::fromStdString(fileName));
    UndoStack->setClean();
    ShowTitle();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The strip below the tabs keeps its designed height, so a window 100 pixels taller than
    // kClientHeight makes the tab control 100 pixels taller than kPageControlHeight.
    PageControl1->resize(width(), height() - (kClientHeight - kPageControlHeight));
}

void TForm1::closeEvent(QCloseEvent* event) {
    PlacementPage->Repeat.Cancel();
    if (MayDiscardChanges()) {
        event->accept();
    } else {
        event->ignore();
    }
}

// ---- Framing the photo by hand ----

void TForm1::MovePhotoClick(bool on) {
    // Switching off commits the view reached so far and only then drops Framing, as
    // FinishFramingGesture reads it. Switching on needs a background that kept the bytes of its
    // picture. Both ways end in ShowFramingMode, which lets the button up again when framing did
    // not start.
    FramingRest->stop();
    if (!on) {
        FinishFramingGesture();
        Framing.reset();
    } else if (!Framing) {
        const DesignPart& background = Design.Part(Background);
        std::optional<import::FramingPreview> preview;
        if (background.source.kind == PartSource::Kind::Picture && background.source.bytes) {
            const PartSource source = background.source;
            const QString file = QString::fromStdString(background.file.empty() ? source.name : background.file);
            try {
                preview = Work->Run<import::FramingPreview>(
                    QCoreApplication::translate("Captions", "%1 を読み込んでいます…").arg(file),
                    [source] { return MakeFramingPreview(source); });
            } catch (const std::exception& error) {
                ShowException(error, Translated(kPartCaptions[Background].listLine), file);
            }
        } else {
            ShowError(QCoreApplication::translate("Captions", "背景に写真を読み込んでから動かしてください。"));
        }
        // The photo may have changed while its copy was made.
        if (preview && Design.Part(Background).source.bytes == background.source.bytes) {
            Framing.emplace(std::move(*preview), Design.Part(Background));
        }
    }
    ShowFramingMode();
}

void TForm1::ShowFramingMode() {
    const bool framing = Framing.has_value();
    {
        // Without the blocker, setChecked() could come back as MovePhotoToggled and start
        // MovePhotoClick again.
        const QSignalBlocker blocker(PlacementPage->MovePhotoButton);
        PlacementPage->MovePhotoButton->setChecked(framing);
    }
    PlacementPage->Image3->SetMovingPhoto(framing);
    PlacementPage->ShowFramingControls(framing);
    ShowFramingControls();
}

void TForm1::ShowFramingControls() {
    if (!Framing) return;
    QSlider* slider = PlacementPage->PhotoZoomSlider;
    // The slider is set from the framing here, so its signals must not return as zoom requests.
    // The range comes first, because setValue() clamps to it.
    const QSignalBlocker blocker(slider);
    slider->setRange(100, Framing->MaxZoomPercent());
    slider->setValue(Framing->ZoomPercent());
}

void TForm1::ShowFramingMove() {
    if (!Framing) return;
    // Draws the moving photo into a copy of the design: Design stays as it was, so a drag makes no
    // undo step until it ends. The key mask is dropped because it belongs to the picture being
    // replaced.
    ClockDesign shown = Design;
    DesignPart background = Design.Part(Background);
    background.picture = Framing->QuickPicture();
    background.keyMask = nullptr;
    shown.SetPart(Background, std::move(background));
    DrawPreviewOf(shown);
    ShowFramingControls();
}

void TForm1::ShowFramingSharp() {
    // Draws the photo with Reframe, as the commit will make it, while the drag pauses, and commits
    // nothing. The work runs on copies; by the time it is done the drag may have moved on or
    // ended, or the design changed, and then the result is thrown away.
    if (!Framing || !PlacementPage->Image3->DraggingPhoto()) return;
    const import::FramedFit fit = Framing->Fit();
    const ClockDesign base = Design;
    const std::optional<ClockDesign> sharp = Work->Run<ClockDesign>(
        QCoreApplication::translate("Captions", "写真を動かす"), [base, fit] {
            ClockDesign made = base;
            made.Reframe(Background, fit.framing, fit.mode);
            return made;
        });
    // Shown only while the drag still holds the same view of the same design.
    if (!sharp || !Framing || !PlacementPage->Image3->DraggingPhoto() || !(Framing->Fit() == fit) || !(Design == base)) {
        return;
    }
    DrawPreviewOf(*sharp);
}

void TForm1::FinishFramingGesture() {
    // Ends a drag, a zoom burst or a turn as one undo step. Both timers stop first, so neither
    // fires for a gesture already done.
    FramingRest->stop();
    FramingIdle->stop();
    if (!Framing || !Framing->Frames(Design.Part(Background))) return;
    const import::FramedFit fit = Framing->Fit();
    const DesignPart& background = Design.Part(Background);
    // Back at the framing the design already has: no decoding and no undo step, only a redraw, as
    // the preview may still show the quick picture.
    if (background.source.framing == fit.framing && background.source.fit == fit.mode) {
        UpdatePreview();
        return;
    }
    const std::string file = background.file.empty() ? background.source.name : background.file;
    LoadPartShowingErrors(
        Background, file, [fit](ClockDesign& design) { return design.Reframe(Background, fit.framing, fit.mode); },
        QCoreApplication::translate("Captions", "写真を動かす"));
    ListBox1Click(PartsPage->ListBox1);
    // Also runs after a failed load, whose result is not looked at: the preview returns to the
    // design as it stands.
    UpdatePreview();
}

void TForm1::UpdatePreview() {
    // The framing follows the design (an undo, a redo, a new background); a photo no longer
    // there ends it.
    if (Framing && !Framing->Frames(Design.Part(Background))) {
        FramingRest->stop();
        // Emptied before ShowFramingMode, which reads from Framing whether the mode is on.
        Framing.reset();
        ShowFramingMode();
    } else if (Framing) {
        Framing->Follow(Design.Part(Background));
        ShowFramingControls();
    }
    DrawPreviewOf(Design);
}

void TForm1::DrawPreviewOf(const ClockDesign& shown) {
    TImage* swatch = PartsPage->Image1;
    TPlacementView* preview = PlacementPage->Image3;
    // Declared before the drawing so that it goes out of scope after it, when both pictures are
    // complete.
    RepaintOnExit repaint{swatch, preview};
    qv::UpdatePreview(shown, swatch->Bitmap(), preview->Bitmap(), PlacementPage->ShownTime());
    DrawSwatchFrame(swatch->Bitmap());
}

// ---- Moves ----

void TForm1::MoveGroup(Group group, Point from, int dx, int dy, int64_t gesture) {
    ClockDesign moved = Design;
    // The new place is worked out from the point the view passes, not from the group's present
    // offset, so the requests of one drag do not add up: from x = 10, a dx of 3 and then of 5 ends
    // at 15, not 18, if the bounds allow it.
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
    // Also guards the table, which is indexed from 0: code 7 reads kSteps[6] and moves the date
    // one pixel left; 0 or 9 does nothing.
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
        const std::string file = *fileName;
        // Read here, because the lambda runs in the background, away from the window's controls.
        const import::FitMode fit = PartsPage->LoadFit();
        const bool loaded = LoadPartShowingErrors(slot, file, [slot, file, fit](ClockDesign& design) {
            PartLoadReport report = design.LoadPart(slot, file);
            const TNkDIB& picture = design.Picture(slot);
            // One side over the screen's is enough, and a picture that exactly fills the screen is
            // left alone. Only the background is fitted, and not with FitMode::None; the report
            // returned is then the one of the fitting.
            const bool larger = picture.GetWidth() > kScreenWidth || picture.GetHeight() > kScreenHeight;
            if (slot == Background && larger && fit != import::FitMode::None) report = design.Refit(slot, fit);
            return report;
        });
        if (!loaded) return;
        PartsPage->SelectPart(slot);
        ListBox1Click(PartsPage->ListBox1);
    }
    UpdatePreview();
}

bool TForm1::LoadPartShowingErrors(PartSlot slot, const std::string& fileName,
                                   std::function<PartLoadReport(ClockDesign&)> load, const QString& step) {
    // Runs load on a copy of the design in the background and takes the result over as one undo
    // step. False means that nothing was loaded: the work gave no result, or it threw and the
    // error has been shown. Damage and a key colour found in the picture are only warnings: the
    // part is in the design by then, and the answer is true.
    const QString part = Translated(kPartCaptions[static_cast<size_t>(slot)].listLine);
    const QString file = QString::fromStdString(fileName);
    struct Loaded {
        ClockDesign design;
        PartLoadReport report;
    };
    std::optional<Loaded> loaded;
    try {
        for (;;) {
            const ClockDesign base = Design;
            loaded = Work->Run<Loaded>(
                QCoreApplication::translate("Captions", "%1 を読み込んでいます…").arg(file),
                [base, load] {
                    Loaded result{base, {}};
                    result.report = load(result.design);
                    return result;
                });
            if (!loaded) return false;
            // Design may have changed while the work ran. Taking over a result built on the old
            // copy would lose that change, so the load is repeated on the design as it is now.
            if (Design == base) break;
        }
    } catch (const std::exception& error) {
        ShowException(error, part, file);
        return false;
    }
    ChangeDesign(step.isEmpty() ? QCoreApplication::translate("Captions", "パーツの読み込み") : step,
                 [&] { Design = loaded->design; });
    if (loaded->report.damage) {
        dialogs_.ShowWarning(this, QGuiApplication::applicationDisplayName(),
                             QCoreApplication::translate("Captions", "%1: %2\n%3\n壊れた部分は書き出す前の確認にも出ます。")
                                 .arg(part, file,
                                      QString::fromStdString(Describe(*loaded->report.damage, CurrentWindowLanguage()))));
    }
    if (loaded->report.chosenKeyInPicture) {
        const QString colour = HexColour(Design.TransparentColor);
        dialogs_.ShowWarning(this, QGuiApplication::applicationDisplayName(),
                             QCoreApplication::translate("Captions", "%1: %2\n不透明な画素に透過色 %3 が使われています。"
                                   "その画素も透明になります。")
                                 .arg(part, file, colour));
    }
    return true;
}

void TForm1::FitBackgroundClick(import::FitMode mode) {
    // Fitted again from the picture's bytes as the part kept them: also when the file has gone
    // since, or the part came from a project.
    const DesignPart& background = Design.Part(Background);
    if (background.source.kind != PartSource::Kind::Picture || !background.source.bytes) {
        ShowError(QCoreApplication::translate("Captions", "背景画像を読み込んでから合わせてください。"));
        return;
    }
    const std::string file = background.file.empty() ? background.source.name : background.file;
    if (!LoadPartShowingErrors(Background, file,
                               [mode](ClockDesign& design) { return design.Refit(Background, mode); })) {
        return;
    }
    PartsPage->SelectPart(Background);
    ListBox1Click(PartsPage->ListBox1);
    UpdatePreview();
}

void TForm1::ListBox1Click(QObject*) {
    const std::optional<PartSlot> slot = PartsPage->SelectedSlot();
    // The picture object is destroyed when this function returns, so ShowPart must not keep the
    // pointer it gets. Without a selected slot it gets null.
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

bool TForm1::OpenFile(const std::string& fileName) {
    if (!MayDiscardChanges()) return false;
    project::OpenedFace opened;
    // The file is read completely into opened before anything changes, so a file that cannot be
    // read leaves the present face, its name and its history as they are.
    try {
        opened = project::OpenFaceFile(fileName);
    } catch (const std::exception& error) {
        ShowException(error);
        return false;
    }
    const bool isProject = opened.isProject;
    PlacementPage->Repeat.Cancel();
    Design = std::move(opened.project.design);
    if (isProject) PlacementPage->ShowPreview(opened.project.preview);
    UndoStack->clear();
    // One of the two names is set and the other emptied. A clock file leaves ProjectFileName
    // empty, so Save asks for a name instead of writing a project over the clock file.
    ProjectFileName = isProject ? fileName : std::string();
    ClockFileName = isProject ? std::string() : fileName;
    AddRecentFile(*Settings, QString::fromStdString(fileName));
    ExportPage->ClearExported();
    ShowDesign();
    ShowTitle();
    PageControl1->setCurrentWidget(PlacementPage);
    return true;
}

void TForm1::OpenButtonClick(QObject*) {
    const std::string projects = Translated(kProjectFileFilter).toStdString();
    const std::string clocks = Translated(kClockFileFilter).toStdString();
    // With .quorvane and scl this gives *.quorvane;*.scl, the first entry of the filter, so both
    // kinds show together before either can be picked alone.
    const std::string patterns = "*" + std::string(project::kExtension) + ";*." + kClockFileSuffix;
    const std::string filter = Translated(kOpenableFilesCaption).toStdString() + " (" + patterns + ")|" +
                               patterns + "|" + projects + "|" + clocks;
    const std::optional<std::string> fileName = dialogs_.OpenPicture(this, ToQtNameFilters(filter));
    if (fileName) OpenFile(*fileName);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    // Without accepting here Qt delivers no drop, so other files are refused while still dragged
    // over the window.
    if (DroppedDocument(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const std::optional<std::string> file = DroppedDocument(event->mimeData());
    if (!file) return;
    event->acceptProposedAction();
    // Copied into the timer's lambda, which runs after this function and its locals are gone.
    const std::string fileName = *file;
    // Opened once the drop has finished, so that questions and errors are not shown inside it.
    QTimer::singleShot(0, this, [this, fileName] { Dispatch([this, fileName] { OpenFile(fileName); }); });
}

bool TForm1::ExportDesign() {
    const QString warnings = ExportWarningsText(Design);
    if (!warnings.isEmpty() &&
        !dialogs_.ConfirmExport(this, QGuiApplication::applicationDisplayName(), warnings)) {
        return false;
    }
    // Proposed: the clock file last opened or exported; else one named after the project.
    QString proposed = QString::fromStdString(ClockFileName);
    if (proposed.isEmpty() && !ProjectFileName.empty()) {
        proposed = BesideWithSuffix(ProjectFileName, QStringLiteral(".") + QLatin1String(kClockFileSuffix));
    }
    const std::optional<std::string> fileName = dialogs_.SaveFile(
        this, ToQtNameFilters(Translated(kClockFileFilter).toStdString()),
        QString::fromLatin1(kClockFileSuffix), proposed);
    if (!fileName) return false;
    // A failed write throws past the lines below, so the design still counts as modified and the
    // last clock file's name is kept. A successful export counts as keeping the changes, just as
    // the question in MayDiscardChanges says.
    WriteClockFile(Design, *fileName);
    UndoStack->setClean();
    ClockFileName = *fileName;
    ExportPage->ShowExported(*fileName);
    return true;
}

// ---- A new face from a photo ----

bool TForm1::PhotoButtonClick(QObject*) {
    // Asked before the photo is chosen; NewFaceFromPhoto itself replaces the design without
    // asking.
    if (!MayDiscardChanges()) return false;
    const std::optional<std::string> fileName =
        dialogs_.OpenPicture(this, ToQtNameFilters(OpenPictureFilter));
    if (!fileName) return false;
    return NewFaceFromPhoto(*fileName);
}

bool TForm1::NewFaceFromPhoto(const std::string& fileName) {
    // The look of the face being replaced carries over to the new one.
    const FaceStyle style = StartingStyle(Design);
    // Filled apart from Design, so that a photo that cannot be loaded or styled leaves the present
    // face untouched.
    std::optional<ClockDesign> made;
    try {
        // The photo decodes beside the window; the text parts are drawn here, where the fonts are.
        made = Work->Run<ClockDesign>(
            QCoreApplication::translate("Captions", "%1 を読み込んでいます…").arg(QString::fromStdString(fileName)),
            [fileName] {
                ClockDesign photo;
                photo.LoadPart(Background, fileName, import::FitMode::Cover);
                return photo;
            });
        if (!made) return false;
        // The style goes on first: it draws the text parts that AutoPlace then places.
        ApplyFaceStyle(*made, style);
        AutoPlace(*made);
    } catch (const std::exception& error) {
        ShowError(QCoreApplication::translate("Captions", "写真 %1 から文字盤を作れません。\n%2")
                      .arg(QString::fromStdString(fileName), ErrorText(error)));
        return false;
    }
    PlacementPage->Repeat.Cancel();
    // With both names empty, Save asks where to write instead of overwriting the project of the
    // face before.
    ProjectFileName.clear();
    ClockFileName.clear();
    ExportPage->ClearExported();
    // Unlike OpenFile, this keeps the history, so undo brings back the design before.
    ChangeDesign(QCoreApplication::translate("Captions", "写真から作る"), [&] { Design = std::move(*made); });
    ShowTitle();
    PageControl1->setCurrentWidget(PlacementPage);
    return true;
}

// ---- Autosave hooks ----

project::Project TForm1::CurrentProject() const {
    return project::Project{Design, PlacementPage->Preview()};
}

void TForm1::TakeRestoredWork(const project::Project& restored) {
    PlacementPage->Repeat.Cancel();
    Design = restored.design;
    PlacementPage->ShowPreview(restored.preview);
    // clear() makes the stack clean, so resetClean() must follow it; after that no undo or redo
    // reaches a clean state, only a save or an export does.
    UndoStack->clear();
    UndoStack->resetClean();  // modified: nothing on disk holds it but the autosave
    ProjectFileName.clear();
    ClockFileName.clear();
    ExportPage->ClearExported();
    ShowDesign();
    ShowTitle();
}

// ---- Parts from a font ----

void TForm1::Button10Click(QObject*) {
    // Indexed by PartSlot, so the entries must keep that order; the empty first one marks the slot
    // that is not made from text.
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
    // An accepted dialog without a strip counts as cancelled, and its settings are not remembered
    // either.
    if (dialog.exec() != QDialog::Accepted || !dialog.HasStrip()) return;
    LastStripSettings = dialog.Settings();
    ChangeDesign(QCoreApplication::translate("Captions", "パーツの読み込み"), [&] {
        // The part keeps how it was made, so that a project keeps the text as text.
        Design.LoadPart(*slot, dialog.Strip(), std::make_shared<const TextRecipe>(dialog.Recipe()));
        // The strip's own key colour becomes the transparent one only while no colour has been
        // chosen; a chosen one stays.
        if (!Design.TransparentChosen) Design.TransparentColor = dialog.Key();
    });
    ListBox1Click(PartsPage->ListBox1);
    UpdatePreview();
}

// ---- The face style ----

void TForm1::StyleClick(QObject*) {
    TStyleDialog dialog(Design, StartingStyle(Design), dialogs_, PlacementPage->ShownTime(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    // The dialog only hands back a style; it is applied to Design here, inside ChangeDesign, so
    // restyling all the text is a single undo step.
    ChangeDesign(QCoreApplication::translate("Captions", "文字の体裁"),
                 [&] { Design = StyledDesign(Design, dialog.Style()); });
    ShowDesign();
    PageControl1->setCurrentWidget(PlacementPage);
}

}  // namespace qv

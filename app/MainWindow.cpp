/*
 * Ties the pages, the shortcuts and the dialogs to one document and shows the document's state
 * back in the widgets. A request from a page or an action runs as a handler inside Dispatch; the
 * handler alters a copy of the design and hands that to the document. The document's notice then
 * comes back through ShowDocumentChange, which refreshes the pages, the preview and the title.
 * Picture files are loaded through Work, and their result enters the document only once it is
 * complete. Whatever replaces the whole design or closes the window has to pass MayDiscardChanges
 * first.
 */
#include "app/MainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QResizeEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QFrame>
#include <QGroupBox>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "app/Artwork.h"
#include "app/Captions.h"
#include "app/CardDialog.h"
#include "app/ClockDrop.h"
#include "app/ExportWarnings.h"
#include "app/HandFraming.h"
#include "app/Language.h"
#include "app/PageLayout.h"
#include "app/RecentFiles.h"
#include "app/StyleDialog.h"
#include "clock/ClockFile.h"
#include "clock/ClockFileDesign.h"
#include "clock/FaceRecipe.h"
#include "clock/FaceStyle.h"
#include "clock/PartLoader.h"
#include "clock/Preview.h"
#include "platform/Exceptions.h"

namespace qv {

namespace {

// The page tabs with the narrow side padding of the window's design, so that all four tabs
// stand side by side within the window's width.
class TabBarStyle : public QProxyStyle {
public:
    // PM_TabBarTabHSpace counts the space on both sides of a tab's text together, so the padding
    // of 6 is doubled to 12 pixels. Other metrics come from the proxied style.
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_TabBarTabHSpace) return kTabSidePadding * 2;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    static constexpr int kTabSidePadding = 6;
};

}  // namespace

// The order of construction matters. The pages and actions must exist before WireEvents connects
// them, and Framer before the first design is started, because a change of the design ends in
// UpdatePreview, which calls Framer.
MainWindow::MainWindow(DialogProvider& dialogs, QWidget* parent) : QWidget(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QString::fromUtf8(kApplicationTitle));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    // Opens at its designed size, which is also the smallest; larger, the preview grows.
    setMinimumSize(kClientWidth, kClientHeight);
    // The window is still hidden, so Qt holds the resize event back until it is shown. That
    // matters because resizeEvent uses Pages and StatusBar, which are created further down.
    resize(kClientWidth, kClientHeight);
    setWindowIcon(QIcon(QPixmap::fromImage(MakeWindowIcon())));
    setAcceptDrops(true);

    setFont(WindowFont());

    // The window is painted in the button-face colour.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);

    OpenPictureFilter = LoadablePictureFilter();

    Pages = Place(new QTabWidget(this), "PageControl1", 0, 0, kClientWidth, kPageControlHeight);
    auto* tabStyle = new TabBarStyle;
    // setStyle leaves the ownership of a style with the caller; as a child of Pages it is deleted
    // together with the tabs that use it.
    tabStyle->setParent(Pages);
    Pages->tabBar()->setStyle(tabStyle);
    Pages->setUsesScrollButtons(false);
    // Each page is built inside the window, with the window's font, and then goes into its tab.
    TypePage = new ClockTypePage(this);
    PartsPage = new PartSettingsPage(this);
    PlacementPage = new PlacementSettingsPage(document_.Design(), this);
    ExportPage = new ClockExportPage(this);
    for (QWidget* page : std::initializer_list<QWidget*>{TypePage, PartsPage, PlacementPage, ExportPage}) {
        // The tab's caption is looked up under the page's object name, so a page must have set
        // that name by the end of its constructor.
        Pages->addTab(page, Caption(page->objectName().toLatin1().constData()));
    }
    Pages->setCurrentIndex(0);
    StatusBar = Place(new QStatusBar(this), "StatusBar", 0, kPageControlHeight, kClientWidth, kStatusBarHeight);
    StatusBar->setSizeGripEnabled(false);

    Work = new BackgroundWork(this);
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
        // A shortcut works only when its action belongs to a widget. These actions are put into no
        // menu here, so the window itself takes them.
        addAction(action);
    }
    // A new face from a photo and the export, as window shortcuts.
    NewFaceAction = new QAction(Caption("PhotoButton"), this);
    NewFaceAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    ExportAction = new QAction(Caption("Button1"), this);
    ExportAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    CardAction = new QAction(QCoreApplication::translate("Captions", "カードに書き込む…"), this);
    CardAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    QuitAction = new QAction(QCoreApplication::translate("Captions", "終了"), this);
    QuitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    for (QAction* action : {NewFaceAction, ExportAction, CardAction, QuitAction}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    // The filter sits on the application and not on the window, because Qt sends ShortcutOverride
    // to the child widget that has the focus. The price is that events of other windows pass
    // through eventFilter too, which sorts them out.
    qApp->installEventFilter(this);
    Settings = EditorSettings();

    WireEvents();
    Framer = new HandFraming(*this);
    // Goes through Dispatch so that an exception while the first design is made ends in an error
    // box instead of leaving the constructor.
    Dispatch([this] { StartWithFreshDesign(); });
}

MainWindow::~MainWindow() = default;

void MainWindow::WireEvents() {
    // Every request of a page runs as one event handler: its errors go to the error display.
    const auto handle = [this](auto handler) {
        // The handler is captured by value because the returned lambda lives on in the connection
        // long after WireEvents has returned. Inside, capturing by reference is enough, since
        // Dispatch calls its function before it returns.
        return [this, handler](auto... args) { Dispatch([&] { handler(args...); }); };
    };
    // With nothing to undo or redo the status bar says so, rather than nothing happening.
    const auto historyStep = [this](QAction* action, bool (project::Document::*can)() const,
                                    void (project::Document::*step)(), const char* nothing) {
        connect(action, &QAction::triggered, this, [this, can, step, nothing] {
            Dispatch([&] {
                if (!(document_.*can)()) {
                    // The text is translated here, at the time of the press. The callers only mark
                    // the literal with QT_TRANSLATE_NOOP, so that Qt's tools collect it for the
                    // catalogue.
                    StatusBar->showMessage(QCoreApplication::translate("Captions", nothing));
                    return;
                }
                StatusBar->clearMessage();
                (document_.*step)();
            });
        });
    };
    historyStep(UndoAction, &project::Document::CanUndo, &project::Document::Undo,
                QT_TRANSLATE_NOOP("Captions", "元に戻す操作はありません"));
    historyStep(RedoAction, &project::Document::CanRedo, &project::Document::Redo,
                QT_TRANSLATE_NOOP("Captions", "やり直す操作はありません"));
    // The window shows every change of the document.
    document_.Follow([this](project::DocumentChange change) { ShowDocumentChange(change); });

    // The document: open, save and save as from the buttons of the first and the last page and
    // from the shortcuts.
    connect(TypePage, &ClockTypePage::OpenRequested, this, handle([this] { OpenChosenFile(); }));
    // The triggered signal carries a bool. The wrapper made by handle accepts whatever arguments
    // come and would pass that bool on to a handler that takes none, so an outer lambda without
    // parameters drops it. The other actions wired to such handlers do the same.
    connect(OpenAction, &QAction::triggered, this,
            [open = handle([this] { OpenChosenFile(); })] { open(); });
    connect(TypePage, &ClockTypePage::RecentFilesWanted, this,
            [this] { TypePage->ShowRecentFiles(RecentFiles(*Settings)); });
    connect(TypePage, &ClockTypePage::RecentFileRequested, this,
            handle([this](const QString& file) { OpenFile(file.toStdString()); }));
    for (auto* saving : {SaveAction, SaveAsAction}) {
        // Selects both the method and the page signals, so that the shortcut and the buttons on
        // the first and the last page run the same save. It is captured by value, being a local of
        // the loop.
        const bool as = saving == SaveAsAction;
        const auto save = handle([this, as] { as ? SaveDocumentAs() : SaveDocument(); });
        connect(saving, &QAction::triggered, this, [save] { save(); });
        connect(TypePage, as ? &ClockTypePage::SaveAsRequested : &ClockTypePage::SaveRequested, this, save);
        connect(ExportPage, as ? &ClockExportPage::SaveAsRequested : &ClockExportPage::SaveRequested, this, save);
    }
    // A new face from a photo from the first page's button and Ctrl+N; the export from Ctrl+E.
    connect(TypePage, &ClockTypePage::PhotoRequested, this,
            handle([this] { NewFaceFromChosenPhoto(); }));
    connect(NewFaceAction, &QAction::triggered, this,
            [photo = handle([this] { NewFaceFromChosenPhoto(); })] { photo(); });
    connect(ExportAction, &QAction::triggered, this,
            [exportDesign = handle([this] { ExportDesign(); })] { exportDesign(); });

    connect(PartsPage, &PartSettingsPage::LoadRequested, this,
            handle([this](int slot) { LoadChosenPart(static_cast<PartSlot>(slot)); }));
    connect(PartsPage, &PartSettingsPage::FitRequested, this,
            handle([this](import::FitMode mode) { FitBackground(mode); }));
    connect(PartsPage, &PartSettingsPage::PartClicked, this,
            handle([this] { ShowSelectedPart(); }));
    connect(PartsPage, &PartSettingsPage::ViewerResized, this,
            handle([this] { ShowSelectedPart(); }));
    connect(PartsPage, &PartSettingsPage::ColourPicked, this,
            handle([this](TColor colour) { ColourPicked(colour); }));
    connect(PartsPage, &PartSettingsPage::ColourTyped, this,
            handle([this](TColor colour) { ColourTyped(colour); }));
    connect(PartsPage, &PartSettingsPage::ColourDialogRequested, this,
            handle([this] { ChooseColourInDialog(); }));
    connect(PartsPage, &PartSettingsPage::FromFontRequested, this,
            handle([this] { MakePartFromFont(); }));
    connect(PartsPage, &PartSettingsPage::StyleRequested, this,
            handle([this] { EditFaceStyle(); }));
    connect(PlacementPage, &PlacementSettingsPage::StyleRequested, this,
            handle([this] { EditFaceStyle(); }));

    connect(PlacementPage, &PlacementSettingsPage::MoveRequested, this,
            handle([this](Group group, Point from, int dx, int dy, qint64 gesture) {
                MoveGroup(group, from, dx, dy, gesture);
            }));
    connect(PlacementPage, &PlacementSettingsPage::StepRequested, this,
            handle([this](int code, qint64 gesture) { StepArrow(code, gesture); }));
    connect(PlacementPage, &PlacementSettingsPage::CentreRequested, this,
            handle([this](Group group, qint64 gesture) { CentreGroup(group, gesture); }));
    // ShowDocumentChange redraws the preview only for a replaced or changed design, so this
    // handler redraws it itself once the document has the new preview time.
    connect(PlacementPage, &PlacementSettingsPage::PreviewTimeChanged, this, handle([this] {
                document_.SetPreview(PlacementPage->Preview());
                UpdatePreview();
            }));

    connect(ExportPage, &ClockExportPage::ExportRequested, this,
            handle([this] { ExportDesign(); }));
    connect(ExportPage, &ClockExportPage::CardRequested, this, handle([this] { WriteToCard(); }));
    connect(CardAction, &QAction::triggered, this, [card = handle([this] { WriteToCard(); })] { card(); });
    connect(QuitAction, &QAction::triggered, this, [this] { close(); });
    connect(ExportPage, &ClockExportPage::AddressClicked, this, handle([this](const QString& address) {
                dialogs_.StartDetached(QString::fromLatin1(kUrlOpener), {address});
            }));
}

// ---- Error display ----

void MainWindow::Dispatch(const std::function<void()>& handler) {
    // Qt does not support exceptions that leave a slot and pass through its event loop, so a
    // handler's std::exception ends here as an error box. What the handler did before the throw
    // stays done, which is why handlers prepare a changed copy first and hand it to the document
    // last.
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

// The arrows are cancelled before the box opens, so that an arrow held down does not go on
// stepping the design while the message stands.
void MainWindow::ShowError(const QString& text) {
    PlacementPage->CancelArrows();
    dialogs_.ShowError(this, QGuiApplication::applicationDisplayName(), text);
}

// Without a part the error text stands alone; with one, the caption of the part and the file come
// first and the error follows on a line of its own. All three go into one call of arg, so a file
// name that contains "%3" is not filled in by a later argument.
void MainWindow::ShowException(const std::exception& error, const QString& part, const QString& file) {
    const QString message = ErrorText(error);
    ShowError(part.isEmpty() ? message
                             : QCoreApplication::translate("Captions", "%1: %2\n%3").arg(part, file, message));
}

// ---- Design state ----

void MainWindow::StartWithFreshDesign() {
    // Six new part pictures, white as transparent colour, offsets and repeat state 0.
    document_.SetPreview(PlacementPage->Preview());
    // A replaced design makes ShowDocumentChange show the document's preview time on the page, so
    // the page's own starting time is handed to the document before this call.
    document_.StartFresh();
    PlacementPage->Repeat = ArrowRepeat();
}

void MainWindow::ShowOffsets() {
    PlacementPage->ShowOffsets();
    UpdatePreview();
}

// The full refresh: offsets and preview, the part viewer and the colour field. ShowOffsets alone
// does for a mere move. With no part selected the viewer is left as it is.
void MainWindow::ShowDesign() {
    ShowOffsets();
    if (PartsPage->SelectedSlot()) ShowSelectedPart();
    PartsPage->ColourField->ShowColour(Design().TransparentColor);
}

void MainWindow::ShowDocumentChange(project::DocumentChange change) {
    using project::DocumentChange;
    if (change == DocumentChange::Replaced) {
        // A held arrow was moving the design that is now gone, so its repeat ends before the new
        // one is shown.
        PlacementPage->Repeat.Cancel();
        {
            // The page shows the document's choice; it is not a choice made on the page.
            const QSignalBlocker blocker(PlacementPage);
            PlacementPage->ShowPreview(document_.Preview());
        }
        ExportPage->ClearExported();
        ShowDesign();
    } else if (change == DocumentChange::Design) {
        // Finds out whether only positions changed: the design noticed last gets the present Time
        // and Date offsets and is compared with the present design. If the time moved from x = 10
        // to x = 11, the two are equal and the cheaper ShowOffsets is enough. If the transparent
        // colour changed as well, they differ and the viewer and the colour field are refreshed
        // too.
        ClockDesign unmoved = lastNoticed_;
        unmoved.Time = Design().Time;
        unmoved.Date = Design().Date;
        if (unmoved == Design()) {
            ShowOffsets();
        } else {
            ShowDesign();
        }
    }
    // Stored after the comparison above, and for every kind of change, so that the next notice is
    // measured against the design shown now. The title follows every notice too, since its mark
    // depends on whether the document is modified.
    lastNoticed_ = Design();
    ShowTitle();
}

// The change runs on a copy, so an exception thrown halfway leaves the document as it was; the
// finished copy then goes in as a single change.
void MainWindow::ChangeDesign(const std::function<void(ClockDesign&)>& change) {
    ClockDesign changed = Design();
    change(changed);
    document_.Change(std::move(changed));
}

// When Change reports false, the offsets are shown again from the design, so that the page and the
// preview agree with it even after a move that came to nothing, such as one held back by the
// bounds.
void MainWindow::MoveTo(const ClockDesign& moved, int64_t gesture) {
    if (!document_.Change(moved, gesture)) ShowOffsets();
}

bool MainWindow::IsModified() const {
    return document_.IsModified();
}

// True means that the caller may replace or close the design: nothing was unsaved, the user gave
// the changes up, or saving succeeded. Choosing to save and then cancelling the file dialog gives
// false, just like a failed save, so the changes are still there afterwards.
bool MainWindow::MayDiscardChanges() {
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
    // Caught here and not left to Dispatch, because closeEvent calls this outside any Dispatch and
    // needs a plain false to keep the window open.
    try {
        return SaveDocument();
    } catch (const std::exception& error) {
        ShowException(error);
        return false;
    }
}

// ---- The document: title, save ----

QString DocumentNameOf(const std::string& projectFile, const std::string& clockFile) {
    // A face opened from or exported to a clock file and never saved as a project goes by the
    // clock file's name.
    const std::string& file = projectFile.empty() ? clockFile : projectFile;
    if (file.empty()) return Translated(kUntitledName);
    return QFileInfo(QString::fromStdString(file)).fileName();
}

QString MainWindow::DocumentName() const {
    return DocumentNameOf(document_.ProjectFileName(), document_.ClockFileName());
}

void MainWindow::ShowTitle() {
    // "[*]" in a name would be taken for the mark: Qt reads "[*][*]" as the text "[*]".
    QString name = DocumentName();
    name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowFilePath(QString::fromStdString(document_.ProjectFileName()));
    setWindowTitle(QStringLiteral("%1[*] \u2014 %2").arg(name, QString::fromUtf8(kApplicationTitle)));
    // Qt puts the modified mark where the title has its "[*]", so the title with that placeholder
    // is set before the state.
    setWindowModified(IsModified());
}

// False comes only from a cancelled file dialog in SaveDocumentAs. An exception from the document
// skips the recent list and the status message, so neither speaks of a file that was not saved.
bool MainWindow::SaveDocument() {
    if (document_.ProjectFileName().empty()) return SaveDocumentAs();
    document_.Save();
    AddRecentFile(*Settings, QString::fromStdString(document_.ProjectFileName()));
    ShowWritten(QCoreApplication::translate("Captions", "保存しました: %1 (%2 バイト)"), document_.ProjectFileName());
    return true;
}

bool MainWindow::SaveDocumentAs() {
    // kExtension begins with its dot, while SaveFile is given a suffix without one, as with
    // kClockFileSuffix in ExportDesign; the + 1 steps over the dot.
    const std::optional<std::string> fileName = dialogs_.SaveFile(
        this, ToQtNameFilters(Translated(kProjectFileFilter).toStdString()),
        QString::fromLatin1(project::kExtension + 1), QString::fromStdString(document_.ProposedProjectFile()));
    if (!fileName) return false;
    document_.SaveAs(*fileName);
    AddRecentFile(*Settings, QString::fromStdString(*fileName));
    ShowWritten(QCoreApplication::translate("Captions", "保存しました: %1 (%2 バイト)"), *fileName);
    return true;
}

// Call this after the file is complete, because the size is read from the disk here. The caption
// needs %1 for the name and %2 for the size, which is written in the locale's manner: 12345 bytes
// appear as 12,345 in American English. The full path goes into the tool tip.
void MainWindow::ShowWritten(const QString& caption, const std::string& fileName) {
    const QFileInfo written(QString::fromStdString(fileName));
    StatusBar->showMessage(caption.arg(written.fileName(), QLocale().toString(written.size())));
    StatusBar->setToolTip(QDir::toNativeSeparators(written.absoluteFilePath()));
}

// Pages and StatusBar are placed by hand without a layout, so both have to follow the window's
// size here: the bar keeps its height at the bottom edge and the pages get the rest.
void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Pages->resize(width(), height() - kStatusBarHeight);
    StatusBar->setGeometry(0, height() - kStatusBarHeight, width(), kStatusBarHeight);
}

// Before running a shortcut, Qt offers the key to the focused widget as a ShortcutOverride; a text
// field that accepts it gets the key as ordinary input and the shortcut does not run. Returning
// true here keeps the offer from the field. Events of dialogs and other windows fail the window()
// test and go on untouched.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    // Undo and redo are left out of this list on purpose of the rule above: a text field that
    // claims Ctrl+Z keeps it for undoing its own typing.
    for (QAction* command : {OpenAction, SaveAction, SaveAsAction, NewFaceAction, ExportAction, CardAction, QuitAction}) {
        // Taken from the field, the override stays refused: the window's shortcut runs.
        if (command->shortcuts().contains(pressed)) return true;
    }
    return false;
}

void MainWindow::RestorePlacement() {
    const QByteArray placement = WindowPlacement(*Settings);
    if (!placement.isEmpty()) restoreGeometry(placement);
}

// The arrow repeat ends before the question, so the design does not move while it is being asked
// about. The placement is stored only when the window really closes; ignoring the event keeps it
// open.
void MainWindow::closeEvent(QCloseEvent* event) {
    PlacementPage->Repeat.Cancel();
    if (MayDiscardChanges()) {
        KeepWindowPlacement(*Settings, saveGeometry());
        event->accept();
    } else {
        event->ignore();
    }
}

// The framing is asked first because it may be showing its own view of the photo; drawing the
// design after a true answer would cover that view.
void MainWindow::UpdatePreview() {
    if (!Framer->FollowDesign()) DrawPreviewOf(Design());
}

void MainWindow::DrawPreviewOf(const ClockDesign& shown) {
    TImage* swatch = PartsPage->ColourSwatch;
    PlacementView* preview = PlacementPage->PreviewView;
    // Declared ahead of the drawing so that its destructor runs after the preview and the swatch's
    // frame are done, and also when the drawing throws.
    RepaintOnExit repaint{swatch, preview};
    // Qualified with the namespace because the member function of the same name hides the free
    // one; CentreGroup below needs this for the same reason.
    qv::UpdatePreview(shown, swatch->Bitmap(), preview->Bitmap(), PlacementPage->ShownTime());
    DrawSwatchFrame(swatch->Bitmap());
}

// ---- Moves ----

void MainWindow::MoveGroup(Group group, Point from, int dx, int dy, int64_t gesture) {
    ClockDesign moved = Design();
    // The new offset counts from the point given and not from the group's present offset, so
    // repeated calls with the same start do not add up. Within the bounds, a start at x = 10 with
    // dx = 3 and then dx = 5 gives 13 and then 15, not 18.
    moved.Offset(group) = Design().MovedWithinBounds(from, dx, dy);
    MoveTo(moved, gesture);
}

void MainWindow::CentreGroup(Group group, int64_t gesture) {
    ClockDesign moved = Design();
    qv::CentreGroup(moved, group);
    if (moved == Design()) {
        // A press that changes nothing says why.
        StatusBar->showMessage(group == Group::Time
                                   ? QCoreApplication::translate("Captions", "時刻はすでに左右中央にあります。")
                                   : QCoreApplication::translate("Captions", "日付はすでに左右中央にあります。"));
        return;
    }
    MoveTo(moved, gesture);
}

void MainWindow::StepArrow(int32_t code, int64_t gesture) {
    // The step codes of the arrow buttons' tags: 1..4 move the time up, down, left, right,
    // 5..8 the date.
    struct Step {
        Group group;
        int32_t dx, dy;
    };
    static constexpr Step kSteps[] = {{Group::Time, 0, -1}, {Group::Time, 0, 1}, {Group::Time, -1, 0},
                                      {Group::Time, 1, 0},  {Group::Date, 0, -1}, {Group::Date, 0, 1},
                                      {Group::Date, -1, 0}, {Group::Date, 1, 0}};
    // Other codes do nothing, which also keeps the index below inside the table. Code 6, for
    // example, reads kSteps[5] and moves the date down by one, as y grows downwards.
    if (code < 1 || code > 8) return;
    const Step& step = kSteps[code - 1];
    ClockDesign moved = Design();
    moved.Move(step.group, step.dx, step.dy);
    MoveTo(moved, gesture);
}

// ---- Part loading, viewer and transparent colour ----

void MainWindow::LoadChosenPart(PartSlot slot) {
    const std::optional<std::string> fileName =
        dialogs_.OpenPicture(this, ToQtNameFilters(OpenPictureFilter));
    if (fileName) {
        const std::string file = *fileName;
        // The fit mode is read once, before the loading starts. The lambda below holds slot, file
        // and fit by value, because Work runs it beside the window and it may run more than once;
        // it must not reach for widgets.
        const import::FitMode fit = PartsPage->LoadFit();
        const bool loaded = LoadPartShowingErrors(slot, file, [slot, file, fit](ClockDesign& design) {
            return LoadPartFitted(design, slot, file, fit);
        });
        if (!loaded) return;
        PartsPage->SelectPart(slot);
        ShowSelectedPart();
    }
    UpdatePreview();
}

// Loads into a copy of the design and gives the copy to the document only when it is complete.
// False means that the document was not changed by this call: Work brought no result, or the load
// threw and the error has been shown. Warnings about damage or the transparent colour come after
// the change and do not take it back, so the answer is still true.
bool MainWindow::LoadPartShowingErrors(PartSlot slot, const std::string& fileName,
                                   std::function<PartLoadReport(ClockDesign&)> load) {
    const QString part = Translated(kPartCaptions[static_cast<size_t>(slot)].listLine);
    const QString file = QString::fromStdString(fileName);
    struct Loaded {
        ClockDesign design;
        PartLoadReport report;
    };
    std::optional<Loaded> loaded;
    try {
        for (;;) {
            // Remembers the design that the load starts from. If the design changed in the
            // meantime, say because a group was moved, putting in the loaded copy would undo that
            // change, so the load runs again on the present design until both agree.
            const ClockDesign base = Design();
            loaded = Work->Run<Loaded>(
                QCoreApplication::translate("Captions", "%1 を読み込んでいます…").arg(file),
                [base, load] {
                    Loaded result{base, {}};
                    result.report = load(result.design);
                    return result;
                });
            if (!loaded) return false;
            if (Design() == base) break;
        }
    } catch (const std::exception& error) {
        ShowException(error, part, file);
        return false;
    }
    document_.Change(loaded->design);
    if (loaded->report.damage) {
        dialogs_.ShowWarning(this, QGuiApplication::applicationDisplayName(),
                             QCoreApplication::translate("Captions", "%1: %2\n%3\n壊れた部分は書き出す前の確認にも出ます。")
                                 .arg(part, file,
                                      QString::fromStdString(Describe(*loaded->report.damage, CurrentWindowLanguage()))));
    }
    if (loaded->report.chosenKeyInPicture) {
        // Read after the change, so the warning names the transparent colour of the design that is
        // now in the document.
        const QString colour = HexColour(Design().TransparentColor);
        dialogs_.ShowWarning(this, QGuiApplication::applicationDisplayName(),
                             QCoreApplication::translate("Captions", "%1: %2\n不透明な画素に透過色 %3 が使われています。"
                                   "その画素も透明になります。")
                                 .arg(part, file, colour));
    }
    return true;
}

void MainWindow::FitBackground(import::FitMode mode) {
    // Fitted again from the picture's bytes as the part kept them: also when the file has gone
    // since, or the part came from a project.
    const DesignPart& background = Design().Part(Background);
    if (!background.KeepsPictureFile()) {
        ShowError(QCoreApplication::translate("Captions", "背景画像を読み込んでから合わせてください。"));
        return;
    }
    // The name is copied because background refers into the design, which the call below replaces;
    // the reference is not used after that.
    const std::string file = background.PictureFileName();
    if (!LoadPartShowingErrors(Background, file,
                               [mode](ClockDesign& design) { return design.Refit(Background, mode); })) {
        return;
    }
    PartsPage->SelectPart(Background);
    ShowSelectedPart();
    UpdatePreview();
}

void MainWindow::ShowSelectedPart() {
    const std::optional<PartSlot> slot = PartsPage->SelectedSlot();
    // The picture belongs to this function and is destroyed when it returns, so ShowPart can use
    // the pointer only during the call. With nothing selected it receives null.
    const std::unique_ptr<TNkDIB> picture = slot ? SharedPicture(Design().Picture(*slot)) : nullptr;
    PartsPage->ShowPart(picture.get());
}

void MainWindow::ColourPicked(TColor colour) {
    ChangeDesign([&](ClockDesign& design) { ChooseTransparentColour(design, colour); });
    // One picked colour ends the picking, so the button comes up again.
    PartsPage->PickColourButton->SetDown(false);
    UpdatePreview();
}

void MainWindow::ColourTyped(TColor colour) {
    ChangeDesign([&](ClockDesign& design) { ChooseTransparentColour(design, colour); });
    // Also when nothing changed: the field shows the colour in its own spelling again.
    PartsPage->ColourField->ShowColour(Design().TransparentColor);
    UpdatePreview();
}

void MainWindow::ChooseColourInDialog() {
    const std::optional<TColor> colour = dialogs_.ChooseColour(
        this, Design().TransparentColor, QCoreApplication::translate("Captions", "透過色の選択"));
    if (!colour) return;
    // Goes the way of a typed colour, so that the colour field shows the choice as well.
    ColourTyped(*colour);
}

// ---- Open, export and drops ----

bool MainWindow::OpenFile(const std::string& fileName) {
    if (!MayDiscardChanges()) return false;
    // A file that cannot be opened is reported and left here, before the recent list and the
    // change of page, so the list gains only files that did open.
    try {
        document_.Open(fileName);
    } catch (const std::exception& error) {
        ShowException(error);
        return false;
    }
    AddRecentFile(*Settings, QString::fromStdString(fileName));
    Pages->setCurrentWidget(PlacementPage);
    return true;
}

void MainWindow::OpenChosenFile() {
    const std::string projects = Translated(kProjectFileFilter).toStdString();
    const std::string clocks = Translated(kClockFileFilter).toStdString();
    // kExtension brings its own dot and kClockFileSuffix has none, hence "*" before the one and
    // "*." before the other. Together they make the first filter entry, which shows projects and
    // clock files at once; the entries for each kind alone follow it.
    const std::string patterns = "*" + std::string(project::kExtension) + ";*." + kClockFileSuffix;
    const std::string filter = Translated(kOpenableFilesCaption).toStdString() + " (" + patterns + ")|" +
                               patterns + "|" + projects + "|" + clocks;
    const std::optional<std::string> fileName = dialogs_.OpenPicture(this, ToQtNameFilters(filter));
    if (fileName) OpenFile(*fileName);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers a drop only where the drag was accepted, so a drag without a usable document is
    // turned away already at the window's edge.
    if (DroppedDocument(event->mimeData())) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const std::optional<std::string> file = DroppedDocument(event->mimeData());
    if (!file) return;
    event->acceptProposedAction();
    // The timer's lambda runs after this function has returned and therefore holds the name by
    // value. With the window as its context object, Qt drops the call if the window is destroyed
    // first.
    const std::string fileName = *file;
    // Opened once the drop has finished, so that questions and errors are not shown inside it.
    QTimer::singleShot(0, this, [this, fileName] { Dispatch([this, fileName] { OpenFile(fileName); }); });
}

// False means that the user turned back at the warnings or at the file dialog, with nothing
// written. What follows Export speaks of the finished file, so an exception from it skips both the
// export page and the status message.
bool MainWindow::ExportDesign() {
    const QString warnings = ExportWarningsText(document_.ExportChecks());
    if (!warnings.isEmpty() &&
        !dialogs_.ConfirmExport(this, QGuiApplication::applicationDisplayName(), warnings)) {
        return false;
    }
    const std::optional<std::string> fileName = dialogs_.SaveFile(
        this, ToQtNameFilters(Translated(kClockFileFilter).toStdString()),
        QString::fromLatin1(kClockFileSuffix), ProposedClockFile());
    if (!fileName) return false;
    document_.Export(*fileName);
    ExportPage->ShowExported(*fileName);
    ShowWritten(QCoreApplication::translate("Captions", "書き出しました: %1 (%2 バイト)"), *fileName);
    return true;
}

QString MainWindow::ProposedClockFile() const {
    const std::string proposed = document_.ProposedClockFile();
    if (!proposed.empty()) return QString::fromStdString(proposed);
    // A first export: named after the background's photo, beside it; else face.scl.
    const DesignPart& background = Design().Part(Background);
    if (background.KeepsPictureFile() && !background.PictureFileName().empty()) {
        // completeBaseName cuts only the last suffix: /photos/sea.view.jpg proposes
        // /photos/sea.view.scl. A name without a full path, such as sea.jpg, gives just sea.scl,
        // because its folder is not known.
        const QFileInfo photo(QString::fromStdString(background.PictureFileName()));
        const QString name = photo.completeBaseName() + QStringLiteral(".") + QString::fromLatin1(kClockFileSuffix);
        return photo.isAbsolute() ? QDir::toNativeSeparators(photo.dir().filePath(name)) : name;
    }
    return QStringLiteral("face.") + QString::fromLatin1(kClockFileSuffix);
}

bool MainWindow::WriteToCard() {
    const QString warnings = ExportWarningsText(document_.ExportChecks());
    if (!warnings.isEmpty() &&
        !dialogs_.ConfirmExport(this, QGuiApplication::applicationDisplayName(), warnings)) {
        return false;
    }
    CardDialog dialog(Design(), QFileInfo(ProposedClockFile()).fileName(), dialogs_, this);
    // A function set in OpenCardDialog takes the place of the modal exec. Either way the dialog
    // must be finished on return, because Written is read next; an empty name there means that no
    // card file was written.
    if (OpenCardDialog) OpenCardDialog(dialog);
    else dialog.exec();
    if (dialog.Written().empty()) return false;
    ShowWritten(QCoreApplication::translate("Captions", "カードに書き込みました: %1 (%2 バイト)"), dialog.Written());
    return true;
}

// ---- A new face from a photo ----

bool MainWindow::NewFaceFromChosenPhoto() {
    // NewFaceFromPhoto replaces the design without asking, so unsaved changes are settled here,
    // before a photo is even chosen.
    if (!MayDiscardChanges()) return false;
    const std::optional<std::string> fileName =
        dialogs_.OpenPicture(this, ToQtNameFilters(OpenPictureFilter));
    if (!fileName) return false;
    return NewFaceFromPhoto(*fileName);
}

bool MainWindow::NewFaceFromPhoto(const std::string& fileName) {
    // The look of the face being replaced carries over to the new one.
    const FaceStyle style = StartingStyle(Design(), WeekdayNamesIn(CurrentWindowLanguage()));
    std::optional<ClockDesign> made;
    try {
        // The photo decodes beside the window; the text parts are drawn here, where the fonts are.
        made = Work->Run<ClockDesign>(
            QCoreApplication::translate("Captions", "%1 を読み込んでいます…").arg(QString::fromStdString(fileName)),
            [fileName] { return PhotoBackground(fileName); });
        if (!made) return false;
        made = FaceFromPhoto(*made, style);
    } catch (const std::exception& error) {
        ShowError(QCoreApplication::translate("Captions", "写真 %1 から文字盤を作れません。\n%2")
                      .arg(QString::fromStdString(fileName), ErrorText(error)));
        return false;
    }
    // Reached only with a finished face. The document has not been touched until now, so a photo
    // that fails to load leaves the earlier face as it was.
    document_.StartAnew(std::move(*made));
    Pages->setCurrentWidget(PlacementPage);
    return true;
}

// ---- Parts from a font ----

void MainWindow::MakePartFromFont() {
    const std::optional<PartSlot> slot = PartsPage->SelectedSlot();
    // No selection and a selected part that has no strip kind both end as an empty value, so one
    // message serves for both.
    const std::optional<StripKind> kind = slot ? kPartSlots[static_cast<size_t>(*slot)].strip : std::nullopt;
    if (!kind) {
        ShowError(QCoreApplication::translate("Captions", "文字から作るパーツ（背景画像以外）を一覧で選んでください。"));
        return;
    }
    FontStripDialog dialog(*kind, Translated(kPartCaptions[static_cast<size_t>(*slot)].listLine),
                        LastStripSettings, this);
    if (dialog.exec() != QDialog::Accepted || !dialog.HasStrip()) return;
    // Kept only after an accepted dialog, so the next one starts from the settings last used and
    // not from a cancelled attempt.
    LastStripSettings = dialog.Settings();
    ChangeDesign([&](ClockDesign& design) {
        PutStrip(design, *slot, dialog.Strip(), std::make_shared<const TextRecipe>(dialog.Recipe()), dialog.Key());
    });
    ShowSelectedPart();
    UpdatePreview();
}

// ---- The face style ----

void MainWindow::EditFaceStyle() {
    FaceStyleDialog dialog(Design(), StartingStyle(Design(), WeekdayNamesIn(CurrentWindowLanguage())), dialogs_,
                        PlacementPage->ShownTime(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    ChangeDesign([&](ClockDesign& design) { design = StyledFace(design, dialog.Style()); });
    // The full refresh and not just the preview, so that the part viewer and the transparent
    // colour field match the restyled face too.
    ShowDesign();
    Pages->setCurrentWidget(PlacementPage);
}

}  // namespace qv

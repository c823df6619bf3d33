// The editor's main window: a wizard of four pages (clock type, parts, layout, export) around
// the open document (project/Document), which is saved as a project and exported as a clock
// file. The pages build and show their controls and ask for changes through their signals; each
// handler asks what it needs (dialogs), calls the document or the face recipe, and shows the
// result. The window follows the document's notices to refresh the pages, keeps the timers and
// the background work, and shows every error in one error display. Every control carries its
// design name as its Qt object name.
#pragma once

#include <QDateTime>
#include <QWidget>

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ArrowRepeat.h"
#include "app/BackgroundWork.h"
#include "app/ColourField.h"
#include "app/Controls.h"
#include "app/Dialogs.h"
#include "app/ExportPage.h"
#include "app/PartsPage.h"
#include "app/PlacementPage.h"
#include "app/PlacementView.h"
#include "app/StripDialog.h"
#include "app/TypePage.h"
#include "clock/ClockDesign.h"
#include "clock/Preview.h"
#include "project/Document.h"
#include "project/ProjectFile.h"

class QAction;
class QSettings;
class QTabWidget;

namespace qv {

class HandFraming;
class CardDialog;

// The program that opens the address in the user's browser (on Windows, Explorer hands an
// address to the default browser).
#ifdef _WIN32
inline constexpr const char* kUrlOpener = "explorer";
#else
inline constexpr const char* kUrlOpener = "xdg-open";
#endif
inline constexpr int kClientWidth = 489;
inline constexpr int kClientHeight = 407;
inline constexpr int kPageControlHeight = 405;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // Builds the window from its pages and runs StartWithFreshDesign. The dialogs answer the window's
    // questions and show its errors; they must outlive the window.
    explicit MainWindow(DialogProvider& dialogs, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The open document: the design, the preview's choice, the files, the history and the
    // clean mark. (Before the pages, which read its design.)
    project::Document& Document() { return document_; }
    const project::Document& Document() const { return document_; }
    const ClockDesign& Design() const { return document_.Design(); }

    // ---- The pages, in the order of their tabs (steps 1 to 4; their Qt object names, kept
    // for the captions and the tests, are TabSheet1, 3, 4, 2); each holds its controls ----
    QTabWidget* Pages = nullptr;
    ClockTypePage* TypePage = nullptr;
    PartSettingsPage* PartsPage = nullptr;
    PlacementSettingsPage* PlacementPage = nullptr;
    ClockExportPage* ExportPage = nullptr;

    // Undo and redo of the document's history.
    QAction* UndoAction = nullptr;
    QAction* RedoAction = nullptr;
    // The document's commands as window shortcuts: Ctrl+O, Ctrl+S, Ctrl+Shift+S.
    QAction* OpenAction = nullptr;
    QAction* SaveAction = nullptr;
    QAction* SaveAsAction = nullptr;
    // A new face from a photo (Ctrl+N) and the export (Ctrl+E), the keyboard's way from the
    // editor's start to a clock file.
    QAction* NewFaceAction = nullptr;
    QAction* ExportAction = nullptr;
    // Writes the face onto a memory card (Ctrl+Shift+E).
    QAction* CardAction = nullptr;
    // The user's settings of the editor (the files last used).
    std::unique_ptr<QSettings> Settings;
    // Decodes the pictures being loaded beside the window, so that it never freezes.
    BackgroundWork* Work = nullptr;
    // The framing of the background photo by hand (the placement page's "move photo").
    HandFraming* Framer = nullptr;

    // The font dialog's settings of the last strip made, offered again for the next one.
    StripDialogSettings LastStripSettings;
    // The open-picture dialog's filter, "description|patterns|...", made from the picture
    // formats registered when the window was created.
    std::string OpenPictureFilter;

    // ---- Event handlers (errors pass to the caller; the wiring sends them to Dispatch) ----
    // A fresh design in the document: six new part pictures, white as transparent colour,
    // offsets 0; the arrows' hold ended.
    void StartWithFreshDesign();
    // The load button of the slot: the open dialog, then the part from the chosen file. A
    // background larger than the screen is fitted the way the fit menu has checked (to cover
    // at first, so that the time and the date start on the picture; "as is" keeps its size).
    void LoadChosenPart(PartSlot slot);
    // Shows the part selected in the list in the viewer.
    void ShowSelectedPart();
    // A picked, typed or chosen colour as transparent colour.
    void ColourPicked(TColor colour);
    void ColourTyped(TColor colour);
    void ChooseColourInDialog();
    // One step of an arrow (code 1..8) as part of the hold's gesture.
    void StepArrow(int32_t code, int64_t gesture);
    // Opens the dialog that makes the selected part's strip from a font; OK puts the strip
    // into the part as if it had been loaded.
    void MakePartFromFont();
    // Opens the style dialog on the design's text (from the parts page and the placement page);
    // OK makes every text part from the style as one undo step and shows the placement page.
    void EditFaceStyle();
    // Fits the background's picture (from the bytes it was loaded from) to the screen in the
    // given way.
    void FitBackground(import::FitMode mode);


    // Shows the design on every page: the offsets, the preview and the swatch, the viewer and
    // the transparent colour's field (after an undo, a redo, an open, or a change made from
    // outside the pages).
    void ShowDesign();
    // Rewrites the offset labels and redraws the preview (after a move).
    void ShowOffsets();
    // Runs a change of parts or colour on a copy of the design and makes it one step of the
    // document's history: nothing is recorded when the change raises or leaves the design as it
    // was.
    void ChangeDesign(const std::function<void(ClockDesign&)>& change);
    // Makes the moved design (only offsets differ) the design as part of the gesture (moves of
    // one gesture are one undo step).
    void MoveTo(const ClockDesign& moved, int64_t gesture);
    // Moves a group from its offset `from` by (dx, dy) within the bounds
    // (ClockDesign::MovedWithinBounds), as part of the gesture.
    void MoveGroup(Group group, Point from, int dx, int dy, int64_t gesture);
    // Centres the group horizontally on the background, as the gesture.
    void CentreGroup(Group group, int64_t gesture);
    // Whether the design changed since it was last opened, saved, exported or started fresh.
    bool IsModified() const;
    // Asks what to do with changes that were neither saved nor exported (save, discard,
    // cancel) and does it; true when the design may be replaced or the window closed. No
    // question without such changes. Save on an untitled document asks for a name.
    bool MayDiscardChanges();
    // Opens a project or a clock file (told apart by the file's bytes) in place of the design,
    // after asking about unsaved changes, and shows it on the placement page; true when it was
    // opened. A project brings back its preview choice and is the document from then on; a
    // clock file gives an untitled document made from it. A file that cannot be read leaves
    // the design as it was, and the error box says why.
    bool OpenFile(const std::string& fileName);
    // The open button and Ctrl+O: the open dialog for projects and clock files, then OpenFile.
    void OpenChosenFile();
    // Save (Ctrl+S): writes the project to its file, or asks for a name when it has none;
    // true when it was written.
    bool SaveDocument();
    // Save As (Ctrl+Shift+S): asks for the project's file name and writes it there; true when
    // it was written.
    bool SaveDocumentAs();
    // The photo button and Ctrl+N: after asking about unsaved changes, the open-picture dialog,
    // then NewFaceFromPhoto with the chosen file; true when the face was made.
    bool NewFaceFromChosenPhoto();
    // Makes a new face from the photo in one undo step: a fresh design with the photo as its
    // background fitted to cover the screen, the five text parts from the current face style
    // (the design's own, or the default with weekday names in the window's language), the
    // transparent colour the style chooses, the time and the date placed automatically. The
    // document is then untitled and modified, shown on the placement page. A photo that cannot
    // be read or a style that cannot be drawn (a missing font) leaves the design as it was; the
    // error box names the file. True when the face was made.
    bool NewFaceFromPhoto(const std::string& fileName);
    // The document's name as a person reads it: the project file's name, or "untitled".
    QString DocumentName() const;
    // The title: the document's name and the modified mark, "face.quorvane[*] — Quorvane".
    void ShowTitle();

    // Shows what looks wrong (if anything) and lets the user go back; then asks for a file name
    // and writes the clock file; true when it was written.
    bool ExportDesign();
    // The checks of an export, then the card dialog with the design and a proposed name; true
    // when a face was written to a card.
    bool WriteToCard();
    // Runs the card dialog in place of its exec() when set (the tests answer it this way).
    std::function<void(CardDialog&)> OpenCardDialog;
    // Repaints the swatch and the layout preview from the design.
    void UpdatePreview();

    // Runs one event handler the way the message loop does: an exception that leaves it ends
    // it and goes to the error display; the program goes on.
    void Dispatch(const std::function<void()>& handler);
    // The error display, the one way an error box appears: takes the mouse capture from a held
    // arrow button (which releases it), then shows the text in an error box captioned with the
    // application title.
    void ShowError(const QString& text);
    // An exception in the error display, its message under the part and the file it concerns
    // when they are given.
    void ShowException(const std::exception& error, const QString& part = QString(),
                       const QString& file = QString());

    // Loads a part by load() as one undo step; a refusal shows the error box naming the part
    // and the file, and gives false, as does a load that a newer one replaced. load runs on a
    // copy of the design beside the window (Work); should the design change meanwhile, it runs
    // again on the changed one. Warns when the user's transparent colour is in the new picture.
    bool LoadPartShowingErrors(PartSlot slot, const std::string& fileName,
                               std::function<PartLoadReport(ClockDesign&)> load);
    // Draws the swatch and the layout preview of the design (the window's, or one shown in its
    // place while the photo moves).
    void DrawPreviewOf(const ClockDesign& shown);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A project or a clock file dragged onto the window opens it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void WireEvents();
    // Shows what changed in the document: a new design on every page (only the offsets and the
    // preview when only the offsets moved); for another face, also its preview choice, with the
    // arrows' hold and the export page's last file cleared; and the title.
    void ShowDocumentChange(project::DocumentChange change);

    DialogProvider& dialogs_;
    project::Document document_;
    // The design as the last notice left it: tells a move from other changes.
    ClockDesign lastNoticed_;
};

}  // namespace qv

// The editor's main window: a wizard of four pages (clock type, parts, layout, export) around
// one clock design. Every control carries its design name as its Qt object name; the event
// handlers carry the names the controls' events are wired to.
#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "app/ArrowRepeat.h"
#include "app/ColourField.h"
#include "app/Controls.h"
#include "app/DesignUndo.h"
#include "app/Dialogs.h"
#include "app/PartViewer.h"
#include "app/PlacementView.h"
#include "app/StripDialog.h"
#include "clock/ClockDesign.h"
#include "clock/Preview.h"

class QAction;
class QComboBox;
class QDateTimeEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class QUndoStack;

namespace qv {

// The program that opens the address in the user's browser.
inline constexpr const char* kUrlOpener = "xdg-open";
// The window's font face and the installed face that stands in for it where it is missing.
inline constexpr const char* kWindowFontFace = "ＭＳ Ｐゴシック";
inline constexpr const char* kWindowFontStandIn = "IPAPGothic";
inline constexpr int kWindowFontPixels = 12;
inline constexpr int kAddressFontPixels = 11;
inline constexpr int kClientWidth = 489;
inline constexpr int kClientHeight = 407;
inline constexpr int kTimerInterval = 20;
inline constexpr const char* kClockFileSuffix = "scl";
// Arrow keys pressed within this many milliseconds of the last one move in one undo step.
inline constexpr int kKeyBurstMilliseconds = 1000;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Builds the window from its design and runs FormCreate. The dialogs answer the window's
    // questions and show its errors; they must outlive the window.
    explicit TForm1(DialogProvider& dialogs, QWidget* parent = nullptr);
    ~TForm1() override;

    // ---- Controls, by their design names ----
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet3 = nullptr;
    QWidget* TabSheet4 = nullptr;
    QWidget* TabSheet2 = nullptr;
    // Page 1
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    // Opens a clock file in place of the design.
    QPushButton* OpenClockButton = nullptr;
    // Page 2
    QPushButton* Button9 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* Button7 = nullptr;
    QPushButton* Button8 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label4 = nullptr;
    TImage* Image1 = nullptr;
    TSpeedButton* SpeedButton1 = nullptr;
    QLabel* Label3 = nullptr;
    TListBox* ListBox1 = nullptr;
    TImage* Image2 = nullptr;
    QPushButton* Button10 = nullptr;  // makes the selected part from a font
    // Fits the loaded background to the screen; its menu holds the two ways.
    QPushButton* Button11 = nullptr;
    QAction* FitCoverAction = nullptr;
    QAction* FitContainAction = nullptr;
    // Under the viewer: the transparent colour as RRGGBB (typed too) and the colour dialog.
    TColourField* ColourField = nullptr;
    // Page 3
    QFrame* Panel3 = nullptr;
    TPlacementView* Image3 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    TSpeedButton* SpeedButton2 = nullptr;
    TSpeedButton* SpeedButton3 = nullptr;
    TSpeedButton* SpeedButton4 = nullptr;
    TSpeedButton* SpeedButton5 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    TSpeedButton* SpeedButton6 = nullptr;
    TSpeedButton* SpeedButton7 = nullptr;
    TSpeedButton* SpeedButton8 = nullptr;
    TSpeedButton* SpeedButton9 = nullptr;
    // Centre the time or the date horizontally on the background.
    QPushButton* CentreTimeButton = nullptr;
    QPushButton* CentreDateButton = nullptr;
    // What the preview shows: the sample, the current time or a typed date and time.
    QComboBox* PreviewTimeBox = nullptr;
    QDateTimeEdit* PreviewTimeEdit = nullptr;
    // Page 4
    QPushButton* Button1 = nullptr;
    // Where the last export went and its size.
    QLabel* ExportResultLabel = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label13 = nullptr;
    TImage* Brellwick = nullptr;
    QLabel* BrellwickURL = nullptr;
    // Non-visual
    QTimer* Timer1 = nullptr;
    // Every change of the design, for undo and redo; clean when the design equals the one last
    // exported or opened.
    QUndoStack* UndoStack = nullptr;
    QAction* UndoAction = nullptr;
    QAction* RedoAction = nullptr;
    // Redraws the preview when the minute changes while it shows the current time.
    QTimer* MinuteTimer = nullptr;
    // The clock the preview's current time comes from (tests put in their own).
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };

    // ---- The clock design: part pictures, transparent colour, offsets ----
    ClockDesign Design;
    // The held arrow button and the repeat timer's count.
    ArrowRepeat Repeat;
    // The font dialog's settings of the last strip made, offered again for the next one.
    StripDialogSettings LastStripSettings;

    // The clock file the design was last opened from or exported to (UTF-8); the save dialog
    // proposes it. Empty for a fresh design.
    std::string ClockFileName;

    // The open-picture dialog's filter, "description|patterns|...", made from the picture
    // formats registered when the window was created.
    std::string OpenPictureFilter;

    // ---- Event handlers (errors pass to the caller; the wiring sends them to Dispatch) ----
    void FormCreate(QObject* Sender);
    // Serves the six load buttons (Button9, Button4 .. Button8); the sender's tag is the slot.
    void Button3Click(QObject* Sender);
    void ListBox1Click(QObject* Sender);
    // With the pick button down, a click on the picture's own pixels makes that pixel's colour
    // the transparent colour; a click beside the picture does nothing.
    void Image2MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                         int X, int Y);
    // A colour typed into the hex field, or chosen in the colour dialog, as transparent colour.
    void ColourTyped(TColor colour);
    void ColourDialogClick(QObject* Sender);
    void Timer1Timer(QObject* Sender);
    // Serve the eight arrow buttons (SpeedButton2 .. SpeedButton9); the tag is the step code.
    void SpeedButton2MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                               int X, int Y);
    void SpeedButton2MouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                             int X, int Y);
    // One step of the held arrow (code 1..8) as part of the hold's undo step.
    void StepArrow(int32_t code);
    void Button1Click(QObject* Sender);
    void BrellwickClick(QObject* Sender);
    // Opens the dialog that makes the selected part's strip from a font; OK puts the strip
    // into the part as if it had been loaded.
    void Button10Click(QObject* Sender);
    // Reloads the background's file fitted to the screen in the given way.
    void FitBackgroundClick(import::FitMode mode);

    // Rewrites the four offset labels from the design and redraws the preview.
    void ShowOffsets();
    // Rewrites the offset labels and redraws the preview and the viewer from the design (after
    // an undo or a redo).
    void ShowDesign();
    // Runs a change of parts or colour as one undo step named text: nothing is recorded when
    // the change raises or leaves the design as it was.
    void ChangeDesign(const QString& text, const std::function<void()>& change);
    // Makes the moved design (only offsets differ) the design as part of the gesture (moves of
    // one gesture are one undo step).
    void MoveTo(const QString& text, const ClockDesign& moved, int64_t gesture);
    // A number for a new gesture.
    int64_t NewGesture() { return ++lastGesture_; }
    // Whether the design changed since it was last opened, exported or started fresh.
    bool IsModified() const;
    // Asks what to do with changes that were not exported (export, discard, cancel) and does
    // it; true when the design may be replaced or the window closed. No question without
    // changes.
    bool MayDiscardChanges();
    // Opens the clock file in place of the design, after asking about unexported changes, and
    // shows it on the placement page; true when it was opened. A file that cannot be read
    // leaves the design as it was, and the error box says why.
    bool OpenClock(const std::string& fileName);
    // The button on the first page: the open dialog for clock files, then OpenClock.
    void OpenClockButtonClick(QObject* Sender);

    // Shows what looks wrong (if anything) and lets the user go back; then asks for a file name
    // and writes the clock file; true when it was written.
    bool ExportDesign();
    // The text of the export warnings for the design; empty when nothing looks wrong.
    QString ExportWarningsText() const;
    // Repaints the swatch and the layout preview from the design.
    void UpdatePreview();

    // The preview's choices, in the order of PreviewTimeBox.
    enum PreviewTimeChoice { ShowSample = 0, ShowCurrentTime = 1, ShowTypedTime = 2 };
    // The date and time the preview shows now.
    PreviewTime ShownTime() const;
    // The minute timer's tick: redraws with the current time and waits for the next minute.
    void MinuteTick();
    // Moves a group from its offset `from` by (dx, dy) within the bounds
    // (ClockDesign::MovedWithinBounds), as part of the gesture.
    void MoveGroup(Group group, Point from, int dx, int dy, int64_t gesture);
    // Centres the group horizontally on the background (one undo step).
    void CentreGroup(Group group);

    // Runs one event handler the way the message loop does: an exception that leaves it ends
    // it and goes to the error display; the program goes on.
    void Dispatch(const std::function<void()>& handler);
    // The error display: takes the mouse capture from a held arrow button (which releases it),
    // then shows the message in an error box captioned with the application title.
    void ShowException(const std::exception& error);

    // The eight arrow buttons in step-code order (SpeedButton2 .. SpeedButton9).
    std::array<TSpeedButton*, 8> ArrowButtons() const;
    // The six load buttons in part-slot order (Button9, Button4 .. Button8).
    std::array<QPushButton*, 6> LoadButtons() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    // A clock file dragged onto the window opens it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateControls();
    void WireEvents();
    TColor ButtonFaceColor() const;
    // Loads a part; a refusal shows the error box naming the part and the file, and gives
    // false. Warns when the user's transparent colour is in the new picture.
    bool LoadPartShowingErrors(PartSlot slot, const std::string& fileName, import::FitMode fit);

    DialogProvider& dialogs_;
    // The selected part as the viewer shows it, and the pixels a pick reads.
    PartViewer viewer_;
    int64_t lastGesture_ = 0;
    // The gesture of the arrow button held now.
    int64_t arrowGesture_ = 0;
    // The drag in progress: its gesture and the dragged group's offset when it began.
    int64_t dragGesture_ = 0;
    Point dragStart_;
    // The burst of arrow keys in progress: its gesture, group and when its last key came.
    int64_t keyGesture_ = 0;
    std::optional<Group> keyGroup_;
    QElapsedTimer keyTimer_;
};

}  // namespace qv

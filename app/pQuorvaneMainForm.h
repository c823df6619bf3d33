// The editor's main window: a wizard of four pages (clock type, parts, layout, export) around
// one clock design. Every control carries its design name as its Qt object name; the event
// handlers carry the names the controls' events are wired to.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "app/Controls.h"
#include "app/Dialogs.h"
#include "clock/ClockDesign.h"

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;

namespace qv {

// The application title: window caption, taskbar text and caption of every error box.
inline constexpr const char* kApplicationTitle = "Quorvane";
// The presenter's web address, shown under the logo and opened by a click on the logo.
inline constexpr const char* kPresenterAddress = "http://www.quorvane.example/";
// The program that opens the address in the user's browser.
inline constexpr const char* kUrlOpener = "xdg-open";
// The window's font face and the installed face that stands in for it where it is missing.
inline constexpr const char* kWindowFontFace = "ＭＳ Ｐゴシック";
inline constexpr const char* kWindowFontStandIn = "IPAPGothic";
inline constexpr int kWindowFontPixels = 12;
inline constexpr int kAddressFontPixels = 11;
inline constexpr int kClientWidth = 489;
inline constexpr int kClientHeight = 379;
inline constexpr int kTimerInterval = 20;
inline constexpr const char* kClockFileFilter = "時計ファイル(*.scl)|*.scl";
inline constexpr const char* kClockFileSuffix = "scl";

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
    // Fits the loaded background to the screen; its menu holds the two ways.
    QPushButton* Button10 = nullptr;
    QAction* FitCoverAction = nullptr;
    QAction* FitContainAction = nullptr;
    // Page 3
    QFrame* Panel3 = nullptr;
    TImage* Image3 = nullptr;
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
    // Page 4
    QPushButton* Button1 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label13 = nullptr;
    TImage* Brellwick = nullptr;
    QLabel* BrellwickURL = nullptr;
    // Non-visual
    QTimer* Timer1 = nullptr;

    // ---- The clock design: part pictures, transparent colour, offsets, repeat state ----
    ClockDesign Design;

    // The open-picture dialog's filter, "description|patterns|...", made from the picture
    // formats registered when the window was created.
    std::string OpenPictureFilter;

    // ---- Event handlers (errors pass to the caller; the wiring sends them to Dispatch) ----
    void FormCreate(QObject* Sender);
    void Button3Click(QObject* Sender);
    void ListBox1Click(QObject* Sender);
    void Image2MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                         int X, int Y);
    void Timer1Timer(QObject* Sender);
    void SpeedButton2MouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                               int X, int Y);
    void SpeedButton2MouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                             int X, int Y);
    void Button1Click(QObject* Sender);
    void BrellwickClick(QObject* Sender);
    // Reloads the background's file fitted to the screen in the given way.
    void FitBackgroundClick(import::FitMode mode);

    // Moves one offset by the step code, rewrites the four offset labels and redraws.
    void NudgePosition(int32_t code);
    // Repaints the swatch and the layout preview from the design.
    void UpdatePreview();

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

private:
    void CreateControls();
    void WireEvents();
    TColor ButtonFaceColor() const;
    // Loads a part; a refusal shows the error box naming the part and the file, and gives
    // false. Warns when the user's transparent colour is in the new picture.
    bool LoadPartShowingErrors(PartSlot slot, const std::string& fileName, import::FitMode fit);

    DialogProvider& dialogs_;
};

// The window of the running program.
extern TForm1* Form1;

}  // namespace qv

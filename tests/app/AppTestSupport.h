// What the window tests share: the Qt application for the whole run, dialogs that answer from
// a script and record what the window asked, and a fixture with a shown window.
#pragma once

#include <QImage>
#include <QSpinBox>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/Dialogs.h"
#include "app/MainWindow.h"
#include "clock/FaceStyle.h"
#include "tests/support/TestFiles.h"

// Readable failure messages for Qt strings.
void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const QStringList& list, std::ostream* out);

namespace qv::test {

// A Qt string from UTF-8 text (the window's Japanese captions).
inline QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Answers the window's dialogs from queues (an empty queue answers "cancelled") and records
// every question, error box and program start.
class FakeDialogs : public DialogProvider {
public:
    struct Error {
        QString caption;
        QString text;
    };
    struct Launch {
        QString program;
        QStringList arguments;
    };
    struct SaveRequest {
        QStringList nameFilters;
        QString defaultSuffix;
        QString proposedFile;
    };

    std::deque<std::optional<std::string>> openAnswers;
    std::deque<std::optional<std::string>> saveAnswers;
    std::vector<QStringList> openRequests;
    std::vector<SaveRequest> saveRequests;
    std::vector<Error> errors;
    std::vector<Launch> launches;
    // Answers to the unsaved-changes question (empty: cancel) and the questions' texts.
    std::deque<UnsavedChoice> unsavedAnswers;
    std::vector<QString> unsavedQuestions;
    // Answers to the colour dialog (empty: cancelled) and the colours it started at.
    std::deque<std::optional<TColor>> colourAnswers;
    std::vector<TColor> colourRequests;
    std::vector<QString> colourTitles;
    // Answers to the export warnings (empty: export anyway) and the warnings' texts.
    std::deque<bool> exportAnswers;
    std::vector<QString> exportWarnings;
    // Answers to the question about autosaved work (empty: later) and the questions' texts.
    std::deque<RestoreChoice> restoreAnswers;
    std::vector<QString> restoreQuestions;
    // Answers to "replace it?" (empty: no) and the questions' texts.
    std::deque<bool> replaceAnswers;
    std::vector<QString> replaceQuestions;
    // The window each box and dialog was asked to open over, in the order asked.
    std::vector<QWidget*> parents;
    // Runs when an error box would appear, before it is recorded.
    std::function<void()> onError;

    std::optional<std::string> OpenPicture(QWidget* parent,
                                           const QStringList& nameFilters) override;
    std::optional<std::string> SaveFile(QWidget* parent, const QStringList& nameFilters,
                                        const QString& defaultSuffix,
                                        const QString& proposedFile) override;
    void ShowError(QWidget* parent, const QString& caption, const QString& text) override;
    void StartDetached(const QString& program, const QStringList& arguments) override;
    UnsavedChoice AskUnsavedChanges(QWidget* parent, const QString& caption,
                                    const QString& text) override;
    std::optional<TColor> ChooseColour(QWidget* parent, TColor initial, const QString& title) override;
    bool ConfirmExport(QWidget* parent, const QString& caption, const QString& text) override;
    RestoreChoice AskRestoreWork(QWidget* parent, const QString& caption, const QString& text) override;
    bool ConfirmReplace(QWidget* parent, const QString& caption, const QString& text) override;
};

// A shown main window with scripted dialogs, its timer stopped so that the tests drive the
// ticks themselves, and a temporary folder for files.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes bytes into the temporary folder; returns the full path (UTF-8).
    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes);
    std::string WriteText(const std::string& name, const std::string& text) {
        return WriteFile(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
    // A 24-bit BMP file whose pixel(x, y) (top-left origin) is given as 0x00BBGGRR.
    std::string WriteBmp24(const std::string& name, int32_t width, int32_t height,
                           const std::function<uint32_t(int32_t, int32_t)>& pixel);
    // A HEIF photo made by heif-enc (libheif-examples) from a PNG whose pixel(x, y) is given as
    // 0xAARRGGBB; empty when heif-enc cannot be run.
    std::string WriteHeic(const std::string& name, int32_t width, int32_t height,
                          const std::function<uint32_t(int32_t, int32_t)>& pixel);
    // Shows the page (0..3) as a user's click on its tab would.
    void ShowPage(int index);
    // One timer tick through the window's event dispatch.
    void Tick(int count = 1);

    TColor PreviewPixel(int32_t x, int32_t y) {
        return form->PlacementPage->PreviewView->Bitmap().Canvas().GetPixel(x, y);
    }
    TColor SwatchPixel(int32_t x, int32_t y) {
        return form->PartsPage->ColourSwatch->Bitmap().Canvas().GetPixel(x, y);
    }
    TColor ViewerPixel(int32_t x, int32_t y) {
        return form->PartsPage->ViewerImage->Bitmap().Canvas().GetPixel(x, y);
    }
    TColor ButtonFace() const;
    // The four offset labels' texts, "X : n" and so on.
    std::vector<std::string> OffsetLabels() const;

    // The card dialog as it opens, on a card whose folder has a long name (as a card reader's
    // mount point has), shows every control whole (ExpectControlsShowWhole); saved as
    // `shot`.png for people to look at when QV_SCREENSHOTS names a folder.
    void ExpectTheCardDialogShowsWhole(const QString& shot);

    // Every page, grabbed as shown, is the window's size. (Screenshots for people to look at:
    // scripts/screenshots.)
    void ExpectEveryPageKeepsTheWindowSize();

    // The command line and the window make a face from the photo by one recipe: `build
    // --fit-background cover --time auto --date auto` and the window's "new face from a photo"
    // (its button, then the export) write the same clock file, byte for byte, and it is the
    // recipe's face: the photo covering the screen, the text in the starting style with the
    // weekday names given (the language both speak), the time and the date placed.
    void ExpectTheRecipesFaceFromBoth(const std::string& photo, WeekdayNames names);

    FakeDialogs dialogs;
    std::unique_ptr<MainWindow> form;
    bool timerActiveAtStart = false;
    int timerIntervalAtStart = 0;
    ScratchDir dir;
};

// The window as a person sees it, on every page, in whatever language it speaks: all tabs side
// by side with their texts whole; every control inside the window, inside its page and inside
// the control that holds it; no two controls of a page overlapping (a control and the ones it
// holds aside: a group box, the preview's panel, the colour row); every caption within the
// room its control gives it, measured with the control's font (a label's text within the
// label, a group box's title within the title's place, a button's text with its frame and
// margins within the button); every line of the part list and every choice of the preview's
// time within its box. Leaves the last page shown.
void ExpectLayoutAsSeen(MainWindow& form);
// The same checks for the controls of one page or dialog (its named, visible widgets): each
// inside it and inside the control that holds it, its caption within its room, clear of the
// others. Gives how many controls were checked.
int ExpectControlsShowWhole(QWidget& holder);

// Makes the window the application's active one and waits until it is, so that its shortcuts
// act. QTest::qWaitForWindowActive is not enough: it also counts the window active while the
// focus is on a popup of it, and the offscreen platform delivers a menu's activation late (when
// an event loop next runs, after the menu was hidden again), which leaves a hidden menu the
// active window and the keys unheard.
[[nodiscard]] bool ActivateWindow(QWidget& window);

// A bitmap's pixels as a QImage, for comparing what a surface showed before and after.
QImage Snapshot(TImage& image);
// The number of the image control's bitmap pixels not shown, as the control is grabbed, as a
// block of DeviceScale() x DeviceScale() device pixels of the pixel's own colour (all of them
// when the grab is not the bitmap's size times the scale).
int UnsharpPixels(TImage& image);

// The caption a widget shows: a button's text, a label's text or a group box's title; empty
// for any other widget.
QString ShownCaption(const QWidget* w);

// Where a test leaves pictures for people to look at: the folder QV_SCREENSHOTS names, or none.
// Saves the window as NAME.png and, over it, the warning box with the text as NAME-box.png.
void SaveWindowWithWarning(QWidget& window, const QString& text, const QString& name);
// Saves what the widget shows as name.png in the folder QV_SCREENSHOTS names (nothing when it
// is not set), for people to look at.
void SaveScreenshot(QWidget& widget, const QString& name);

}  // namespace qv::test

// What the window tells a person after a save, an export or a write to a card (the status bar,
// on every page), and the window's shortcuts wherever the keyboard focus is.
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QLocale>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

#include "clock/ClockFile.h"
#include "tests/app/AppTestSupport.h"

namespace qv::test {
namespace {

class ConfirmationTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(ActivateWindow(*form));
    }
    // A shortcut as a person presses it: into the widget that has the keyboard focus.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        ASSERT_TRUE(ActivateWindow(*form));
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : form.get(), key, modifiers);
    }
    QString Written(const char* caption, const std::string& file) {
        return U(caption).arg(QFileInfo(QString::fromStdString(file)).fileName(),
                              QLocale().toString(QFileInfo(QString::fromStdString(file)).size()));
    }
};

// Ctrl+E and Ctrl+S on each page: the status bar under the pages names the file written and its
// size, in a strip high enough for its text, clear of the pages' controls.
TEST_F(ConfirmationTest, EveryExportAndSaveIsConfirmedInTheStatusBarOnEveryPage) {
    for (int page = 0; page < form->Pages->count(); ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        ShowPage(page);
        const std::string face = dir / ("face" + std::to_string(page) + ".scl");
        dialogs.saveAnswers.push_back(face);
        Press(Qt::Key_E);
        ASSERT_TRUE(std::filesystem::exists(sys::PathOf(face)));
        EXPECT_EQ(form->StatusBar->currentMessage(), Written("書き出しました: %1 (%2 バイト)", face));

        const std::string project = dir / ("face" + std::to_string(page) + ".quorvane");
        dialogs.saveAnswers.push_back(project);
        Press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(std::filesystem::exists(sys::PathOf(project)));
        EXPECT_EQ(form->StatusBar->currentMessage(), Written("保存しました: %1 (%2 バイト)", project));
        EXPECT_EQ(form->Pages->currentIndex(), page);
    }
    EXPECT_TRUE(dialogs.errors.empty());

    // The strip as it is seen: along the window's bottom, as wide as the window, high enough
    // for a line of its font, under the pages.
    const QRect strip = form->StatusBar->geometry();
    EXPECT_TRUE(form->StatusBar->isVisible());
    EXPECT_EQ(strip.bottom(), form->rect().bottom());
    EXPECT_EQ(strip.width(), form->width());
    EXPECT_GE(strip.height(), form->StatusBar->fontMetrics().height() + 4);
    EXPECT_LE(form->Pages->geometry().bottom(), strip.top());
    ExpectLayoutAsSeen(*form);
}

// The document's commands work while an X/Y box has the keyboard focus, which would otherwise
// take Ctrl+E and its like for its own editing: under the X11 key bindings a line edit claims
// Ctrl+E (the end of the line), Ctrl+K and more. The offscreen platform binds no such keys, so
// the boxes' fields are made to claim every key here, as a field does with such bindings.
class ClaimsEveryKey : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride) return false;
        event->accept();
        return true;
    }
};

struct FieldShortcutCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    size_t saveRequests;
    size_t openRequests;
};

const FieldShortcutCase kFieldShortcuts[] = {
    {"Ctrl+E", Qt::Key_E, Qt::ControlModifier, 1, 0},
    {"Ctrl+S", Qt::Key_S, Qt::ControlModifier, 1, 0},
    {"Ctrl+Shift+S", Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, 1, 0},
    {"Ctrl+O", Qt::Key_O, Qt::ControlModifier, 0, 1},
    {"Ctrl+N", Qt::Key_N, Qt::ControlModifier, 0, 1},
};

TEST_F(ConfirmationTest, TheWindowShortcutsWorkFromAnOffsetBox) {
    ClaimsEveryKey claims;
    for (QSpinBox* box : {form->PlacementPage->TimeXBox, form->PlacementPage->DateYBox}) {
        box->installEventFilter(&claims);
        for (QLineEdit* field : box->findChildren<QLineEdit*>()) field->installEventFilter(&claims);
    }
    for (const FieldShortcutCase& c : kFieldShortcuts) {
        SCOPED_TRACE(c.name);
        dialogs.saveRequests.clear();
        dialogs.openRequests.clear();
        ShowPage(2);
        for (QSpinBox* box : {form->PlacementPage->TimeXBox, form->PlacementPage->DateYBox}) {
            box->setFocus();
            ASSERT_EQ(QApplication::focusWidget()->window(), form.get());
            ASSERT_TRUE(box->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == box);
            Press(c.key, c.modifiers);
        }
        EXPECT_EQ(dialogs.saveRequests.size(), 2 * c.saveRequests);
        EXPECT_EQ(dialogs.openRequests.size(), 2 * c.openRequests);
    }
    EXPECT_TRUE(dialogs.errors.empty());
}

// Ctrl+Q closes the window as its close button does: with changes it asks first, and Cancel
// keeps the window open.
TEST_F(ConfirmationTest, CtrlQClosesTheWindowAskingAboutChanges) {
    form->Document().DesignInPlace().TransparentColor = RGB(1, 2, 3);
    form->PlacementPage->TimeXBox->setValue(5);
    ASSERT_TRUE(form->isWindowModified());
    form->PlacementPage->TimeXBox->setFocus();
    dialogs.unsavedAnswers.push_back(UnsavedChoice::Cancel);
    Press(Qt::Key_Q);
    EXPECT_EQ(dialogs.unsavedQuestions.size(), 1u);
    EXPECT_TRUE(form->isVisible());

    dialogs.unsavedAnswers.push_back(UnsavedChoice::Discard);
    Press(Qt::Key_Q);
    EXPECT_EQ(dialogs.unsavedQuestions.size(), 2u);
    EXPECT_FALSE(form->isVisible());
}

// An opened clock file names the window and is not counted as changed; an undo right after the
// open says in the status bar that there is nothing to undo, and leaves the face as it was.
TEST_F(ConfirmationTest, AnOpenedClockFileNamesTheWindowAndUndoSaysThereIsNothingToUndo) {
    ClockDesign design;
    design.LoadPart(Background, WriteBmp24("bg.bmp", 60, 50, [](int32_t, int32_t) { return RGB(0, 0, 200); }));
    design.Time.x = 7;
    const std::string file = dir / "night.scl";
    WriteClockFile(design, file);
    dialogs.openAnswers.push_back(file);
    Press(Qt::Key_O);
    ASSERT_TRUE(dialogs.errors.empty());
    EXPECT_EQ(form->windowTitle(), U("night.scl[*] — Quorvane"));
    EXPECT_FALSE(form->isWindowModified());
    EXPECT_EQ(form->Pages->currentWidget(), form->PlacementPage);

    Press(Qt::Key_Z);
    EXPECT_EQ(form->StatusBar->currentMessage(), U("元に戻す操作はありません"));
    EXPECT_EQ(form->Design().Time.x, 7);
    EXPECT_FALSE(form->isWindowModified());
    Press(Qt::Key_Y);
    EXPECT_EQ(form->StatusBar->currentMessage(), U("やり直す操作はありません"));

    // A change, then its undo: the status bar no longer says there is nothing.
    form->PlacementPage->TimeXBox->setValue(9);
    Press(Qt::Key_Z);
    EXPECT_EQ(form->Design().Time.x, 7);
    EXPECT_TRUE(form->StatusBar->currentMessage().isEmpty());
}

// "中央" on a group already centred changes nothing and says so; on one off the centre it moves
// it without a word.
TEST_F(ConfirmationTest, CentreSaysWhenItChangesNothing) {
    ShowPage(2);
    form->PlacementPage->TimeXBox->setValue(3);
    QTest::mouseClick(form->PlacementPage->CentreTimeButton, Qt::LeftButton);
    const Point centred = form->Design().Time;
    EXPECT_NE(centred.x, 3);
    EXPECT_TRUE(form->StatusBar->currentMessage().isEmpty());
    const size_t steps = form->Document().StepCount();
    QTest::mouseClick(form->PlacementPage->CentreTimeButton, Qt::LeftButton);
    EXPECT_EQ(form->Design().Time, centred);
    EXPECT_EQ(form->Document().StepCount(), steps);
    EXPECT_EQ(form->StatusBar->currentMessage(), U("時刻はすでに左右中央にあります。"));
    QTest::mouseClick(form->PlacementPage->CentreDateButton, Qt::LeftButton);
    QTest::mouseClick(form->PlacementPage->CentreDateButton, Qt::LeftButton);
    EXPECT_EQ(form->StatusBar->currentMessage(), U("日付はすでに左右中央にあります。"));
}

}  // namespace
}  // namespace qv::test

// Undo and redo over loads, colour choices and moves, and the question before changes that
// were neither saved nor exported are lost.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "clock/PartLoader.h"
#include "project/ProjectFile.h"
#include "tests/app/AppTestSupport.h"

namespace qv::test {
namespace {

constexpr TColor kBlue = RGB(0, 0, 200);
constexpr TColor kGreen = RGB(0, 200, 0);
constexpr TColor kRed = RGB(200, 0, 0);

class UndoTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(ActivateWindow(*form));
    }
    // Loads a part through its load button and the open dialog, as a user does.
    void LoadThroughButton(PartSlot slot, const std::string& file) {
        dialogs.openAnswers.push_back(file);
        QTest::mouseClick(form->PartsPage->LoadButtons()[static_cast<size_t>(slot)], Qt::LeftButton);
    }
    void Key(int key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(form.get(), static_cast<Qt::Key>(key), modifiers);
    }
    void HoldArrow(TSpeedButton* arrow, int ticks) {
        QTest::mousePress(arrow, Qt::LeftButton);
        Tick(ticks);
        QTest::mouseRelease(arrow, Qt::LeftButton);
    }
};

TEST_F(UndoTest, KeysUndoAndRedoLoadsColourAndMovesStepByStep) {
    ShowPage(1);
    LoadThroughButton(Background, WriteBmp24("bg.bmp", 40, 30, [](int32_t, int32_t) { return kBlue; }));
    LoadThroughButton(TimeColon, WriteBmp24("colon.bmp", 2, 2, [](int32_t x, int32_t) {
                          return x == 0 ? kGreen : kRed;
                      }));
    // Pick red (the colon's right column, viewer columns 4..7 at 4x) as transparent colour.
    QTest::mouseClick(form->PartsPage->PickColourButton, Qt::LeftButton);
    QTest::mouseClick(form->PartsPage->ViewerImage, Qt::LeftButton, Qt::NoModifier, QPoint(4, 0));
    ASSERT_EQ(form->Design().TransparentColor, kRed);
    ShowPage(2);
    HoldArrow(form->PlacementPage->TimeRightButton, 25);  // time right: 6 steps in one hold
    HoldArrow(form->PlacementPage->TimeDownButton, 1);   // time down: one step
    ASSERT_EQ(form->Design().Time.x, 6);
    ASSERT_EQ(form->Design().Time.y, 1);
    EXPECT_EQ(form->Document().StepCount(), 5u);

    // The colon sits at the background's corner (100, 145) plus the offsets; the date's 1 x 1
    // black slash covers the corner itself.
    const auto colonAt = [&](int32_t x, int32_t y) { return PreviewPixel(100 + x, 145 + y); };
    EXPECT_EQ(colonAt(6, 1), kGreen);
    EXPECT_EQ(colonAt(7, 1), kBlue);  // red is transparent

    Key(Qt::Key_Z, Qt::ControlModifier);  // the down step
    EXPECT_EQ(form->Design().Time.y, 0);
    EXPECT_EQ(form->PlacementPage->TimeYBox->text(), QStringLiteral("Y : 0"));
    Key(Qt::Key_Z, Qt::ControlModifier);  // the whole hold
    EXPECT_EQ(form->Design().Time.x, 0);
    EXPECT_EQ(form->PlacementPage->TimeXBox->text(), QStringLiteral("X : 0"));
    EXPECT_EQ(colonAt(0, 1), kGreen);
    Key(Qt::Key_Z, Qt::ControlModifier);  // the pick
    EXPECT_EQ(form->Design().TransparentColor, clWhite);
    EXPECT_EQ(colonAt(1, 0), kRed);
    EXPECT_EQ(SwatchPixel(12, 12), clWhite);
    Key(Qt::Key_Z, Qt::ControlModifier);  // the colon's load
    EXPECT_EQ(form->Design().Picture(TimeColon).GetWidth(), 1);
    EXPECT_EQ(colonAt(0, 1), kBlue);
    EXPECT_TRUE(form->Design().Part(TimeColon).file.empty());

    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);  // redo the load
    EXPECT_EQ(colonAt(0, 1), kGreen);
    EXPECT_EQ(colonAt(1, 0), kRed);
    Key(Qt::Key_Y, Qt::ControlModifier);  // redo the pick
    EXPECT_EQ(form->Design().TransparentColor, kRed);
    EXPECT_EQ(colonAt(1, 0), kBlue);
    Key(Qt::Key_Y, Qt::ControlModifier);  // redo the hold
    EXPECT_EQ(form->Design().Time.x, 6);
    EXPECT_EQ(form->PlacementPage->TimeXBox->text(), QStringLiteral("X : 6"));
    EXPECT_EQ(colonAt(6, 0), kGreen);
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(UndoTest, RefusedLoadAndMovesAgainstTheBoundLeaveNoStep) {
    ShowPage(1);
    LoadThroughButton(TimeDigits, WriteText("broken.bmp", "BM not a picture"));
    EXPECT_EQ(dialogs.errors.size(), 1u);
    ShowPage(2);
    HoldArrow(form->PlacementPage->TimeUpButton, 30);  // up at 0
    HoldArrow(form->PlacementPage->TimeLeftButton, 30);  // left at 0
    EXPECT_EQ(form->Document().StepCount(), 0u);
    EXPECT_FALSE(form->IsModified());
}

TEST_F(UndoTest, NewChangeAfterUndoDropsTheRedo) {
    ShowPage(2);
    form->Document().DesignInPlace().LoadPart(Background, WriteBmp24("bg.bmp", 40, 30, [](int32_t, int32_t) { return kBlue; }));
    HoldArrow(form->PlacementPage->TimeRightButton, 1);
    HoldArrow(form->PlacementPage->TimeRightButton, 1);
    Key(Qt::Key_Z, Qt::ControlModifier);
    HoldArrow(form->PlacementPage->DateDownButton, 1);  // date down
    Key(Qt::Key_Y, Qt::ControlModifier);  // nothing to redo
    EXPECT_EQ(form->Design().Time.x, 1);
    EXPECT_EQ(form->Design().Date.y, 1);
}

// ---- Unsaved changes ----

struct CloseCase {
    const char* name;
    bool change;                         // a part loaded before closing
    std::optional<UnsavedChoice> answer;  // the answer to the question; none: no question
    std::optional<std::string> saveAs;    // the save dialog's answer (relative to the folder)
    bool closes;
    bool written;                         // the project night.quorvane written
};

void PrintTo(const CloseCase& c, std::ostream* out) {
    *out << c.name;
}

class CloseTest : public WindowTest, public ::testing::WithParamInterface<CloseCase> {};

// clang-format off
const CloseCase kCloseCases[] = {
    {"NoChangeClosesWithoutAsking", false, std::nullopt, std::nullopt, true, false},
    {"CancelKeepsTheWindow", true, UnsavedChoice::Cancel, std::nullopt, false, false},
    {"DiscardCloses", true, UnsavedChoice::Discard, std::nullopt, true, false},
    {"SaveAsksForANameWritesThenCloses", true, UnsavedChoice::Save, "night.quorvane", true, true},
    {"SaveCancelledInTheSaveDialogKeepsTheWindow", true, UnsavedChoice::Save, std::nullopt, false, false},
    {"SaveFailingKeepsTheWindow", true, UnsavedChoice::Save, "no-such-folder/night.quorvane", false, false},
};
// clang-format on

TEST_P(CloseTest, AsksBeforeChangesAreLost) {
    const CloseCase& c = GetParam();
    if (c.change) {
        dialogs.openAnswers.push_back(
            WriteBmp24("bg.bmp", 4, 4, [](int32_t, int32_t) { return kBlue; }));
        QTest::mouseClick(form->PartsPage->LoadBackgroundButton, Qt::LeftButton);
        ASSERT_TRUE(form->IsModified());
    }
    if (c.answer) dialogs.unsavedAnswers.push_back(*c.answer);
    if (c.saveAs) dialogs.saveAnswers.push_back(dir / *c.saveAs);

    const bool closed = form->close();

    EXPECT_EQ(closed, c.closes);
    EXPECT_EQ(form->isVisible(), !c.closes);
    EXPECT_EQ(dialogs.unsavedQuestions.size(), c.answer ? 1u : 0u);
    if (c.answer && !dialogs.unsavedQuestions.empty()) {
        EXPECT_EQ(dialogs.unsavedQuestions[0], U("「無題」の変更は保存も書き出しもされていません。保存しますか?"));
    }
    // Saving the untitled document asks for a project's name.
    EXPECT_EQ(dialogs.saveRequests.size(), c.answer == UnsavedChoice::Save ? 1u : 0u);
    for (const FakeDialogs::SaveRequest& request : dialogs.saveRequests) {
        EXPECT_EQ(request.nameFilters, QStringList{U("Quorvane プロジェクト(*.quorvane)")});
        EXPECT_EQ(request.defaultSuffix, QStringLiteral("quorvane"));
    }
    EXPECT_EQ(dialogs.errors.size(), c.saveAs && !c.written ? 1u : 0u);
    const std::string project = dir / "night.quorvane";
    EXPECT_EQ(QFileInfo::exists(QString::fromStdString(project)), c.written);
    if (c.written) {
        EXPECT_TRUE(project::IsProjectData(ReadFile(project)));
        EXPECT_FALSE(form->IsModified());
    }
    // Whatever was answered, the design is the one the person left.
    EXPECT_EQ(form->Design().Picture(Background).GetWidth(), c.change ? 4 : 1);
}

std::string CloseCaseName(const ::testing::TestParamInfo<CloseCase>& test) {
    return test.param.name;
}

INSTANTIATE_TEST_SUITE_P(AppClose, CloseTest, ::testing::ValuesIn(kCloseCases), CloseCaseName);

TEST_F(WindowTest, ExportMakesTheDesignCleanAndUndoMakesItChangedAgain) {
    ShowPage(2);
    form->Document().DesignInPlace().LoadPart(Background, WriteBmp24("bg.bmp", 40, 30, [](int32_t, int32_t) { return kBlue; }));
    QTest::mousePress(form->PlacementPage->TimeRightButton, Qt::LeftButton);
    QTest::mouseRelease(form->PlacementPage->TimeRightButton, Qt::LeftButton);
    EXPECT_TRUE(form->IsModified());
    dialogs.saveAnswers.push_back(dir / "a.scl");
    ShowPage(3);
    QTest::mouseClick(form->ExportPage->ExportButton, Qt::LeftButton);
    EXPECT_FALSE(form->IsModified());
    EXPECT_TRUE(form->close());
    form->show();
    form->Document().Undo();
    EXPECT_TRUE(form->IsModified());
    EXPECT_FALSE(form->close());
    EXPECT_EQ(dialogs.unsavedQuestions.size(), 1u);
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// The real question boxes: their buttons, as a person reads and clicks them, give the answers.
TEST_F(WindowTest, QuestionBoxesAnswerByTheButtonClicked) {
    QtDialogProvider provider;
    // Clicks the button with the caption in the box shown next, or presses Escape for none.
    const auto answerWith = [](const char* button) {
        QTimer::singleShot(0, [button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            if (button == nullptr) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == U(button)) {
                    b->click();
                    return;
                }
            }
            ADD_FAILURE() << "no button " << button;
            QTest::keyClick(box, Qt::Key_Escape);
        });
    };
    const struct {
        const char* button;
        UnsavedChoice expected;
    } unsaved[] = {{"保存", UnsavedChoice::Save},
                   {"破棄", UnsavedChoice::Discard},
                   {"キャンセル", UnsavedChoice::Cancel},
                   {nullptr, UnsavedChoice::Cancel}};
    for (const auto& c : unsaved) {
        answerWith(c.button);
        EXPECT_EQ(provider.AskUnsavedChanges(form.get(), QStringLiteral("Quorvane"), QStringLiteral("?")),
                  c.expected)
            << (c.button ? c.button : "Escape");
    }
    const struct {
        const char* button;
        bool expected;
    } confirm[] = {{"このまま書き出す", true}, {"戻る", false}, {nullptr, false}};
    for (const auto& c : confirm) {
        answerWith(c.button);
        EXPECT_EQ(provider.ConfirmExport(form.get(), QStringLiteral("Quorvane"), QStringLiteral("!")),
                  c.expected)
            << (c.button ? c.button : "Escape");
    }
}

}  // namespace
}  // namespace qv::test

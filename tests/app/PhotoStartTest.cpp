// A new face from a photo (the first page's button and Ctrl+N), the export by Ctrl+E, and the
// words of the legibility checks before an export.
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <cstdlib>

#include "app/ExportWarnings.h"
#include "clock/ClockFileDesign.h"
#include "clock/FaceStyle.h"
#include "tests/app/AppTestSupport.h"

namespace qv::test {
namespace {

class PhotoStartTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(ActivateWindow(*form));
    }
    // A shortcut as a person presses it: into the widget that has the keyboard focus.
    void Press(Qt::Key key) {
        ASSERT_TRUE(ActivateWindow(*form));
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : form.get(), key, Qt::ControlModifier);
    }
    // A landscape photo: a sky that darkens toward the top, a dark green ground.
    std::string Photo(const std::string& name = "photo.bmp") {
        return WriteBmp24(name, 600, 400, [](int32_t x, int32_t y) {
            if (y > 260) return RGB(30, static_cast<uint8_t>(90 + y % 40), 40);
            return RGB(static_cast<uint8_t>(80 + y / 4), static_cast<uint8_t>(120 + y / 3),
                       static_cast<uint8_t>(200 + x % 50));
        });
    }
    // How many pixels of the picture have the colour.
    static int32_t CountColour(const TNkDIB& picture, TColor colour) {
        int32_t count = 0;
        for (int32_t y = 0; y < picture.GetHeight(); ++y)
            for (int32_t x = 0; x < picture.GetWidth(); ++x) count += picture.GetPixels(x, y) == colour;
        return count;
    }
};

// From the editor's start to a clock file by keyboard: Ctrl+N, the photo's path and Enter in the
// open dialog, Ctrl+E, the output's path and Enter in the save dialog, and an Enter for each box
// that asks on the way: at most seven actions. The file holds the photo fitted to the screen and
// the five text parts drawn in the default style.
TEST_F(PhotoStartTest, KeyboardPathFromTheStartToAClockFile) {
    const std::string photo = Photo();
    const std::string output = dir / "face.scl";
    dialogs.openAnswers.push_back(photo);
    dialogs.saveAnswers.push_back(output);
    int actions = 0;

    Press(Qt::Key_N);
    ++actions;
    ASSERT_EQ(dialogs.openRequests.size(), 1u);
    actions += 2;  // the path typed, Enter
    ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors[0].text.toStdString();
    EXPECT_EQ(form->Pages->currentWidget(), form->PlacementPage);
    EXPECT_TRUE(form->isWindowModified());
    EXPECT_TRUE(form->windowTitle().startsWith(U("無題")));
    ASSERT_TRUE(form->Design().Style.has_value());
    EXPECT_EQ(form->Design().Style->names, WeekdayNamesOf(WeekdayNames::Japanese));

    Press(Qt::Key_E);
    ++actions;
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    actions += 2;  // the path typed, Enter
    actions += static_cast<int>(dialogs.exportWarnings.size() + dialogs.unsavedQuestions.size());
    for (const FakeDialogs::Error& error : dialogs.errors) ADD_FAILURE() << error.text.toStdString();
    RecordProperty("actions", actions);
    EXPECT_LE(actions, 7);
    EXPECT_FALSE(form->isWindowModified());

    const ClockDesign written = ReadNamedFile(output, ReadClockDesign);
    EXPECT_EQ(written.Picture(Background).GetWidth(), 240);
    EXPECT_EQ(written.Picture(Background).GetHeight(), 320);
    for (const PartSlotInfo& info : kPartSlots) {
        if (!info.strip) continue;
        SCOPED_TRACE(info.name);
        const TNkDIB& part = written.Picture(info.slot);
        const int32_t glyphs = info.glyphCount;
        EXPECT_GE(part.GetWidth(), glyphs * 2);
        EXPECT_EQ(part.GetWidth() % glyphs, 0);
        // White text with its black outline on the transparent colour.
        EXPECT_GT(CountColour(part, clWhite), 0);
        EXPECT_GT(CountColour(part, clBlack), 0);
        EXPECT_GT(CountColour(part, written.TransparentColor), 0);
    }
    // The time sits on the photo, wholly inside the screen.
    EXPECT_GE(written.Time.x, 0);
    EXPECT_GE(written.Time.y, 0);
    EXPECT_LE(written.Time.y + written.Picture(TimeDigits).GetHeight(), 320);
}

// The look of the face being replaced carries over; the whole start is one undo step, and the
// document it makes is untitled even when a project was open.
TEST_F(PhotoStartTest, KeepsTheFaceStyleAndIsOneUndoStep) {
    FaceStyle style = DefaultFaceStyle(WeekdayNames::EnglishTitle);
    style.fill = RGB(255, 200, 0);
    style.outlineWidth = 1;
    form->Document().DesignInPlace().Style = style;
    form->Document().SaveAs(dir / "old.quorvane");
    const ClockDesign before = form->Design();
    dialogs.openAnswers.push_back(Photo());

    QTest::mouseClick(form->TypePage->PhotoButton, Qt::LeftButton);

    ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors[0].text.toStdString();
    ASSERT_TRUE(form->Design().Style.has_value());
    EXPECT_EQ(*form->Design().Style, style);
    EXPECT_GT(CountColour(form->Design().Picture(TimeDigits), RGB(255, 200, 0)), 0);
    EXPECT_EQ(form->DocumentName(), U("無題"));
    EXPECT_EQ(form->Document().StepCount(), 1u);

    Press(Qt::Key_Z);
    EXPECT_TRUE(form->Design() == before);
}

// A start that would lose changes asks first; cancelled, nothing else happens.
TEST_F(PhotoStartTest, AsksAboutUnsavedChangesFirst) {
    form->MoveGroup(Group::Time, form->Design().Time, 1, 0, form->PlacementPage->NewGesture());
    const ClockDesign before = form->Design();
    dialogs.unsavedAnswers.push_back(UnsavedChoice::Cancel);
    Press(Qt::Key_N);
    EXPECT_EQ(dialogs.unsavedQuestions.size(), 1u);
    EXPECT_TRUE(dialogs.openRequests.empty());
    EXPECT_TRUE(form->Design() == before);

    dialogs.unsavedAnswers.push_back(UnsavedChoice::Discard);
    dialogs.openAnswers.push_back(Photo());
    Press(Qt::Key_N);
    EXPECT_EQ(dialogs.unsavedQuestions.size(), 2u);
    EXPECT_EQ(dialogs.openRequests.size(), 1u);
    EXPECT_EQ(form->Design().Picture(Background).GetWidth(), 240);
}

struct FailedStart {
    const char* what;
    const char* file;         // the file chosen in the open dialog
    bool photo;               // the file is a photo (else text)
    const char* font;         // the face style's font; nullptr: no style in the design
    const char* errorPart;    // a piece of the error's own message
};

// A file that is no picture, a font that is not installed: the error box names the file and the
// design stays as it was, on the page it was on.
TEST_F(PhotoStartTest, ErrorsNameTheFileAndKeepTheDesign) {
    const FailedStart cases[] = {
        {"no picture", "note.jpg", false, nullptr, "note.jpg"},
        {"missing font", "photo.bmp", true, "No Such Font Quorvane", "No Such Font Quorvane"},
    };
    for (const FailedStart& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.font != nullptr) {
            FaceStyle style = DefaultFaceStyle(WeekdayNames::Japanese);
            style.font = c.font;
            form->Document().DesignInPlace().Style = style;
        }
        const std::string file = c.photo ? Photo(c.file) : WriteText(c.file, "not a picture\n");
        const ClockDesign before = form->Design();
        const size_t steps = form->Document().StepCount();
        dialogs.errors.clear();
        dialogs.openAnswers.push_back(file);

        QTest::mouseClick(form->TypePage->PhotoButton, Qt::LeftButton);

        ASSERT_EQ(dialogs.errors.size(), 1u);
        const QString text = dialogs.errors[0].text;
        EXPECT_TRUE(text.startsWith(U("写真 %1 から文字盤を作れません。\n").arg(QString::fromStdString(file)))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.errorPart))) << text.toStdString();
        EXPECT_TRUE(form->Design() == before);
        EXPECT_EQ(form->Document().StepCount(), steps);
        EXPECT_EQ(form->Pages->currentWidget(), form->TypePage);
    }
}

// The legibility checks in the question before an export: the line by the placement page's
// name for it, the figures, and what helps.
TEST(ExportWarningWords, NameTheLineTheFiguresAndTheRemedy) {
    DesignWarning contrast;
    contrast.kind = DesignWarningKind::LowContrast;
    contrast.group = Group::Date;
    contrast.fill = clWhite;
    contrast.contrast = 1.26;
    contrast.share = 0.834;
    EXPECT_EQ(ExportWarningLine(contrast),
              U("・日付表示が背景の上で読みにくくなっています。文字色 FFFFFF と背景のコントラスト比は最低 1.2:1 で、"
                "字の枠の 83% で 3:1 を下回ります。「文字の体裁」で縁取りか影を付けると読みやすくなります。"));
    // Just under 3:1 never reads as 3.0:1.
    contrast.contrast = 2.999;
    EXPECT_TRUE(ExportWarningLine(contrast).contains(QStringLiteral(" 2.9:1 ")));

    DesignWarning heights;
    heights.kind = DesignWarningKind::LineHeightsDiffer;
    heights.group = Group::Time;
    EXPECT_EQ(ExportWarningLine(heights), U("・時間表示の部品の高さがそろっていません。文字スタイルで作るか、同じ高さの画像を指定してください。"));
}

// The command line and the window make the recipe's face from a photo, with Japanese weekday
// names under LANGUAGE=ja.
TEST_F(PhotoStartTest, TheCommandLineAndTheWindowMakeTheRecipesFace) {
    ExpectTheRecipesFaceFromBoth(Photo(), WeekdayNames::Japanese);
}

}  // namespace
}  // namespace qv::test

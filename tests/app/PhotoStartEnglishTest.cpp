// A new face from a photo and the legibility checks' words in the English window (a process of
// its own whose UI language is English).
#include <QPushButton>
#include <QTest>

#include "app/ExportWarnings.h"
#include "clock/FaceStyle.h"
#include "tests/app/AppTestSupport.h"

namespace qv::test {
namespace {

// Checks the English wording a user meets when starting a face from a photo and when the export
// checks complain. The window tests queue a file for the fake open dialog, click the photo button
// and read the design or the recorded error; the last test builds warnings by hand and needs no
// window. All of them compare literal English text, so they depend on the process running in that
// language.
class PhotoStartInEnglish : public WindowTest {};

// The default face speaks the window's language: English weekday names.
TEST_F(PhotoStartInEnglish, TheDefaultFaceHasEnglishWeekdayNames) {
    dialogs.openAnswers.push_back(WriteBmp24("photo.bmp", 300, 300, [](int32_t x, int32_t y) {
        return RGB(static_cast<uint8_t>(x / 2), static_cast<uint8_t>(y / 2), 90);
    }));
    QTest::mouseClick(form->TypePage->PhotoButton, Qt::LeftButton);
    ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors[0].text.toStdString();
    ASSERT_TRUE(form->Design().Style.has_value());
    EXPECT_EQ(*form->Design().Style, DefaultFaceStyle(WeekdayNames::EnglishUpper));
    EXPECT_EQ(form->DocumentName(), QStringLiteral("Untitled"));
    EXPECT_EQ(form->TypePage->PhotoButton->text(), QStringLiteral("New face from a photo…"));
}

// The command line and the window make the recipe's face from a photo, with English weekday
// names under LANGUAGE=en.
TEST_F(PhotoStartInEnglish, TheCommandLineAndTheWindowMakeTheRecipesFace) {
    ExpectTheRecipesFaceFromBoth(WriteBmp24("photo.bmp", 500, 300, [](int32_t x, int32_t y) {
                                     return RGB(static_cast<uint8_t>(x / 2), static_cast<uint8_t>(60 + y / 3), 90);
                                 }),
                                 WeekdayNames::EnglishUpper);
}

TEST_F(PhotoStartInEnglish, AFileThatIsNoPictureIsNamed) {
    // The name ends in .png but the content is plain text.
    const std::string file = WriteText("note.png", "not a picture\n");
    dialogs.openAnswers.push_back(file);
    QTest::mouseClick(form->TypePage->PhotoButton, Qt::LeftButton);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_TRUE(dialogs.errors[0].text.startsWith(
        QStringLiteral("Cannot make a face from the photo %1.\n").arg(QString::fromStdString(file))))
        << dialogs.errors[0].text.toStdString();
}

TEST(ExportWarningWordsInEnglish, NameTheLineTheFiguresAndTheRemedy) {
    DesignWarning contrast;
    contrast.kind = DesignWarningKind::LowContrast;
    contrast.group = Group::Time;
    contrast.fill = RGB(0xFF, 0xEE, 0x00);
    contrast.contrast = 1.5;
    contrast.share = 0.4;
    EXPECT_EQ(ExportWarningLine(contrast),
              QStringLiteral("• Time is hard to read on the background: its colour FFEE00 has a contrast of 1.5:1 at "
                             "the lowest and less than 3:1 behind 40% of its glyph cells; an outline or a shadow in "
                             "\"Text style\" makes it legible."));
    DesignWarning heights;
    heights.kind = DesignWarningKind::LineHeightsDiffer;
    heights.group = Group::Date;
    EXPECT_EQ(ExportWarningLine(heights), QStringLiteral("• The parts of Date differ in height: make them from the text style or give pictures of one "
                             "height."));
}

}  // namespace
}  // namespace qv::test

// A photo that is cut short, as the window shows it in its language (this file runs in the
// Japanese and the English window tests): it loads as far as it could be read, a warning names
// the file and the rows read, and the checks before an export list it.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <string>

#include "app/Language.h"
#include "clock/PartLoader.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/JpegEncode.h"

namespace qv::test {
namespace {

using WindowDamagedPictureTest = WindowTest;

TEST_F(WindowDamagedPictureTest, ACutShortPhotoLoadsWithAWarningThatSaysHowMuchWasRead) {
    const bool japanese = CurrentWindowLanguage() == Language::Japanese;
    const std::vector<uint8_t> whole = CutShortJpeg(240, 320, 1.0);
    const std::string file = WriteFile("photo.jpg", CutShortJpeg(240, 320, 0.55));
    ClockDesign complete;
    complete.LoadPart(Background, WriteFile("whole.jpg", whole));
    ShowPage(1);
    form->PartsPage->FitAsIsAction->setChecked(true);
    dialogs.openAnswers.push_back(file);
    QTest::mouseClick(form->PartsPage->LoadBackgroundButton, Qt::LeftButton);

    // The rows it says were read are the photo's rows; two rows of blocks below them (the one
    // the data ended in, and the one the decoder had begun) the picture is grey.
    const std::optional<Failure>& damage = form->Design().Part(Background).damage;
    ASSERT_TRUE(damage);
    const int32_t rows = static_cast<int32_t>(damage->number);
    EXPECT_EQ(damage->second, 320);
    EXPECT_GT(rows, 64);
    EXPECT_LT(rows, 300);
    const import::Picture cut = PartPixels(form->Design().Picture(Background));
    const import::Picture reference = PartPixels(complete.Picture(Background));
    ASSERT_EQ(cut.width, 240);
    ASSERT_EQ(cut.height, 320);
    for (int32_t y = 0; y < rows; y += 7)
        for (int32_t x = 0; x < 240; x += 13) {
            const size_t i = static_cast<size_t>(y * 240 + x);
            ASSERT_EQ(cut.ColourAt(i), reference.ColourAt(i)) << x << "," << y;
        }
    for (int32_t y = rows + 32; y < 320; y += 7)
        ASSERT_EQ(cut.ColourAt(static_cast<size_t>(y * 240 + 120)), (import::Rgb{128, 128, 128})) << y;

    ASSERT_EQ(dialogs.errors.size(), 1u);
    const QString text = dialogs.errors[0].text;
    const QString counted = japanese ? QString("320 行のうち %1 行（%2%）しか読めず").arg(rows).arg(rows * 100 / 320)
                                     : QString("only %1 of its 320 rows could be read (%2%)").arg(rows).arg(rows * 100 / 320);
    EXPECT_TRUE(text.contains(QString::fromStdString(FullPathName(file)))) << text.toStdString();
    EXPECT_TRUE(text.contains(counted)) << text.toStdString();
    EXPECT_TRUE(text.contains(japanese ? "壊れているか途中で切れています" : "is damaged or cut short")) << text.toStdString();
    SaveWindowWithWarning(*form, text, japanese ? "damaged-jpeg-ja" : "damaged-jpeg-en");

    // The checks before an export name it first, in the same words.
    dialogs.exportAnswers.push_back(false);
    ShowPage(3);
    QTest::mouseClick(form->ExportPage->ExportButton, Qt::LeftButton);
    ASSERT_EQ(dialogs.exportWarnings.size(), 1u);
    const QString checks = dialogs.exportWarnings[0];
    EXPECT_TRUE(checks.contains(counted)) << checks.toStdString();
    EXPECT_LT(checks.indexOf(counted), checks.indexOf(japanese ? "読み込まれていません" : "not loaded")) << checks.toStdString();
    SaveWindowWithWarning(*form, checks, japanese ? "damaged-jpeg-export-ja" : "damaged-jpeg-export-en");
}

}  // namespace
}  // namespace qv::test

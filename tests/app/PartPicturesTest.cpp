// PNG and JPEG parts in the window: the error box that names the part and the file, the
// swatch showing an automatic transparent colour, the warning about the user's colour in a
// new picture, and fitting the background to the screen.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "clock/PartLoader.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/PngEncode.h"
#include "tests/support/LoadableNames.h"

namespace qv::test {
namespace {

class WindowPartPicturesTest : public WindowTest {};

TEST_F(WindowPartPicturesTest, ErrorBoxNamesThePartAndTheFile) {
    const std::string psd = WriteText("layers.psd", std::string("8BPS\0\1\0\0\0\0\0\0\0", 13));
    dialogs.openAnswers.push_back(psd);
    QTest::mouseClick(form->PartsPage->LoadTimeDigitsButton, Qt::LeftButton);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0].text,
              QString::fromUtf8("時間表示・数字: ") + QString::fromStdString(psd) +
                  QString::fromUtf8("\nPSD 画像は読み込めません。読み込めるのは ") +
                  QString::fromUtf8(kLoadableNamesJa) + QString::fromUtf8(" の画像です."));
    EXPECT_EQ(form->Design().Picture(TimeDigits).GetWidth(), 1);
}

TEST_F(WindowPartPicturesTest, AlphaPictureSetsTheAutomaticKeyAndTheSwatchShowsIt) {
    dialogs.openAnswers.push_back(WriteFile("alpha.png", EncodePng(4, 4, [](int32_t x, int32_t) {
        return x < 2 ? 0u : 0xFF102030u;
    })));
    QTest::mouseClick(form->PartsPage->LoadTimeColonButton, Qt::LeftButton);
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_EQ(form->Design().TransparentColor, RGB(0xFF, 0x00, 0xFF));
    EXPECT_EQ(SwatchPixel(12, 12), RGB(0xFF, 0x00, 0xFF));
    // The viewer shows the part (4x) with the key where alpha was low.
    EXPECT_EQ(ViewerPixel(7, 0), RGB(0xFF, 0x00, 0xFF));
    EXPECT_EQ(ViewerPixel(8, 0), RGB(0x10, 0x20, 0x30));
}

TEST_F(WindowPartPicturesTest, WarnsWhenTheChosenColourIsInANewPicture) {
    dialogs.openAnswers.push_back(WriteBmp24("bg.bmp", 4, 4, [](int32_t, int32_t) { return RGB(0x20, 0x40, 0x60); }));
    QTest::mouseClick(form->PartsPage->LoadBackgroundButton, Qt::LeftButton);
    // The user picks the background's colour in the viewer.
    QTest::mouseClick(form->PartsPage->PickColourButton, Qt::LeftButton);
    QTest::mouseClick(form->PartsPage->ViewerImage, Qt::LeftButton, {}, QPoint(1, 1));
    ASSERT_TRUE(form->Design().TransparentChosen);
    // A picture with alpha whose opaque pixels have that colour.
    dialogs.openAnswers.push_back(WriteFile("c.png", EncodePng(2, 2, [](int32_t x, int32_t) {
        return x == 0 ? 0u : 0xFF204060u;
    })));
    QTest::mouseClick(form->PartsPage->LoadTimeColonButton, Qt::LeftButton);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_TRUE(dialogs.errors[0].text.contains(QStringLiteral("204060"))) << dialogs.errors[0].text.toStdString();
    EXPECT_TRUE(dialogs.errors[0].text.contains(QStringLiteral("c.png")));
    EXPECT_EQ(form->Design().TransparentColor, RGB(0x20, 0x40, 0x60));
    EXPECT_EQ(form->Design().Picture(TimeColon).GetWidth(), 2);  // loaded all the same
}

TEST_F(WindowPartPicturesTest, FitButtonFitsTheLoadedBackground) {
    // Nothing loaded yet: said so.
    form->PartsPage->FitCoverAction->trigger();
    ASSERT_EQ(dialogs.errors.size(), 1u);
    dialogs.errors.clear();

    // Loaded as it is (a larger background would load fitted to cover).
    form->PartsPage->FitAsIsAction->setChecked(true);
    dialogs.openAnswers.push_back(WriteFile("photo.png", EncodePng(480, 480, [](int32_t x, int32_t) {
        return 0xFF000000u | (x < 240 ? 0xFF0000u : 0x0000FFu);
    }, false)));
    QTest::mouseClick(form->PartsPage->LoadBackgroundButton, Qt::LeftButton);
    ASSERT_EQ(form->Design().Picture(Background).GetWidth(), 480);

    form->PartsPage->FitCoverAction->trigger();
    EXPECT_TRUE(dialogs.errors.empty());
    ASSERT_EQ(form->Design().Picture(Background).GetWidth(), 240);
    ASSERT_EQ(form->Design().Picture(Background).GetHeight(), 320);
    EXPECT_EQ(form->PartsPage->PartList->ItemIndex(), 0);
    // The viewer shows the 240 x 320 background scaled to 144 x 193.
    EXPECT_EQ(ViewerPixel(0, 0), RGB(0xFF, 0, 0));
    EXPECT_EQ(ViewerPixel(143, 0), RGB(0, 0, 0xFF));

    form->PartsPage->FitContainAction->trigger();
    ASSERT_EQ(form->Design().Picture(Background).GetHeight(), 320);
    EXPECT_EQ(ViewerPixel(10, 10), clBlack);     // above the picture: black
    EXPECT_EQ(ViewerPixel(10, 96), RGB(0xFF, 0, 0));
    // "As is" gives the picture back at its own size.
    form->PartsPage->FitAsIsAction->trigger();
    EXPECT_EQ(form->Design().Picture(Background).GetWidth(), 480);
    EXPECT_EQ(form->Design().Picture(Background).GetHeight(), 480);
    // The three ways are offered from the button's menu.
    ASSERT_NE(form->PartsPage->FitButton->menu(), nullptr);
    EXPECT_EQ(form->PartsPage->FitButton->menu()->actions().size(), 3);
}

TEST_F(WindowPartPicturesTest, OpenDialogListsWhatLoads) {
    EXPECT_EQ(form->OpenPictureFilter,
              "すべてのファイル (*.bmp;*.dib;*.png;*.jpg;*.jpeg;*.gif;*.tif;*.tiff;*.webp;*.heic;*.heif;*.hif;*.avif)"
              "|*.bmp;*.dib;*.png;*.jpg;*.jpeg;*.gif;*.tif;*.tiff;*.webp;*.heic;*.heif;*.hif;*.avif"
              "|BMP 画像 (*.bmp;*.dib)|*.bmp;*.dib|PNG 画像 (*.png)|*.png|JPEG 画像 (*.jpg;*.jpeg)|*.jpg;*.jpeg"
              "|GIF 画像 (*.gif)|*.gif|TIFF 画像 (*.tif;*.tiff)|*.tif;*.tiff"
              "|WebP 画像 (*.webp)|*.webp|HEIF 画像 (*.heic;*.heif;*.hif)|*.heic;*.heif;*.hif|AVIF 画像 (*.avif)|*.avif");
}

}  // namespace
}  // namespace qv::test

// The parts page: loading through the open-picture dialog, the viewer, and the pick of the
// transparent colour with the toggle.
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "platform/Graphics.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/LoadableNames.h"

namespace qv::test {
namespace {

// Real clicks and key presses are sent to the page's widgets, and the results are read back from
// the design, the part list, the viewer, the colour swatch and the preview. The file dialog is a
// fake: a path has to be queued in dialogs.openAnswers before the click that opens it, and an
// empty queue acts as a cancel. To learn whether an action repainted the preview, a test plants
// this red pixel in its corner and later looks whether it is gone. Viewer checks rest on small
// parts being enlarged four times from the top-left corner.
constexpr TColor kMarker = RGB(255, 0, 0);

// A small picture whose every pixel differs from its neighbours, from white and from black.
uint32_t Pattern(int32_t x, int32_t y) {
    // Red tells the column and green the row: columns 0 to 2 give 40, 90, 140 and rows 0 and 1
    // give 30, 100. The casts wrap from column 5 (290) and row 4 (310), so keep pictures smaller
    // than that.
    return RGB(static_cast<uint8_t>(40 + 50 * x), static_cast<uint8_t>(30 + 70 * y), 99);
}

class WindowPartsPageTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ShowPage(1);
    }
    // Puts a pixel into the preview that a redraw paints over.
    void MarkPreview() { form->PlacementPage->PreviewView->Bitmap().Canvas().SetPixel(0, 0, kMarker); }
    bool PreviewRedrawn() { return PreviewPixel(0, 0) == clWhite; }
    void ClickLoadButton(int32_t slot) {
        QTest::mouseClick(form->PartsPage->LoadButtons()[static_cast<size_t>(slot)], Qt::LeftButton);
    }
    void ClickListItem(int row) {
        QListWidget* list = form->PartsPage->PartList;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::KeyboardModifiers(),
                          list->visualItemRect(list->item(row)).center());
    }
    // A small part shows enlarged 4x from the viewer's top-left corner.
    void ExpectViewerShowsPattern(int32_t width, int32_t height) {
        for (int32_t y = 0; y < 4 * height; ++y)
            for (int32_t x = 0; x < 4 * width; ++x) EXPECT_EQ(ViewerPixel(x, y), Pattern(x / 4, y / 4));
        EXPECT_EQ(ViewerPixel(4 * width, 0), ButtonFace());
        EXPECT_EQ(ViewerPixel(0, 4 * height), ButtonFace());
        EXPECT_EQ(ViewerPixel(296, 192), ButtonFace());
    }
};

class LoadButtonTest : public WindowPartsPageTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(LoadButtonTest, LoadsItsSlotSelectsAndShowsIt) {
    const int32_t slot = GetParam();
    const std::string file = WriteBmp24("part.bmp", 3, 2, Pattern);
    form->PartsPage->PartList->SetItemIndex((slot + 1) % 6);
    MarkPreview();
    dialogs.openAnswers.push_back(file);

    ClickLoadButton(slot);

    EXPECT_TRUE(dialogs.errors.empty());
    ASSERT_EQ(dialogs.openRequests.size(), 1u);
    EXPECT_EQ(dialogs.openRequests[0], ToQtNameFilters(form->OpenPictureFilter));
    for (int32_t s = 0; s < kPartSlotCount; ++s) {
        const TNkDIB& part = form->Design().Picture(static_cast<PartSlot>(s));
        EXPECT_EQ(part.GetWidth(), s == slot ? 3 : 1) << s;
        EXPECT_EQ(part.GetHeight(), s == slot ? 2 : 1) << s;
    }
    EXPECT_EQ(form->Design().Picture(static_cast<PartSlot>(slot)).GetPixels(2, 1), Pattern(2, 1));
    EXPECT_EQ(form->PartsPage->PartList->ItemIndex(), slot);
    ExpectViewerShowsPattern(3, 2);
    EXPECT_TRUE(PreviewRedrawn());
}

// Range leaves out its end, so this runs slots 0 to 5. The 6 is written out here and in the
// modulus above; both have to follow a change in the number of slots.
INSTANTIATE_TEST_SUITE_P(AppAllSlots, LoadButtonTest, ::testing::Range(0, 6));

TEST_F(WindowPartsPageTest, LoadedBackgroundIsCentredInThePreview) {
    dialogs.openAnswers.push_back(WriteBmp24("bg.bmp", 3, 2, Pattern));
    QTest::mouseClick(form->PartsPage->LoadBackgroundButton, Qt::LeftButton);
    // (240 - 3) div 2 = 118, (320 - 2) div 2 = 159.
    // The 1 x 1 colon and slash, black, stand at the time and date offsets 0 over its corner.
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 3; ++x) {
            const TColor expected = (x == 0 && y == 0) ? clBlack : Pattern(x, y);
            EXPECT_EQ(PreviewPixel(118 + x, 159 + y), expected) << x << "," << y;
        }
    }
    EXPECT_EQ(PreviewPixel(117, 159), clWhite);
    EXPECT_EQ(PreviewPixel(121, 160), clWhite);
}

TEST_F(WindowPartsPageTest, CancelledDialogOnlyRedrawsThePreview) {
    form->PartsPage->PartList->SetItemIndex(2);
    form->ShowSelectedPart();
    const QImage viewerBefore = Snapshot(*form->PartsPage->ViewerImage);
    MarkPreview();

    QTest::mouseClick(form->PartsPage->LoadTimeDigitsButton, Qt::LeftButton);  // no answer queued: cancelled

    EXPECT_EQ(dialogs.openRequests.size(), 1u);
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_TRUE(PreviewRedrawn());
    EXPECT_EQ(form->PartsPage->PartList->ItemIndex(), 2);
    EXPECT_EQ(Snapshot(*form->PartsPage->ViewerImage), viewerBefore);
    for (int32_t s = 0; s < kPartSlotCount; ++s)
        EXPECT_EQ(form->Design().Picture(static_cast<PartSlot>(s)).GetWidth(), 1);
}

struct RefusedCase {
    const char* name;
    bool missing;  // true: the dialog names a file that does not exist
};

// GoogleTest appends this to the test's name, so each case name has to be unique and made of
// letters, digits or underscores.
std::string CaseName(const ::testing::TestParamInfo<RefusedCase>& test) {
    return test.param.name;
}
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusedCase; without it a failure would print the struct's raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.name;
}

class RefusedFileTest : public WindowPartsPageTest,
                        public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFileTest, ShowsTheMessageAndKeepsSlotAndSelection) {
    dialogs.openAnswers.push_back(WriteBmp24("bg.bmp", 3, 2, Pattern));
    QTest::mouseClick(form->PartsPage->LoadBackgroundButton, Qt::LeftButton);
    form->PartsPage->PartList->SetItemIndex(4);
    form->ShowSelectedPart();
    const QImage viewerBefore = Snapshot(*form->PartsPage->ViewerImage);
    MarkPreview();

    const std::string path = GetParam().missing
                                 ? dir / "missing.bmp"
                                 : WriteText("text.bmp", "This is plain text, not a picture.");
    dialogs.openAnswers.push_back(path);
    QTest::mouseClick(form->PartsPage->LoadBackgroundButton, Qt::LeftButton);

    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0].caption, QStringLiteral("Quorvane"));
    const QString text = dialogs.errors[0].text;
    if (GetParam().missing) {
        EXPECT_TRUE(text.startsWith(QString::fromUtf8("背景画像: ") + QString::fromStdString(path) + QString::fromUtf8("\nファイル "))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromStdString(path))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("."))) << text.toStdString();
    } else {
        EXPECT_EQ(text, QString::fromUtf8("背景画像: ") + QString::fromStdString(path) +
                            QString::fromUtf8("\n画像ではありません。読み込めるのは ") + QString::fromUtf8(kLoadableNamesJa) +
                                QString::fromUtf8(" の画像です."));
    }
    const TNkDIB& background = form->Design().Picture(Background);
    EXPECT_EQ(background.GetWidth(), 3);
    EXPECT_EQ(background.GetPixels(1, 1), Pattern(1, 1));
    EXPECT_EQ(form->PartsPage->PartList->ItemIndex(), 4);
    EXPECT_EQ(Snapshot(*form->PartsPage->ViewerImage), viewerBefore);
    EXPECT_FALSE(PreviewRedrawn());
}

INSTANTIATE_TEST_SUITE_P(AppRefusedFiles, RefusedFileTest,
                         ::testing::Values(RefusedCase{"NotABitmap", false},
                                           RefusedCase{"Missing", true}),
                         CaseName);

TEST_F(WindowPartsPageTest, ChoosingAListItemShowsItsPicture) {
    // Larger than the viewer: scaled down whole to 289 x 193 (the height limits), corner to
    // corner.
    const auto big = [](int32_t x, int32_t y) {
        return RGB(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7);
    };
    form->Document().DesignInPlace().LoadPart(Weekday, WriteBmp24("big.bmp", 300, 200, big));

    ClickListItem(5);
    EXPECT_EQ(form->PartsPage->PartList->ItemIndex(), 5);
    EXPECT_EQ(ViewerPixel(0, 0), big(0, 0));
    EXPECT_EQ(ViewerPixel(288, 192), big(299, 199));
    EXPECT_EQ(ViewerPixel(289, 0), ButtonFace());

    // A slot never loaded: its 1 x 1 black picture enlarged 4x in the corner, button face
    // around it.
    ClickListItem(1);
    EXPECT_EQ(form->PartsPage->PartList->ItemIndex(), 1);
    EXPECT_EQ(ViewerPixel(0, 0), clBlack);
    EXPECT_EQ(ViewerPixel(3, 3), clBlack);
    EXPECT_EQ(ViewerPixel(4, 0), ButtonFace());
    EXPECT_EQ(ViewerPixel(296, 192), ButtonFace());

    // The keyboard moves the selection too.
    form->PartsPage->PartList->setFocus();
    QTest::keyClick(form->PartsPage->PartList, Qt::Key_End);
    EXPECT_EQ(form->PartsPage->PartList->ItemIndex(), 5);
    EXPECT_EQ(ViewerPixel(288, 192), big(299, 199));
    EXPECT_TRUE(dialogs.errors.empty());
}

// A 100 x 60 background shows 2x in the viewer of the window's first size (4x would not fit
// its 297 x 193); in a 1280 x 1024 window the viewer takes the room the window gained and
// shows it 4x, and a pick there takes the pixel under the pointer.
TEST_F(WindowPartsPageTest, TheViewerGrowsWithTheWindow) {
    dialogs.openAnswers.push_back(WriteBmp24("bg.bmp", 100, 60, Pattern));
    QTest::mouseClick(form->PartsPage->LoadBackgroundButton, Qt::LeftButton);
    ASSERT_EQ(form->PartsPage->PartList->ItemIndex(), 0);
    EXPECT_EQ(ViewerPixel(199, 119), Pattern(99, 59));
    EXPECT_EQ(ViewerPixel(250, 10), ButtonFace());

    form->resize(1280, 1024);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->PartsPage->ViewerImage->size(), QSize(297 + 1280 - 489, 193 + 1024 - 407));
    EXPECT_EQ(ViewerPixel(250, 10), Pattern(62, 2));
    EXPECT_EQ(ViewerPixel(399, 239), Pattern(99, 59));
    EXPECT_EQ(ViewerPixel(400, 0), ButtonFace());
    // The rows under the viewer moved down with it.
    EXPECT_EQ(form->PartsPage->ColourField->y(), 356 + 1024 - 407);
    QTest::mouseClick(form->PartsPage->PickColourButton, Qt::LeftButton);
    QTest::mouseClick(form->PartsPage->ViewerImage, Qt::LeftButton, Qt::KeyboardModifiers(), QPoint(250, 10));
    EXPECT_EQ(form->Design().TransparentColor, Pattern(62, 2));

    form->resize(489, 407);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->PartsPage->ViewerImage->size(), QSize(297, 193));
    EXPECT_EQ(ViewerPixel(199, 119), Pattern(99, 59));
    EXPECT_EQ(form->PartsPage->ColourField->y(), 356);
}

TEST_F(WindowPartsPageTest, PickTakesThePicturesColourOnlyWhileTheToggleIsDown) {
    dialogs.openAnswers.push_back(WriteBmp24("bg.bmp", 3, 2, Pattern));
    QTest::mouseClick(form->PartsPage->LoadBackgroundButton, Qt::LeftButton);
    ASSERT_EQ(form->PartsPage->PartList->ItemIndex(), 0);

    // Toggle up: a press on the viewer changes and redraws nothing.
    MarkPreview();
    QTest::mousePress(form->PartsPage->ViewerImage, Qt::LeftButton, Qt::KeyboardModifiers(), QPoint(5, 0));
    QTest::mouseRelease(form->PartsPage->ViewerImage, Qt::LeftButton, Qt::KeyboardModifiers(), QPoint(5, 0));
    EXPECT_EQ(form->Design().TransparentColor, clWhite);
    EXPECT_FALSE(PreviewRedrawn());

    // A second click raises the toggle again.
    QTest::mouseClick(form->PartsPage->PickColourButton, Qt::LeftButton);
    EXPECT_TRUE(form->PartsPage->PickColourButton->Down());
    QTest::mouseClick(form->PartsPage->PickColourButton, Qt::LeftButton);
    EXPECT_FALSE(form->PartsPage->PickColourButton->Down());

    // Armed: the pick takes the picture's pixel under the mouse (the part shows 4x: viewer
    // column 5 is picture column 1), raises the toggle and redraws.
    QTest::mouseClick(form->PartsPage->PickColourButton, Qt::LeftButton);
    QTest::mousePress(form->PartsPage->ViewerImage, Qt::LeftButton, Qt::KeyboardModifiers(), QPoint(5, 0));
    QTest::mouseRelease(form->PartsPage->ViewerImage, Qt::LeftButton, Qt::KeyboardModifiers(), QPoint(5, 0));
    const TColor picked = Pattern(1, 0);
    EXPECT_EQ(form->Design().TransparentColor, picked);
    EXPECT_FALSE(form->PartsPage->PickColourButton->Down());
    EXPECT_EQ(SwatchPixel(1, 1), picked);
    EXPECT_EQ(SwatchPixel(23, 23), picked);
    EXPECT_EQ(PreviewPixel(119, 159), clWhite);  // left out now
    EXPECT_EQ(PreviewPixel(120, 159), Pattern(2, 0));

    // Beside the picture nothing is picked and the toggle stays down; any mouse button picks.
    QTest::mouseClick(form->PartsPage->PickColourButton, Qt::LeftButton);
    QTest::mousePress(form->PartsPage->ViewerImage, Qt::RightButton, Qt::KeyboardModifiers(), QPoint(200, 100));
    QTest::mouseRelease(form->PartsPage->ViewerImage, Qt::RightButton, Qt::KeyboardModifiers(), QPoint(200, 100));
    EXPECT_EQ(form->Design().TransparentColor, picked);
    EXPECT_TRUE(form->PartsPage->PickColourButton->Down());
    QTest::mousePress(form->PartsPage->ViewerImage, Qt::RightButton, Qt::KeyboardModifiers(), QPoint(11, 7));
    QTest::mouseRelease(form->PartsPage->ViewerImage, Qt::RightButton, Qt::KeyboardModifiers(), QPoint(11, 7));
    EXPECT_EQ(form->Design().TransparentColor, Pattern(2, 1));
    EXPECT_EQ(SwatchPixel(12, 12), Pattern(2, 1));
    EXPECT_EQ(PreviewPixel(119, 159), Pattern(1, 0));
    EXPECT_TRUE(dialogs.errors.empty());
}

}  // namespace
}  // namespace qv::test

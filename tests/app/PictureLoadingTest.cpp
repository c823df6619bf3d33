// Loading pictures in the window: the decoding runs beside the window (its event loop goes on),
// the result is one undo step, a newer load replaces an older one, a change made meanwhile is
// kept, and a background larger than the screen is fitted when it loads.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QCursor>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>

#include "tests/app/AppTestSupport.h"
#include "tests/support/PngEncode.h"

namespace qv::test {
namespace {

class WindowPictureLoadingTest : public WindowTest {
protected:
    // A photo-sized PNG (12 megapixels, made once) that takes a while to decode: red left half,
    // blue right.
    std::string BigPhoto() {
        static const std::vector<uint8_t> photo = EncodePng(3000, 4000, [](int32_t x, int32_t) {
            return x < 1500 ? 0xFFFF0000u : 0xFF0000FFu;
        }, false);
        return WriteFile("big.png", photo);
    }
};

TEST_F(WindowPictureLoadingTest, TheWindowGoesOnWhileAPictureDecodes) {
    dialogs.openAnswers.push_back(BigPhoto());
    int ticks = 0;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    QTest::mouseClick(form->PartsPage->LoadBackgroundButton, Qt::LeftButton);
    // Timers fire only from a running event loop: a load on the window's thread gives none.
    EXPECT_GT(ticks, 0);
    EXPECT_FALSE(form->Work->Running());
    ASSERT_TRUE(dialogs.errors.empty());
    EXPECT_EQ(form->Design().Picture(Background).GetWidth(), 240);
    EXPECT_EQ(form->Design().Picture(Background).GetHeight(), 320);
    EXPECT_EQ(PreviewPixel(10, 160), RGB(0xFF, 0, 0));
    EXPECT_EQ(PreviewPixel(230, 160), RGB(0, 0, 0xFF));
    // One undo step, which gives the fresh background back.
    EXPECT_EQ(form->Document().StepCount(), 1u);
    form->UndoAction->trigger();
    EXPECT_EQ(form->Design().Picture(Background).GetWidth(), 1);
}

TEST_F(WindowPictureLoadingTest, ALoadStartedMeanwhileReplacesTheFirst) {
    const std::string big = BigPhoto();
    const std::string small = WriteBmp24("small.bmp", 8, 6, [](int32_t, int32_t) { return RGB(0, 0x80, 0); });
    dialogs.openAnswers.push_back(big);
    dialogs.openAnswers.push_back(small);
    bool second = false;
    QObject::connect(form->Work, &BackgroundWork::Started, form.get(), [&] {
        if (second) return;
        second = true;
        // The person picks another picture while the first one still decodes.
        QTimer::singleShot(0, form.get(), [&] { QTest::mouseClick(form->PartsPage->LoadBackgroundButton, Qt::LeftButton); });
    });
    QTest::mouseClick(form->PartsPage->LoadBackgroundButton, Qt::LeftButton);
    ASSERT_TRUE(second);
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_EQ(form->Design().Part(Background).file, small);
    EXPECT_EQ(form->Design().Picture(Background).GetWidth(), 8);
    EXPECT_EQ(form->Document().StepCount(), 1u);
    // The first picture's result, when it comes, is dropped.
    QTest::qWait(200);
    EXPECT_EQ(form->Design().Part(Background).file, small);
    EXPECT_EQ(form->Document().StepCount(), 1u);
}

TEST_F(WindowPictureLoadingTest, AMoveMadeDuringTheLoadIsKept) {
    dialogs.openAnswers.push_back(BigPhoto());
    bool moved = false;
    QObject::connect(form->Work, &BackgroundWork::Started, form.get(), [&] {
        if (moved) return;
        moved = true;
        QTimer::singleShot(0, form.get(), [&] { form->StepArrow(4, form->PlacementPage->NewGesture()); });
    });
    QTest::mouseClick(form->PartsPage->LoadBackgroundButton, Qt::LeftButton);
    ASSERT_TRUE(moved);
    EXPECT_EQ(form->Design().Time.x, 1);
    EXPECT_EQ(form->Design().Picture(Background).GetWidth(), 240);
    // The move and the load, each its own step.
    EXPECT_EQ(form->Document().StepCount(), 2u);
    form->UndoAction->trigger();
    EXPECT_EQ(form->Design().Picture(Background).GetWidth(), 1);
    EXPECT_EQ(form->Design().Time.x, 1);
}

// Work that goes beyond a second shows a progress box naming it, under a busy cursor; its
// cancel button gives the wait up, and the result is dropped.
TEST_F(WindowPictureLoadingTest, LongWorkShowsAProgressBoxThatCancels) {
    // (Shared with the work, which ends after the test's body when the window goes.)
    const auto release = std::make_shared<std::atomic<bool>>(false);
    bool seen = false;
    QTimer::singleShot(BackgroundWork::kProgressDelay + 300, form.get(), [&] {
        auto* box = form->findChild<QProgressDialog*>();
        seen = box != nullptr && box->isVisible() && box->labelText() == QStringLiteral("slow.png") &&
               QGuiApplication::overrideCursor() != nullptr &&
               QGuiApplication::overrideCursor()->shape() == Qt::BusyCursor;
        // The person clicks the box's cancel button.
        if (QPushButton* cancel = box != nullptr ? box->findChild<QPushButton*>() : nullptr) {
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
        *release = true;
    });
    const std::optional<int> result = form->Work->Run<int>(QStringLiteral("slow.png"), [release] {
        while (!*release) QThread::msleep(5);
        return 7;
    });
    EXPECT_TRUE(seen);
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(form->findChild<QProgressDialog*>(), nullptr);
}

// A background larger than the screen loads fitted as the fit menu has checked (cover at
// first); "as is" keeps the picture as it is, and a smaller picture is never scaled on loading.
TEST_F(WindowPictureLoadingTest, ABackgroundLargerThanTheScreenFitsWhenItLoads) {
    struct Case {
        const char* name;
        int32_t width, height;
        QAction* PartSettingsPage::*choice;  // nullptr: the menu as it starts
        int32_t loadedWidth, loadedHeight;
        TColor leftMiddle;  // the preview's pixel (10, 160), white beside the picture
    };
    const Case cases[] = {
        {"portrait", 1200, 1600, nullptr, 240, 320, RGB(0xFF, 0, 0)},
        {"landscape", 1600, 1200, nullptr, 240, 320, RGB(0xFF, 0, 0)},
        {"portrait-as-is", 1200, 1600, &PartSettingsPage::FitAsIsAction, 1200, 1600, RGB(0xFF, 0, 0)},
        {"landscape-contain", 1600, 1200, &PartSettingsPage::FitContainAction, 240, 320, RGB(0xFF, 0, 0)},
        {"small", 100, 80, nullptr, 100, 80, clWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->PartsPage->FitCoverAction->setChecked(true);
        if (c.choice) (form->PartsPage->*c.choice)->setChecked(true);
        dialogs.openAnswers.push_back(WriteFile(std::string(c.name) + ".png", EncodePng(c.width, c.height, [&](int32_t x, int32_t) {
            return x < c.width / 2 ? 0xFFFF0000u : 0xFF0000FFu;
        }, false)));
        QTest::mouseClick(form->PartsPage->LoadBackgroundButton, Qt::LeftButton);
        ASSERT_TRUE(dialogs.errors.empty());
        EXPECT_EQ(form->Design().Picture(Background).GetWidth(), c.loadedWidth);
        EXPECT_EQ(form->Design().Picture(Background).GetHeight(), c.loadedHeight);
        EXPECT_EQ(PreviewPixel(10, 160), c.leftMiddle);
    }
}

}  // namespace
}  // namespace qv::test

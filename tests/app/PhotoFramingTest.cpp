// Framing the background photo by hand on the placement page, as a person does it: the toggle,
// a drag that moves the photo, the slider and the wheel that zoom it, the turn button; each
// finished gesture is one undo step; the clock file exported is the one the core builds from
// the same framing; the framing comes back from a saved project; the redraw while dragging a
// 12-megapixel photo keeps within a frame's time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <vector>

#include "app/HandFraming.h"
#include "cli/Cli.h"
#include "clock/ClockFile.h"
#include "clock/PartLoader.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/PngEncode.h"
#include "tests/support/TestBmp.h"

namespace qv::test {
namespace {

constexpr uint32_t kTopLeft = 0xFFFF0000u, kTopRight = 0xFF00FF00u, kBottomLeft = 0xFF0000FFu,
                   kBottomRight = 0xFFFFFF00u, kBand = 0xFF00FFFFu;
TColor Colour(uint32_t argb) {
    return RGB(static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb));
}

class WindowPhotoFramingTest : public WindowTest {
protected:
    // A photo in four quarters of its own colour, and a band of columns 100 .. 109 in a fifth
    // (off the centre, where a wrong scale shows), loaded as the background (fitted to cover)
    // and framed: the placement page with "move photo" down.
    std::string StartFraming(int32_t width, int32_t height) {
        return StartFraming(EncodePng(width, height, [=](int32_t x, int32_t y) {
            if (x >= 100 && x < 110) return kBand;
            return y < height / 2 ? (x < width / 2 ? kTopLeft : kTopRight) : (x < width / 2 ? kBottomLeft : kBottomRight);
        }, false));
    }
    // The same with a photo of its own (a PNG file's bytes).
    std::string StartFraming(const std::vector<uint8_t>& png) {
        photo = WriteFile("photo.png", png);
        dialogs.openAnswers.push_back(photo);
        QTest::mouseClick(form->PartsPage->LoadBackgroundButton, Qt::LeftButton);
        ShowPage(2);
        form->PlacementPage->ZoomBox->setCurrentIndex(PlacementSettingsPage::Zoom100);
        QTest::mouseClick(form->PlacementPage->MovePhotoButton, Qt::LeftButton);
        EXPECT_TRUE(form->PlacementPage->MovePhotoButton->isChecked());
        EXPECT_TRUE(form->PlacementPage->PhotoZoomSlider->isVisible());
        EXPECT_FALSE(form->PlacementPage->ZoomBox->isVisible());
        return photo;
    }
    // A drag on the preview by (dx, dy) screen pixels from its centre, in `steps` moves; held
    // runs before the button is let go.
    void Drag(int dx, int dy, const std::function<void()>& held = {}, int steps = 4) {
        PlacementView* view = form->PlacementPage->PreviewView;
        const QPoint from(view->width() / 2, view->height() / 2);
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        for (int i = 1; i <= steps; ++i) {
            QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx * i / steps, dy * i / steps)),
                             view->mapToGlobal(QPointF(from + QPoint(dx * i / steps, dy * i / steps))),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view, &move);
        }
        if (held) held();
        QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(dx, dy));
    }
    const import::Framing& ShownFraming() { return form->Design().Part(Background).source.framing; }

    std::string photo;
};

// With the framing controls in the zoom row every caption still fits, on every page.
TEST_F(WindowPhotoFramingTest, LayoutAsSeenWhileThePhotoIsFramed) {
    StartFraming(480, 640);
    EXPECT_TRUE(form->PlacementPage->TurnPhotoButton->isVisible());
    ExpectLayoutAsSeen(*form);
    EXPECT_TRUE(dialogs.errors.empty());
}

// Moving the photo says how in the status bar; a photo that covers the screen exactly says why
// it does not move until it is zoomed.
struct HintCase {
    int32_t width, height;
    const char* hint;
};
const HintCase kHintCases[] = {
    {480, 320, "写真をドラッグで動かし、ホイールかスライダーで拡大します。"},
    {240, 320, "写真は画面をちょうど覆う大きさなので、このままでは動きません。ホイールかスライダーで拡大すると動かせます。"},
};

TEST_F(WindowPhotoFramingTest, TheStatusBarSaysHowThePhotoMovesOrWhyItCannot) {
    for (const HintCase& c : kHintCases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        StartFraming(c.width, c.height);
        EXPECT_EQ(form->StatusBar->currentMessage(), U(c.hint));
        QTest::mouseClick(form->PlacementPage->MovePhotoButton, Qt::LeftButton);
        ASSERT_FALSE(form->PlacementPage->MovePhotoButton->isChecked());
    }
}

TEST_F(WindowPhotoFramingTest, ADragMovesThePhotoInOneUndoStep) {
    StartFraming(480, 640);
    ASSERT_EQ(form->Document().StepCount(), 1u);  // the load
    // 200 % of "contain" shows the photo's pixels 1:1: its centre 240 x 320.
    form->PlacementPage->PhotoZoomSlider->setValue(200);
    QTRY_COMPARE(form->Document().StepCount(), 2u);
    EXPECT_EQ(ShownFraming().crop, (import::PixelRect{120, 160, 240, 320}));
    // The photo's middle (where the quarters meet) at the screen's middle.
    EXPECT_EQ(PreviewPixel(119, 159), Colour(kTopLeft));
    EXPECT_EQ(PreviewPixel(120, 160), Colour(kBottomRight));

    // Dragged right 40 and down 20: the crop goes the other way, the quarters' corner with it,
    // already while the button is held (drawn from the small copy, no step yet).
    Drag(40, 20, [this] {
        EXPECT_EQ(form->Document().StepCount(), 2u);
        EXPECT_EQ(PreviewPixel(159, 179), Colour(kTopLeft));
        EXPECT_EQ(PreviewPixel(160, 180), Colour(kBottomRight));
        EXPECT_EQ(PreviewPixel(161, 150), Colour(kTopRight));
        EXPECT_EQ(PreviewPixel(150, 181), Colour(kBottomLeft));
        EXPECT_EQ(PreviewPixel(19, 100), Colour(kTopLeft));
        EXPECT_EQ(PreviewPixel(20, 100), Colour(kBand));
        EXPECT_EQ(PreviewPixel(29, 100), Colour(kBand));
        EXPECT_EQ(PreviewPixel(30, 100), Colour(kTopLeft));
    });
    EXPECT_EQ(PreviewPixel(20, 100), Colour(kBand));
    EXPECT_EQ(form->Document().StepCount(), 3u);
    EXPECT_EQ(ShownFraming().crop, (import::PixelRect{80, 140, 240, 320}));
    EXPECT_EQ(PreviewPixel(159, 179), Colour(kTopLeft));
    EXPECT_EQ(PreviewPixel(160, 180), Colour(kBottomRight));
    EXPECT_EQ(PreviewPixel(161, 150), Colour(kTopRight));

    // A drag beyond the photo's edge stops where the screen is still covered.
    Drag(-1000, 0);
    EXPECT_EQ(form->Document().StepCount(), 4u);
    EXPECT_EQ(ShownFraming().crop, (import::PixelRect{240, 140, 240, 320}));

    // Undo gives the framing before the drag back, and the view follows it.
    form->UndoAction->trigger();
    EXPECT_EQ(ShownFraming().crop, (import::PixelRect{80, 140, 240, 320}));
    EXPECT_EQ(PreviewPixel(160, 180), Colour(kBottomRight));
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(WindowPhotoFramingTest, TheTurnButtonTurnsAndTheWheelZoomsAboutThePointer) {
    StartFraming(480, 640);
    // Turned right at the same zoom (the whole photo): the turned photo (640 x 480) shows whole,
    // 240 x 180 between black bands; its left quarters come to the top, the bottom-left one on
    // the left.
    QTest::mouseClick(form->PlacementPage->TurnPhotoButton, Qt::LeftButton);
    EXPECT_EQ(form->Document().StepCount(), 2u);
    EXPECT_EQ(ShownFraming().turn, 90);
    EXPECT_EQ(PreviewPixel(5, 5), clBlack);
    EXPECT_EQ(PreviewPixel(5, 75), Colour(kBottomLeft));
    EXPECT_EQ(PreviewPixel(234, 75), Colour(kTopLeft));
    EXPECT_EQ(PreviewPixel(5, 245), Colour(kBottomRight));
    EXPECT_EQ(PreviewPixel(5, 314), clBlack);
    form->UndoAction->trigger();
    EXPECT_EQ(ShownFraming().turn, 0);
    EXPECT_EQ(PreviewPixel(5, 5), Colour(kTopLeft));

    // Wheel notches over the top-left corner: the corner stays, one step for the burst.
    PlacementView* view = form->PlacementPage->PreviewView;
    for (int i = 0; i < 3; ++i) {
        QWheelEvent wheel(QPointF(0, 0), view->mapToGlobal(QPointF(0, 0)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
    }
    QTRY_COMPARE(form->Document().StepsDone(), 2u);
    EXPECT_EQ(form->Document().StepCount(), 2u);
    ASSERT_TRUE(ShownFraming().crop.has_value());
    EXPECT_EQ(ShownFraming().crop->x, 0);
    EXPECT_EQ(ShownFraming().crop->y, 0);
    // 1.1 x 1.1 x 1.1 of the covering crop (the whole photo).
    EXPECT_NEAR(ShownFraming().crop->width, 480 / 1.331, 1.0);
    EXPECT_EQ(form->PlacementPage->PhotoZoomSlider->value(), 133);
    EXPECT_TRUE(dialogs.errors.empty());
}

// What the window exports is byte for byte the clock file the core builds from the photo
// with the same framing, and its background the picture the command line makes with it.
TEST_F(WindowPhotoFramingTest, TheExportedClockFileIsTheOneTheFramingBuilds) {
    StartFraming(600, 400);
    QTest::mouseClick(form->PlacementPage->TurnPhotoButton, Qt::LeftButton);
    Drag(15, -25);
    const import::Framing framing = ShownFraming();
    ASSERT_EQ(framing.turn, 90);
    ASSERT_TRUE(framing.crop.has_value());
    dialogs.saveAnswers.push_back(dir / "window.scl");
    ASSERT_TRUE(form->ExportDesign());

    ClockDesign built;
    built.LoadPart(Background, photo, import::FitMode::Cover);
    built.Reframe(Background, framing, import::FitMode::Cover);
    // (The clock file is named after its file: the same name in another folder.)
    const std::string coreFile = (std::filesystem::path(dir / "core") / "window.scl").string();
    std::filesystem::create_directory(dir / "core");
    WriteClockFile(built, coreFile);
    EXPECT_EQ(ReadFile(dir / "window.scl"), ReadFile(coreFile));

    // The command line, given the same framing, writes the same background picture.
    std::ostringstream out, err;
    ASSERT_EQ(RunCli({"png", photo, dir / "cli.png", "--fit-background", "cover", "--turn", "90", "--crop",
                      import::CropText(*framing.crop)},
                     out, err),
              0)
        << err.str();
    EXPECT_EQ(ReadFile(dir / "cli.png"), EncodePartAsPng(form->Design(), Background));
    std::cout << "framing: --turn " << framing.turn << " --crop " << import::CropText(*framing.crop) << "\n";
}

TEST_F(WindowPhotoFramingTest, TheFramingComesBackFromTheProject) {
    StartFraming(480, 640);
    form->PlacementPage->PhotoZoomSlider->setValue(250);
    QTRY_COMPARE(form->Document().StepCount(), 2u);
    Drag(-30, 10);
    const ClockDesign framed = form->Design();
    dialogs.saveAnswers.push_back(dir / "framed.quorvane");
    ASSERT_TRUE(form->SaveDocumentAs());
    form->Dispatch([this] { form->StartWithFreshDesign(); });
    ASSERT_TRUE(form->OpenFile(dir / "framed.quorvane"));
    EXPECT_EQ(form->Design().Part(Background).source.framing, framed.Part(Background).source.framing);
    EXPECT_EQ(PartPixels(form->Design().Picture(Background)).pixels, PartPixels(framed.Picture(Background)).pixels);
    EXPECT_TRUE(dialogs.errors.empty());
}

// A drag held still shows the photo made from its source (as the release will keep it), where
// the moves showed the quick copy's nearest pixels; the release is the drag's one step.
TEST_F(WindowPhotoFramingTest, ADragHeldStillShowsThePhotoFromItsSource) {
    StartFraming(EncodePng(2000, 1500, [](int32_t x, int32_t y) { return 0xFF000000u | PatternPixel(x, y, 0x5EED); }, false));
    ASSERT_TRUE(form->Framer->Framing.has_value());
    const size_t steps = form->Document().StepCount();
    // The preview's pixels of a block of the screen, against a part picture's.
    const auto shownBlock = [this] {
        std::vector<TColor> block;
        for (int32_t y = 150; y < 200; ++y) {
            for (int32_t x = 100; x < 200; ++x) block.push_back(PreviewPixel(x, y));
        }
        return block;
    };
    const auto partBlock = [](const ClockDesign& design) {
        const import::Picture part = PartPixels(design.Picture(Background));
        std::vector<TColor> block;
        for (int32_t y = 150; y < 200; ++y) {
            for (int32_t x = 100; x < 200; ++x) {
                const import::Rgb c = part.ColourAt(static_cast<size_t>(y) * static_cast<size_t>(part.width) + static_cast<size_t>(x));
                block.push_back(RGB(c.red, c.green, c.blue));
            }
        }
        return block;
    };
    PlacementView* view = form->PlacementPage->PreviewView;
    const QPoint from(view->width() / 2, view->height() / 2);
    const QPoint to = from + QPoint(30, 0);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), view->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    ClockDesign sharp = form->Design();
    sharp.Reframe(Background, form->Framer->Framing->Fit().framing, form->Framer->Framing->Fit().mode);
    const std::vector<TColor> quick = shownBlock();
    EXPECT_NE(quick, partBlock(sharp));
    QTRY_VERIFY_WITH_TIMEOUT(shownBlock() == partBlock(sharp), 5000);
    EXPECT_EQ(form->Document().StepCount(), steps);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    EXPECT_EQ(form->Document().StepCount(), steps + 1);
    EXPECT_EQ(partBlock(form->Design()), partBlock(sharp));
    EXPECT_EQ(shownBlock(), partBlock(sharp));
}

// A 12-megapixel photo dragged: the view follows while the button is held, drawn from the
// small copy with no step yet, and the release makes one undo step with the crop moved against
// the drag. (The redraw's time per move is measured by scripts/bench.)
TEST_F(WindowPhotoFramingTest, ABigPhotoDraggedMovesInOneUndoStep) {
    StartFraming(4000, 3000);
    ASSERT_TRUE(form->Framer->Framing.has_value());
    form->PlacementPage->PhotoZoomSlider->setValue(300);
    QTRY_COMPARE(form->Document().StepCount(), 2u);
    ASSERT_TRUE(ShownFraming().crop.has_value());
    const import::PixelRect before = *ShownFraming().crop;
    const QImage shownBefore = Snapshot(*form->PlacementPage->PreviewView);
    Drag(40, 20, [&] {
        EXPECT_EQ(form->Document().StepCount(), 2u);
        EXPECT_NE(Snapshot(*form->PlacementPage->PreviewView), shownBefore);
    });
    EXPECT_EQ(form->Document().StepCount(), 3u);
    ASSERT_TRUE(ShownFraming().crop.has_value());
    const import::PixelRect after = *ShownFraming().crop;
    EXPECT_LT(after.x, before.x);
    EXPECT_LT(after.y, before.y);
    EXPECT_EQ(std::pair(after.width, after.height), std::pair(before.width, before.height));
}


// The preview's clock turning to the next minute in the middle of a gesture redraws the same
// design: the gesture keeps its view on the screen, and its end makes the one undo step it
// makes with no minute turning, with the framing the view showed (a zoom to 300 % by the
// slider before it rests, a drag before it is let go).
struct MinuteCase {
    const char* gesture;
    bool drag;
};
const MinuteCase kMinuteCases[] = {{"slider zoom", false}, {"drag", true}};

TEST_F(WindowPhotoFramingTest, TheMinuteTurningDuringAGestureKeepsIt) {
    for (const MinuteCase& c : kMinuteCases) {
        SCOPED_TRACE(c.gesture);
        StartFraming(4000, 3000);
        const QDateTime now(QDate(2027, 1, 5), QTime(3, 7, 42));
        form->PlacementPage->Clock = [now] { return now; };
        const auto minute = [&] {
            const QImage shown = Snapshot(*form->PlacementPage->PreviewView);
            const import::FramedFit fit = form->Framer->Framing->Fit();
            form->Dispatch([this] { form->PlacementPage->MinuteTick(); });
            EXPECT_EQ(Snapshot(*form->PlacementPage->PreviewView), shown);
            return fit;
        };
        form->Dispatch([this] { form->PlacementPage->MinuteTick(); });
        const size_t steps = form->Document().StepCount();
        import::FramedFit viewed;
        if (c.drag) {
            form->PlacementPage->PhotoZoomSlider->setValue(300);
            QTRY_COMPARE(form->Document().StepCount(), steps + 1);
            Drag(40, 20, [&] { viewed = minute(); });
            EXPECT_EQ(form->Document().StepCount(), steps + 2);
        } else {
            form->PlacementPage->PhotoZoomSlider->setValue(300);
            viewed = minute();
            EXPECT_EQ(form->PlacementPage->PhotoZoomSlider->value(), 300);
            QTRY_COMPARE(form->Document().StepCount(), steps + 1);
            ASSERT_TRUE(ShownFraming().crop.has_value());
            EXPECT_GT(ShownFraming().crop->y, 0);  // zoomed in past covering: room above
        }
        EXPECT_EQ(ShownFraming(), viewed.framing);
        EXPECT_EQ(form->Design().Part(Background).source.fit, viewed.mode);
        QTest::mouseClick(form->PlacementPage->MovePhotoButton, Qt::LeftButton);
        ASSERT_FALSE(form->PlacementPage->MovePhotoButton->isChecked());
        EXPECT_TRUE(dialogs.errors.empty());
    }
}

// A HEIF photo whose file is gone once it has loaded is framed from the copy the window holds:
// the move-photo toggle, a zoom, a drag, a turn and the export all work with no progress box
// and no message box ever shown, and the exported background (read with Qt's PNG decoder) is
// the one the photo's own reader makes with that framing from the same bytes.
TEST_F(WindowPhotoFramingTest, APhotoWhoseFileIsGoneIsFramedAndExportedFromMemoryWithNoBox) {
    const std::string heic = WriteHeic("photo.heic", 640, 480, [](int32_t x, int32_t y) {
        return 0xFF000000u | static_cast<uint32_t>(x * 255 / 639) << 16 | static_cast<uint32_t>(y * 255 / 479) << 8 |
               ((x / 40 + y / 40) % 2 ? 0xC0u : 0x20u);
    });
    if (heic.empty()) GTEST_SKIP() << "no heif-enc (libheif-examples) to make the photo";
    const std::vector<uint8_t> bytes = ReadFile(heic);
    dialogs.openAnswers.push_back(heic);
    QTest::mouseClick(form->PartsPage->LoadBackgroundButton, Qt::LeftButton);
    ASSERT_TRUE(form->Design().Part(Background).KeepsPictureFile());
    std::filesystem::remove(heic);

    // Any box that shows from here on is seen.
    std::vector<std::string> boxes;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && (qobject_cast<QProgressDialog*>(w) || qobject_cast<QMessageBox*>(w)))
                boxes.push_back(w->metaObject()->className());
        }
    });
    watch.start(5);
    ShowPage(2);
    form->PlacementPage->ZoomBox->setCurrentIndex(PlacementSettingsPage::Zoom100);
    QTest::mouseClick(form->PlacementPage->MovePhotoButton, Qt::LeftButton);
    ASSERT_TRUE(form->PlacementPage->MovePhotoButton->isChecked());
    form->PlacementPage->PhotoZoomSlider->setValue(180);
    QTRY_COMPARE(form->Document().StepCount(), 2u);
    Drag(30, -20);
    QTest::mouseClick(form->PlacementPage->TurnPhotoButton, Qt::LeftButton);
    const import::Framing framing = ShownFraming();
    ASSERT_EQ(framing.turn, 90);
    ASSERT_TRUE(framing.crop.has_value());
    dialogs.saveAnswers.push_back(dir / "framed.scl");
    ASSERT_TRUE(form->ExportDesign());
    QTest::qWait(20);
    watch.stop();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    for (const FakeDialogs::Error& error : dialogs.errors) ADD_FAILURE() << error.text.toStdString();

    // The photo's reader, given the same bytes and framing.
    PartSource source = form->Design().Part(Background).source;
    ClockDesign expected;
    LoadPartSource(expected, Background, bytes, source, std::string());
    const import::Picture want = PartPixels(expected.Picture(Background));
    // The exported background is the clock file's first PNG stream.
    const std::vector<uint8_t> file = ReadFile(dir / "framed.scl");
    const std::string text(file.begin(), file.end());
    const size_t start = text.find("\x89PNG");
    const size_t end = text.find("IEND", start);
    ASSERT_NE(end, std::string::npos);
    QImage shown;
    ASSERT_TRUE(shown.loadFromData(file.data() + start, static_cast<int>(end + 8 - start), "PNG"));
    shown = shown.convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(shown.width(), want.width);
    ASSERT_EQ(shown.height(), want.height);
    int64_t differing = 0;
    for (int32_t y = 0; y < want.height; ++y) {
        differing += std::memcmp(shown.constScanLine(y), &want.pixels[static_cast<size_t>(y * want.width * 3)],
                                 static_cast<size_t>(want.width * 3)) != 0;
    }
    EXPECT_EQ(differing, 0) << "rows that differ";
}

}  // namespace
}  // namespace qv::test

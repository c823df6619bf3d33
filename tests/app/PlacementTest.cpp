// The placement page as a person uses it: dragging the time and the date on the preview,
// moving them with the keys, centring them, and choosing the date and time the preview shows.
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/app/AppTestSupport.h"

namespace qv::test {
namespace {

constexpr TColor kBlue = RGB(0, 0, 200);
constexpr Group kTime = Group::Time;
constexpr Group kDate = Group::Date;

// The colour of glyph g in the test strips: its index can be read back from a preview pixel.
TColor GlyphColour(int32_t glyph) {
    return RGB(static_cast<uint8_t>(10 * glyph + 5), 200, 0);
}
int32_t GlyphOf(TColor colour) {
    return GetGValue(colour) == 200 ? (GetRValue(colour) - 5) / 10 : -1;
}

class PlacementTest : public WindowTest {
protected:
    // A 100 x 80 blue background (its corner on the preview at (70, 120)); strips of 2 x 3
    // glyphs for the digits (11 glyphs), colon, slash and weekdays (8 glyphs).
    void SetUp() override {
        WindowTest::SetUp();
        form->Document().DesignInPlace().LoadPart(Background, WriteBmp24("bg.bmp", 100, 80, [](int32_t, int32_t) { return kBlue; }));
        const auto strip = [&](const char* name, int32_t glyphs) {
            return WriteBmp24(name, 2 * glyphs, 3, [](int32_t x, int32_t) { return GlyphColour(x / 2); });
        };
        form->Document().DesignInPlace().LoadPart(TimeDigits, strip("td.bmp", 11));
        form->Document().DesignInPlace().LoadPart(TimeColon, strip("tc.bmp", 1));
        form->Document().DesignInPlace().LoadPart(DateDigits, strip("dd.bmp", 11));
        form->Document().DesignInPlace().LoadPart(DateSlash, strip("ds.bmp", 1));
        form->Document().DesignInPlace().LoadPart(Weekday, strip("wd.bmp", 8));
        form->Document().DesignInPlace().Date.y = 40;
        form->ShowDesign();
        ShowPage(2);
    }
    // Chooses the sample time (12:34, 12/14 Sunday) on the page, as a person would: the glyphs
    // these tests read are the sample's.
    void ChooseTheSample() {
        form->PlacementPage->PreviewTimeBox->setCurrentIndex(PlacementSettingsPage::ShowSample);
    }
    // A mouse move with the left button held (or not) to a point of the preview.
    void MoveMouse(const QPoint& at, Qt::MouseButtons buttons, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), form->PlacementPage->PreviewView->mapToGlobal(QPointF(at)),
                         Qt::NoButton, buttons, keys);
        QApplication::sendEvent(form->PlacementPage->PreviewView, &move);
    }
    // A drag along the path; with Alt held it goes freely, without snapping.
    void Drag(const QPoint& from, const std::vector<QPoint>& path, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        QTest::mousePress(form->PlacementPage->PreviewView, Qt::LeftButton, keys, from);
        for (const QPoint& p : path) MoveMouse(p, Qt::LeftButton, keys);
        QTest::mouseRelease(form->PlacementPage->PreviewView, Qt::LeftButton, keys, path.back());
    }
    // The glyphs the preview shows in a row of cells 2 pixels wide from (x, y).
    std::vector<int32_t> GlyphsAt(int32_t x, int32_t y, int count) {
        std::vector<int32_t> glyphs;
        for (int i = 0; i < count; ++i) glyphs.push_back(GlyphOf(PreviewPixel(x + 2 * i, y)));
        return glyphs;
    }
    std::vector<int32_t> TimeGlyphs() {
        return GlyphsAt(70 + form->Design().Time.x, 120 + form->Design().Time.y, 5);
    }
    std::vector<int32_t> DateGlyphs() {
        return GlyphsAt(70 + form->Design().Date.x, 120 + form->Design().Date.y, 6);
    }
    // Whether the preview, as a person sees it, shows an outline along the area's top edge.
    bool Outlined(const QRect& area) {
        const QImage shown = form->PlacementPage->PreviewView->grab().toImage();
        for (int x = area.left(); x < area.right(); ++x) {
            const QColor c = shown.pixelColor(x, area.top());
            if (c == Qt::black || c == Qt::white || c == Qt::darkGray) return true;
        }
        return false;
    }
};

TEST_F(PlacementTest, DraggingTheTimeMovesItLiveAsOneUndoStep) {
    ChooseTheSample();
    // The time's cells: 5 x 2 pixels wide, 3 high, at the background's corner.
    EXPECT_EQ(TimeGlyphs(), (std::vector<int32_t>{1, 2, 0, 3, 4}));
    // Held free (Alt): without it the time's left edge, 3 pixels past the date's right edge,
    // would snap to it.
    Drag(QPoint(75, 121), {QPoint(80, 125), QPoint(90, 131)}, Qt::AltModifier);
    EXPECT_EQ(form->Design().Time.x, 15);
    EXPECT_EQ(form->Design().Time.y, 10);
    EXPECT_EQ(OffsetLabels(), (std::vector<std::string>{"X : 15", "Y : 10", "X : 0", "Y : 40"}));
    EXPECT_EQ(TimeGlyphs(), (std::vector<int32_t>{1, 2, 0, 3, 4}));
    EXPECT_EQ(PreviewPixel(70, 120), kBlue);
    EXPECT_EQ(form->PlacementPage->PreviewView->SelectedGroup(), kTime);
    EXPECT_EQ(form->Document().StepCount(), 1u);
    form->Document().Undo();
    EXPECT_EQ(form->Design().Time.x, 0);
    EXPECT_EQ(form->Design().Time.y, 0);
    EXPECT_EQ(form->PlacementPage->TimeXBox->text(), QStringLiteral("X : 0"));
}

TEST_F(PlacementTest, DragsKeepTheArrowsBoundsAndPickTheGroupUnderThePointer) {
    // The date (cells at (70, 160), 12 wide) goes past the background's far corner: it stops
    // at 100, 80; back past the near corner: it stops at 0, 0.
    Drag(QPoint(71, 161), {QPoint(300, 400)});
    EXPECT_EQ(form->Design().Date.x, 100);
    EXPECT_EQ(form->Design().Date.y, 80);
    EXPECT_EQ(form->Design().Time.x, 0);
    Drag(QPoint(171, 201), {QPoint(0, 0)});
    EXPECT_EQ(form->Design().Date.x, 0);
    EXPECT_EQ(form->Design().Date.y, 0);
    // A drag that starts beside every group moves nothing and selects nothing.
    Drag(QPoint(150, 200), {QPoint(160, 210)});
    EXPECT_EQ(form->PlacementPage->PreviewView->SelectedGroup(), std::nullopt);
    EXPECT_EQ(form->Document().StepCount(), 2u);
    // A drag back to where it began leaves no step.
    Drag(QPoint(71, 121), {QPoint(90, 130), QPoint(71, 121)});
    EXPECT_EQ(form->Document().StepCount(), 2u);
}

TEST_F(PlacementTest, PointerShowsAMoveCursorOverAGroup) {
    MoveMouse(QPoint(72, 121), Qt::NoButton);
    EXPECT_EQ(form->PlacementPage->PreviewView->cursor().shape(), Qt::SizeAllCursor);
    MoveMouse(QPoint(150, 250), Qt::NoButton);
    EXPECT_EQ(form->PlacementPage->PreviewView->cursor().shape(), Qt::ArrowCursor);
    MoveMouse(QPoint(81, 162), Qt::NoButton);  // the date's weekday cell
    EXPECT_EQ(form->PlacementPage->PreviewView->cursor().shape(), Qt::SizeAllCursor);
}

TEST_F(PlacementTest, ArrowKeysMoveTheSelectedGroupShiftByTen) {
    ASSERT_TRUE(ActivateWindow(*form));
    QTest::mouseClick(form->PlacementPage->PreviewView, Qt::LeftButton, Qt::NoModifier, QPoint(71, 161));  // the date
    ASSERT_TRUE(form->PlacementPage->PreviewView->hasFocus());
    QTest::keyClick(form->PlacementPage->PreviewView, Qt::Key_Right);
    QTest::keyClick(form->PlacementPage->PreviewView, Qt::Key_Right);
    QTest::keyClick(form->PlacementPage->PreviewView, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(form->PlacementPage->PreviewView, Qt::Key_Left, Qt::ShiftModifier);  // 2 - 10: stops at 0
    EXPECT_EQ(form->Design().Date.x, 0);
    EXPECT_EQ(form->Design().Date.y, 30);
    EXPECT_EQ(form->Design().Time.x, 0);
    EXPECT_EQ(form->PlacementPage->DateYBox->text(), QStringLiteral("Y : 30"));
    // Auto-repeats of a held key merge with the burst: one undo step for all of it.
    for (int i = 0; i < 5; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(form->PlacementPage->PreviewView, &repeat);
    }
    EXPECT_EQ(form->Design().Date.y, 35);
    EXPECT_EQ(form->Document().StepCount(), 1u);
    // After a pause a key press is a step of its own.
    QTest::qWait(kKeyBurstMilliseconds + 100);
    QTest::keyClick(form->PlacementPage->PreviewView, Qt::Key_Right);
    EXPECT_EQ(form->Document().StepCount(), 2u);
    QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form->Design().Date.x, 0);
    EXPECT_EQ(form->Design().Date.y, 40);
}

TEST_F(PlacementTest, TabSelectsTheTimeThenTheDateAndTheSelectionIsOutlined) {
    ASSERT_TRUE(ActivateWindow(*form));
    const QRect time(70, 120, 10, 3);
    const QRect date(70, 160, 12, 3);
    EXPECT_FALSE(Outlined(time));
    form->PlacementPage->PreviewView->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(form->PlacementPage->PreviewView->SelectedGroup(), kTime);
    EXPECT_TRUE(Outlined(time));
    EXPECT_FALSE(Outlined(date));
    QTest::keyClick(form->PlacementPage->PreviewView, Qt::Key_Tab);
    EXPECT_EQ(form->PlacementPage->PreviewView->SelectedGroup(), kDate);
    EXPECT_TRUE(form->PlacementPage->PreviewView->hasFocus());
    EXPECT_TRUE(Outlined(date));
    QTest::keyClick(form->PlacementPage->PreviewView, Qt::Key_Down);
    EXPECT_EQ(form->Design().Date.y, 41);
    QTest::keyClick(form->PlacementPage->PreviewView, Qt::Key_Tab);  // leaves the preview
    EXPECT_FALSE(form->PlacementPage->PreviewView->hasFocus());
    // Without a selection the keys move nothing.
    form->PlacementPage->PreviewView->SelectGroup(std::nullopt);
    form->PlacementPage->PreviewView->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(form->PlacementPage->PreviewView, Qt::Key_Down);
    EXPECT_EQ(form->Design().Date.y, 41);
    EXPECT_EQ(form->Design().Time.y, 0);
}

TEST_F(PlacementTest, CentreButtonsCentreEachGroupOnTheBackground) {
    ChooseTheSample();
    QTest::mouseClick(form->PlacementPage->CentreTimeButton, Qt::LeftButton);
    EXPECT_EQ(form->Design().Time.x, 45);  // (100 - 10) / 2
    QTest::mouseClick(form->PlacementPage->CentreDateButton, Qt::LeftButton);
    EXPECT_EQ(form->Design().Date.x, 44);  // (100 - 12) / 2
    EXPECT_EQ(form->PlacementPage->DateXBox->text(), QStringLiteral("X : 44"));
    EXPECT_EQ(DateGlyphs(), (std::vector<int32_t>{1, 2, 0, 1, 4, 0}));
    EXPECT_EQ(form->Document().StepCount(), 2u);
}

TEST_F(PlacementTest, PreviewShowsTheSampleTheCurrentTimeOrATypedOne) {
    EXPECT_FALSE(form->PlacementPage->PreviewTimeEdit->isEnabled());
    ChooseTheSample();
    EXPECT_FALSE(form->PlacementPage->MinuteTimer->isActive());
    EXPECT_EQ(DateGlyphs(), (std::vector<int32_t>{1, 2, 0, 1, 4, 0}));

    QDateTime now(QDate(2027, 1, 5), QTime(3, 7, 42));  // a Tuesday
    form->PlacementPage->Clock = [&] { return now; };
    form->PlacementPage->PreviewTimeBox->setCurrentIndex(PlacementSettingsPage::ShowCurrentTime);
    EXPECT_EQ(TimeGlyphs(), (std::vector<int32_t>{0, 3, 0, 0, 7}));
    EXPECT_EQ(DateGlyphs(), (std::vector<int32_t>{0, 1, 0, 0, 5, 2}));
    // The minute timer wakes just after the next minute begins and redraws.
    EXPECT_TRUE(form->PlacementPage->MinuteTimer->isActive());
    EXPECT_EQ(form->PlacementPage->MinuteTimer->interval(), 18000 + 20);
    now = QDateTime(QDate(2027, 1, 5), QTime(3, 8, 0));
    form->PlacementPage->MinuteTick();
    EXPECT_EQ(TimeGlyphs(), (std::vector<int32_t>{0, 3, 0, 0, 8}));

    form->PlacementPage->PreviewTimeBox->setCurrentIndex(PlacementSettingsPage::ShowTypedTime);
    EXPECT_FALSE(form->PlacementPage->MinuteTimer->isActive());
    EXPECT_TRUE(form->PlacementPage->PreviewTimeEdit->isEnabled());
    form->PlacementPage->PreviewTimeEdit->setDateTime(QDateTime(QDate(2028, 2, 29), QTime(23, 59)));  // Tuesday
    EXPECT_EQ(TimeGlyphs(), (std::vector<int32_t>{2, 3, 0, 5, 9}));
    EXPECT_EQ(DateGlyphs(), (std::vector<int32_t>{0, 2, 0, 2, 9, 2}));
    form->PlacementPage->PreviewTimeEdit->setDateTime(QDateTime(QDate(2027, 12, 18), QTime(0, 0)));  // Saturday
    EXPECT_EQ(TimeGlyphs(), (std::vector<int32_t>{0, 0, 0, 0, 0}));
    EXPECT_EQ(DateGlyphs(), (std::vector<int32_t>{1, 2, 0, 1, 8, 6}));

    form->PlacementPage->PreviewTimeBox->setCurrentIndex(PlacementSettingsPage::ShowSample);
    EXPECT_EQ(TimeGlyphs(), (std::vector<int32_t>{1, 2, 0, 3, 4}));
    EXPECT_TRUE(dialogs.errors.empty());
}

// A fresh face's preview shows the current time from the start and follows the window's clock
// minute by minute.
TEST_F(PlacementTest, TheCurrentTimeTicksByDefault) {
    EXPECT_EQ(form->PlacementPage->PreviewTimeBox->currentIndex(), PlacementSettingsPage::ShowCurrentTime);
    EXPECT_EQ(form->Document().Preview().mode, project::PreviewChoice::Mode::Now);
    EXPECT_TRUE(form->PlacementPage->MinuteTimer->isActive());
    QDateTime now(QDate(2027, 1, 5), QTime(3, 7, 42));  // a Tuesday
    form->PlacementPage->Clock = [&] { return now; };
    form->Dispatch([this] { form->PlacementPage->MinuteTick(); });
    EXPECT_EQ(TimeGlyphs(), (std::vector<int32_t>{0, 3, 0, 0, 7}));
    EXPECT_EQ(DateGlyphs(), (std::vector<int32_t>{0, 1, 0, 0, 5, 2}));
    now = QDateTime(QDate(2027, 1, 5), QTime(3, 8, 0));
    form->Dispatch([this] { form->PlacementPage->MinuteTick(); });
    EXPECT_EQ(TimeGlyphs(), (std::vector<int32_t>{0, 3, 0, 0, 8}));
    EXPECT_TRUE(form->PlacementPage->MinuteTimer->isActive());
    EXPECT_TRUE(dialogs.errors.empty());
}

// The preview as the window grows and as the zoom is chosen, at the screen's device pixel
// ratio (this suite also runs with QT_SCALE_FACTOR=2), with positions in screen pixels.
class CanvasTest : public PlacementTest {
protected:
    PlacementView* View() { return form->PlacementPage->PreviewView; }
    int Ratio() { return static_cast<int>(View()->devicePixelRatioF()); }
    void ResizeWindow(QSize size) {
        form->resize(size);
        QCoreApplication::processEvents();
    }
    // The view's point at the middle of the screen pixel.
    QPoint At(int32_t x, int32_t y) { return View()->FromBitmap(QRect(x, y, 1, 1)).center().toPoint(); }
    QColor ShownAt(int32_t x, int32_t y) {
        const QImage shown = View()->grab().toImage();
        const int scale = View()->DeviceScale();
        return shown.pixelColor(x * scale + scale / 2, y * scale + scale / 2);
    }
};

struct ZoomCase {
    QSize window;
    int choice;  // PlacementSettingsPage::ZoomChoice
    int zoom;    // screen pixels shown this many logical pixels wide
};

const ZoomCase kZoomCases[] = {
    {{489, 427}, PlacementSettingsPage::ZoomFit, 1},
    // (The window's height holds the status bar under the pages.)
    {{800, 730 + kStatusBarHeight}, PlacementSettingsPage::ZoomFit, 2},
    {{1280, 1060 + kStatusBarHeight}, PlacementSettingsPage::ZoomFit, 3},
    {{1280, 1024}, PlacementSettingsPage::Zoom100, 1},
    {{1280, 1024}, PlacementSettingsPage::Zoom200, 2},
};

TEST_F(CanvasTest, ThePreviewGrowsInWholeStepsWithSharpPixels) {
    ChooseTheSample();
    for (const ZoomCase& c : kZoomCases) {
        SCOPED_TRACE(std::to_string(c.window.width()) + "x" + std::to_string(c.window.height()) + " choice " +
                     std::to_string(c.choice));
        ResizeWindow(c.window);
        form->PlacementPage->ZoomBox->setCurrentIndex(c.choice);
        QCoreApplication::processEvents();
        EXPECT_EQ(form->size(), c.window);
        EXPECT_EQ(View()->DeviceScale(), c.zoom * Ratio());
        EXPECT_EQ(View()->size(), QSize(240, 320) * c.zoom);
        EXPECT_EQ(UnsharpPixels(*View()), 0);
        // The time's first cell (glyph 1) where the background's corner is.
        EXPECT_EQ(GlyphOf(PreviewPixel(70, 120)), 1);
    }
    // Large, the page still holds every control whole and apart.
    ResizeWindow({1280, 1024});
    form->PlacementPage->ZoomBox->setCurrentIndex(PlacementSettingsPage::ZoomFit);
    ExpectLayoutAsSeen(*form);
    // Back at its first size it is laid out as it opened.
    ResizeWindow({489, 427});
    ShowPage(2);
    EXPECT_EQ(View()->DeviceScale(), Ratio());
    EXPECT_EQ(form->PlacementPage->TimeGroup->geometry().topLeft(), QPoint(264, 16));
}

// The handset's body is drawn around the screen at every zoom, growing with it; the screen's
// pixels are the preview's own.
TEST_F(CanvasTest, TheHandsetIsDrawnAroundTheScreen) {
    HandsetFrame* frame = form->PlacementPage->PreviewPanel;
    for (const int choice : {int(PlacementSettingsPage::ZoomFit), int(PlacementSettingsPage::Zoom200)}) {
        SCOPED_TRACE("choice " + std::to_string(choice));
        form->PlacementPage->ZoomBox->setCurrentIndex(choice);
        QCoreApplication::processEvents();
        const int scale = View()->DeviceScale();
        const QMargins margins = frame->Margins(scale);
        const int unit = scale / Ratio();
        EXPECT_EQ(margins, QMargins(4, 6, 4, 6) * unit);
        EXPECT_EQ(View()->geometry(), QRect(QPoint(margins.left(), margins.top()), View()->size()));
        EXPECT_EQ(frame->size(), View()->size().grownBy(margins));
        const QImage shown = frame->grab().toImage();
        const qreal ratio = shown.devicePixelRatio();
        const auto at = [&](int x, int y) { return shown.pixel(int(x * ratio), int(y * ratio)); };
        const int middle = frame->height() / 2;
        // The body beside and above the screen, the bezel just around it.
        EXPECT_EQ(at(unit, middle), HandsetFrame::kBodyColour);
        EXPECT_EQ(at(frame->width() - 1 - unit, middle), HandsetFrame::kBodyColour);
        EXPECT_EQ(at(unit, margins.top() + 10 * unit), HandsetFrame::kBodyColour);
        EXPECT_EQ(at(frame->width() / 2 + 30 * unit, unit), HandsetFrame::kBodyColour);
        EXPECT_EQ(at(frame->width() / 2, frame->height() - 1 - unit), HandsetFrame::kBodyColour);
        EXPECT_EQ(at(margins.left() - unit, middle), HandsetFrame::kBezelColour);
        EXPECT_EQ(at(frame->width() / 2, margins.top() - unit), HandsetFrame::kBezelColour);
        // The screen: exactly the preview's picture, its pixels sharp.
        const QImage screen = View()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown.copy(QRect(QPointF(margins.left() * ratio, margins.top() * ratio).toPoint(), screen.size()))
                      .convertToFormat(QImage::Format_RGB32),
                  screen);
        EXPECT_EQ(UnsharpPixels(*View()), 0);
    }
}

TEST_F(CanvasTest, AFixedZoomGrowsTheWindowNoFurtherThanTheScreen) {
    form->PlacementPage->ZoomBox->setCurrentIndex(PlacementSettingsPage::Zoom300);
    QCoreApplication::processEvents();
    const QRect available = form->screen()->availableGeometry();
    EXPECT_LE(form->width(), std::max(available.width(), 489));
    EXPECT_LE(form->height(), std::max(available.height(), 427));
    if (available.width() > 489 && available.height() > 427) {
        EXPECT_GT(form->width() + form->height(), 489 + 427);
    }
    // The preview fits its page at whatever zoom that room allows.
    EXPECT_TRUE(form->PlacementPage->rect().contains(form->PlacementPage->PreviewPanel->geometry()));
    EXPECT_LE(View()->DeviceScale(), 3 * Ratio());
    EXPECT_EQ(UnsharpPixels(*View()), 0);
}

// The date (cells at (70, 160) - (82, 163)) dragged by (42, 10) screen pixels: its centre
// comes 2 pixels left of the screen's centre, x = 120, and snaps there with a guide shown;
// with Alt held it goes where the pointer goes. The same in screen pixels at 1x and 3x.
TEST_F(CanvasTest, ADragSnapsToTheScreensCentreWithAGuideAltGoesFreely) {
    const QColor guide = QColor::fromRgb(PlacementView::kGuideColour);
    for (const QSize window : {QSize(489, 427), QSize(1280, 1024)}) {
        SCOPED_TRACE(window.width());
        ResizeWindow(window);
        for (const bool freely : {false, true}) {
            const Qt::KeyboardModifiers keys = freely ? Qt::AltModifier : Qt::NoModifier;
            form->Document().DesignInPlace().Date = {0, 40};
            form->ShowDesign();
            QTest::mousePress(View(), Qt::LeftButton, keys, At(71, 161));
            MoveMouse(At(71 + 42, 161 + 10), Qt::LeftButton, keys);
            EXPECT_EQ(form->Design().Date.x, freely ? 42 : 44);
            EXPECT_EQ(form->Design().Date.y, 50);
            EXPECT_EQ(form->PlacementPage->DateXBox->text(), freely ? QStringLiteral("X : 42") : QStringLiteral("X : 44"));
            // The guide is drawn along x = 120 from the top to the bottom of the screen.
            EXPECT_EQ(ShownAt(120, 5) == guide, !freely);
            EXPECT_EQ(ShownAt(120, 315) == guide, !freely);
            EXPECT_NE(ShownAt(119, 5), guide);
            EXPECT_NE(ShownAt(121, 5), guide);
            QTest::mouseRelease(View(), Qt::LeftButton, keys, At(71 + 42, 161 + 10));
            // Gone with the drag.
            EXPECT_NE(ShownAt(120, 5), guide);
        }
    }
}

// The time centred by its button (selected, at x = 45) lies inside the date's cells, which
// are drawn over it: a press there drags the selected time, not the date.
TEST_F(CanvasTest, APressInsideTheSelectedGroupDragsItUnderTheOtherGroup) {
    form->Document().DesignInPlace().Time = {0, 40};
    form->Document().DesignInPlace().Date = {44, 40};
    form->ShowDesign();
    QTest::mouseClick(form->PlacementPage->CentreTimeButton, Qt::LeftButton);
    ASSERT_EQ(form->Design().Time.x, 45);
    ASSERT_EQ(View()->SelectedGroup(), kTime);
    Drag(At(116, 161), {At(121, 171)}, Qt::AltModifier);
    EXPECT_EQ(form->Design().Time, (Point{50, 50}));
    EXPECT_EQ(form->Design().Date, (Point{44, 40}));
    EXPECT_EQ(View()->SelectedGroup(), kTime);
    // Outside the selected time, the date under the pointer is taken.
    Drag(At(115, 161), {At(116, 162)}, Qt::AltModifier);
    EXPECT_EQ(View()->SelectedGroup(), kDate);
    EXPECT_EQ(form->Design().Date, (Point{45, 41}));
    EXPECT_EQ(form->Design().Time, (Point{50, 50}));
}

TEST_F(CanvasTest, TypedOffsetsMoveTheGroupOneUndoStepEachWithinTheArrowsBounds) {
    ChooseTheSample();
    QSpinBox* timeX = form->PlacementPage->TimeXBox;
    QSpinBox* dateY = form->PlacementPage->DateYBox;
    // The bounds of the arrows: 0 .. the background's 100 x 80.
    EXPECT_EQ(timeX->minimum(), 0);
    EXPECT_EQ(timeX->maximum(), 100);
    EXPECT_EQ(dateY->maximum(), 80);
    timeX->setFocus();
    timeX->selectAll();
    QTest::keyClicks(timeX, QStringLiteral("30"));
    EXPECT_EQ(form->Design().Time.x, 0);  // counts once confirmed
    QTest::keyClick(timeX, Qt::Key_Return);
    EXPECT_EQ(form->Design().Time.x, 30);
    EXPECT_EQ(TimeGlyphs(), (std::vector<int32_t>{1, 2, 0, 3, 4}));
    EXPECT_EQ(GlyphOf(PreviewPixel(100, 120)), 1);
    QTest::keyClick(dateY, Qt::Key_Up);
    EXPECT_EQ(form->Design().Date.y, 41);
    EXPECT_EQ(form->Document().StepCount(), 2u);
    // An arrow key on the preview shows in the box.
    View()->SelectGroup(kTime);
    QTest::keyClick(View(), Qt::Key_Right);
    EXPECT_EQ(timeX->value(), 31);
    form->Document().Undo();
    form->Document().Undo();
    EXPECT_EQ(dateY->text(), QStringLiteral("Y : 40"));
    form->Document().Undo();
    EXPECT_EQ(timeX->text(), QStringLiteral("X : 0"));
    EXPECT_EQ(form->Design().Time.x, 0);
}

}  // namespace
}  // namespace qv::test

// The arrow buttons: a press records the held button, the 20 ms timer makes the steps (one at
// once, then after 20 ticks one on every tick). Ticks are driven one by one.
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include "platform/Graphics.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestBmp.h"

namespace qv::test {
namespace {

// One entry of a test's script. The test plays the entries in order and nothing happens between
// them, so a tap "between two ticks" is simply Press and Release with no Ticks in between.
struct Action {
    // Leave/Enter: the held pointer moves off the arrow or back onto it; ReleaseOff: the
    // release happens with the pointer off the arrow.
    enum Kind { Press, Release, Ticks, Leave, Enter, ReleaseOff } kind;
    // The codes run up, down, left, right: 1..4 move the time, 5..8 the date.
    int value;  // Press/Release/...: step code 1..8 of the arrow; Ticks: how many
    // For Leave and Enter this is the button held during the move. Their helpers and ReleaseOff
    // leave it at the left button, so a script that uses them has to press with the left one too.
    Qt::MouseButton mouse = Qt::LeftButton;
};
Action Press(int code, Qt::MouseButton mouse = Qt::LeftButton) {
    return {Action::Press, code, mouse};
}
Action Release(int code, Qt::MouseButton mouse = Qt::LeftButton) {
    return {Action::Release, code, mouse};
}
Action Ticks(int count) {
    return {Action::Ticks, count};
}
Action Leave(int code) {
    return {Action::Leave, code};
}
Action Enter(int code) {
    return {Action::Enter, code};
}
Action ReleaseOff(int code) {
    return {Action::ReleaseOff, code};
}

// The steps a script should give can be counted by hand: a fresh hold steps on tick 1 and then on
// every tick from 21. Ticks(25) gives 1 + 5 = 6 steps, Ticks(50) gives 1 + 30 = 31.
struct RepeatCase {
    const char* name;
    // The background's size bounds the offsets: on 20 x 10, holding "time right" for 50 ticks ends
    // at 20 rather than 31, and "date down" ends at 10.
    int32_t backgroundWidth, backgroundHeight;
    std::vector<Action> actions;
    // The offsets expected after the last action; they start at 0.
    int32_t timeX, timeY, dateX, dateY;
};

// A click with one step: press, a tick, release, a tick that clears the counter.
std::vector<Action> Clicks(std::initializer_list<int> codes) {
    std::vector<Action> actions;
    for (int code : codes) {
        // Without the last tick the count would carry into the next press, which would then wait
        // instead of stepping on its first tick, as in the CountCarriesOver cases.
        for (const Action& a : {Press(code), Ticks(1), Release(code), Ticks(1)})
            actions.push_back(a);
    }
    return actions;
}

// clang-format off
const RepeatCase kRepeatCases[] = {
    {"ClickOf100msMakesOneStep", 240, 320,
     {Press(4), Ticks(5), Release(4), Ticks(5)}, 1, 0, 0, 0},
    {"TapBetweenTwoTicksMakesOneStep", 240, 320,
     {Press(4), Release(4), Ticks(3)}, 1, 0, 0, 0},
    {"TapsBetweenTicksEachMakeOneStep", 240, 320,
     {Press(6), Release(6), Press(6), Release(6), Ticks(1), Press(5), Release(5)}, 0, 0, 0, 1},
    {"RepeatStopsWhileThePointerIsOff", 240, 320,
     {Press(4), Ticks(25), Leave(4), Ticks(30), ReleaseOff(4), Ticks(5)}, 6, 0, 0, 0},
    {"ComingBackWaitsTheInitialTicksAgain", 240, 320,
     {Press(4), Ticks(25), Leave(4), Ticks(10), Enter(4), Ticks(19), Release(4)}, 6, 0, 0, 0},
    {"ComingBackRepeatsAfterTheWait", 240, 320,
     {Press(4), Ticks(25), Leave(4), Ticks(10), Enter(4), Ticks(22), Release(4)}, 9, 0, 0, 0},
    {"PressLeftBeforeAnyTickMovesNothing", 240, 320,
     {Press(8), Leave(8), Ticks(5), ReleaseOff(8), Ticks(5)}, 0, 0, 0, 0},
    {"HoldingOneSecondMakes31Steps", 240, 320,
     {Press(4), Ticks(50)}, 31, 0, 0, 0},
    {"SecondStepComesOnTick21", 240, 320,
     {Press(6), Ticks(20)}, 0, 0, 0, 1},
    {"HoldingStopsAtTheBound", 20, 10,
     {Press(4), Ticks(50), Release(4), Press(6), Ticks(50)}, 20, 0, 0, 10},
    {"UpAtZeroStays", 240, 320,
     {Press(1), Ticks(30)}, 0, 0, 0, 0},
    {"RightButtonHoldsAnArrow", 240, 320,
     {Press(6, Qt::RightButton), Ticks(1), Release(6, Qt::RightButton), Ticks(30)}, 0, 0, 0, 1},
    {"CountCarriesOverOnceRepeating", 240, 320,
     {Press(4), Ticks(25), Release(4), Press(8), Ticks(3)}, 6, 0, 3, 0},
    {"CountCarriesOverWhileWaiting", 240, 320,
     {Press(4), Ticks(5), Release(4), Press(8), Ticks(15)}, 1, 0, 0, 0},
    {"WaitingEndsOnTheTwentiethCount", 240, 320,
     {Press(4), Ticks(5), Release(4), Press(8), Ticks(16)}, 1, 0, 1, 0},
    {"EveryArrowMovesItsOffset", 240, 320,
     Clicks({4, 4, 2, 2, 2, 8, 6, 6, 6, 6, 3, 1, 7, 5}), 1, 2, 0, 3},
};
// clang-format on

void PrintTo(const RepeatCase& c, std::ostream* out) {
    *out << c.name;
}

class ArrowRepeatTest : public WindowTest, public ::testing::WithParamInterface<RepeatCase> {
protected:
    // Codes count from 1 and the array from 0; a code of 0 would turn into a huge index.
    TSpeedButton* Arrow(int code) { return form->PlacementPage->ArrowButtons()[static_cast<size_t>(code - 1)]; }
};

TEST_P(ArrowRepeatTest, StepsFollowTheTicks) {
    const RepeatCase& c = GetParam();
    ShowPage(2);
    // Loaded before any action, because the steps are held within this picture's size.
    form->Document().DesignInPlace().LoadPart(Background, WriteBmp24("bg.bmp", c.backgroundWidth, c.backgroundHeight,
                                                 [](int32_t, int32_t) { return RGB(0, 0, 200); }));
    for (const Action& a : c.actions) {
        switch (a.kind) {
            case Action::Press:
                QTest::mousePress(Arrow(a.value), a.mouse);
                break;
            case Action::Release:
                QTest::mouseRelease(Arrow(a.value), a.mouse);
                break;
            case Action::Ticks:
                Tick(a.value);
                break;
            case Action::Leave:
            case Action::Enter: {
                TSpeedButton* arrow = Arrow(a.value);
                // Positions are relative to the arrow's top left corner, so (-20, -20) lies
                // outside it and (5, 5) inside.
                const QPoint at = a.kind == Action::Leave ? QPoint(-20, -20) : QPoint(5, 5);
                // A move is caused by no button, hence NoButton; the held one goes into the button
                // state, which makes this a drag and not a hover.
                QMouseEvent move(QEvent::MouseMove, QPointF(at), arrow->mapToGlobal(QPointF(at)),
                                 Qt::NoButton, a.mouse, Qt::NoModifier);
                // sendEvent returns after the arrow has handled the move, so its state can be
                // checked at once.
                QApplication::sendEvent(arrow, &move);
                // Checked inside the script, so that a move the arrow ignored is not mistaken for
                // a fault in the counting.
                EXPECT_EQ(arrow->isDown(), a.kind == Action::Enter);
                break;
            }
            case Action::ReleaseOff:
                // Sent to the arrow although the point is outside it, as Qt delivers the release
                // to the widget that took the press.
                QTest::mouseRelease(Arrow(a.value), a.mouse, Qt::NoModifier, QPoint(-20, -20));
                break;
        }
    }
    EXPECT_EQ(form->Design().Time.x, c.timeX);
    EXPECT_EQ(form->Design().Time.y, c.timeY);
    EXPECT_EQ(form->Design().Date.x, c.dateX);
    EXPECT_EQ(form->Design().Date.y, c.dateY);
    // The labels are compared apart from the design, since a step could change the offset and
    // leave its label old.
    EXPECT_EQ(OffsetLabels(),
              (std::vector<std::string>{
                  "X : " + std::to_string(c.timeX), "Y : " + std::to_string(c.timeY),
                  "X : " + std::to_string(c.dateX), "Y : " + std::to_string(c.dateY)}));
    EXPECT_TRUE(dialogs.errors.empty());
}

// GoogleTest takes only letters, digits and underscores here, and each name once, so the names in
// the table must keep to that.
std::string CaseName(const ::testing::TestParamInfo<RepeatCase>& test) {
    return test.param.name;
}

INSTANTIATE_TEST_SUITE_P(AppRepeat, ArrowRepeatTest, ::testing::ValuesIn(kRepeatCases), CaseName);

TEST_F(WindowTest, PressAndReleaseSetTheHeldCode) {
    for (int code = 1; code <= 8; ++code) {
        TSpeedButton* arrow = form->PlacementPage->ArrowButtons()[static_cast<size_t>(code - 1)];
        // The middle button, since the table's cases cover the left and the right one. No tick
        // runs in this test: the held code has to follow the press and the release by themselves.
        QTest::mousePress(arrow, Qt::MiddleButton);
        EXPECT_EQ(form->PlacementPage->Repeat.HeldCode(), code);
        EXPECT_TRUE(arrow->isDown());
        QTest::mouseRelease(arrow, Qt::MiddleButton);
        EXPECT_EQ(form->PlacementPage->Repeat.HeldCode(), 0);
        EXPECT_FALSE(arrow->isDown());
    }
}

TEST_F(WindowTest, StepsRedrawThePreview) {
    ShowPage(2);
    form->Document().DesignInPlace().LoadPart(
        TimeColon, WriteBmp24("colon.bmp", 2, 2, [](int32_t, int32_t) { return RGB(0, 200, 0); }));
    QTest::mousePress(form->PlacementPage->TimeRightButton, Qt::LeftButton);  // time right
    Tick();
    QTest::mouseRelease(form->PlacementPage->TimeRightButton, Qt::LeftButton);
    // The colon follows Time.x 1 from the 1 x 1 background's corner (119, 159).
    EXPECT_EQ(PreviewPixel(120, 160), RGB(0, 200, 0));
    // This pixel shows the redraw: the 2 x 2 colon now covers x 120..121, while before the step it
    // ended at x 120.
    EXPECT_EQ(PreviewPixel(121, 160), RGB(0, 200, 0));
    EXPECT_EQ(PreviewPixel(122, 160), clWhite);
}

// An 8-bit picture stored with bit-field compression: it loads, but its pixels cannot be read.
std::vector<uint8_t> UnreadableBmp(int32_t width, int32_t height) {
    Bmp bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.bitCount = 8;
    bmp.compression = 3;  // bit fields: the masks stand in front of the colour table
    bmp.clrUsed = 2;
    bmp.masks = {0xFF, 0xFF00, 0xFF0000};
    bmp.colors = {0x000000, 0xFFFFFF};
    // Rows are padded to 4 bytes: a width of 8 stays 8, a width of 5 would take 8. Every pixel is
    // index 1, which the two-entry colour table has.
    bmp.pixels.assign(static_cast<size_t>((width + 3) / 4 * 4 * height), 1);
    return bmp.Build();
}

TEST_F(WindowTest, ErrorDuringAStepReleasesTheHeldArrowFirst) {
    ShowPage(2);
    form->Document().DesignInPlace().LoadPart(Background, WriteFile("bad.bmp", UnreadableBmp(8, 4)));
    // -1 is no held code, so the later check for 0 also fails if the error box never came.
    int32_t heldCodeWhenShown = -1;
    dialogs.onError = [&] { heldCodeWhenShown = form->PlacementPage->Repeat.HeldCode(); };

    QTest::mousePress(form->PlacementPage->TimeRightButton, Qt::LeftButton);
    // Makes sure that the arrow was held at all; otherwise the 0 seen in the error box would prove
    // nothing.
    ASSERT_EQ(form->PlacementPage->Repeat.HeldCode(), 4);
    // This first tick moves the offset and then fails on drawing the unreadable background.
    Tick();

    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(dialogs.errors[0].caption, QStringLiteral("Quorvane"));
    EXPECT_EQ(dialogs.errors[0].text, QStringLiteral("TNkDIB.GetPixels: Bad DIB Type."));
    // The arrow must be let go before the box appears, not once it closes; otherwise ticks
    // arriving meanwhile could go on stepping and bring up further errors.
    EXPECT_EQ(heldCodeWhenShown, 0);
    EXPECT_FALSE(form->PlacementPage->TimeRightButton->isDown());
    // The step before the error stays, with its label.
    EXPECT_EQ(form->Design().Time.x, 1);
    EXPECT_EQ(form->PlacementPage->TimeXBox->text(), QStringLiteral("X : 1"));

    // No further tick steps, and the user's late release changes nothing.
    Tick(30);
    // A release can itself make a tap's step, so one that comes after the hold was dropped must
    // not count as a tap.
    QTest::mouseRelease(form->PlacementPage->TimeRightButton, Qt::LeftButton);
    // 30 ticks outlast the 20 of the initial wait, so a hold that had survived would show as
    // another step or another error.
    Tick(30);
    EXPECT_EQ(form->Design().Time.x, 1);
    EXPECT_EQ(dialogs.errors.size(), 1u);
}

}  // namespace
}  // namespace qv::test

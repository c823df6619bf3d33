// The part viewer's scaling and the pick through it; the transparent colour's swatch, its hex
// field (typed colours) and the colour dialog.
#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <optional>
#include <sstream>

#include "app/ColourField.h"
#include "cli/Cli.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/CpuTime.h"

namespace qv::test {
namespace {

constexpr int32_t kViewerWidth = 297;
constexpr int32_t kViewerHeight = 193;

// Every pixel of a picture up to 2048 x 2048 differs, and none is white, black or grey.
uint32_t Unique(int32_t x, int32_t y) {
    return RGB(static_cast<uint8_t>(x & 255), static_cast<uint8_t>(y & 255),
               static_cast<uint8_t>(0x80 | ((x >> 8) & 7) << 3 | ((y >> 8) & 7)));
}

template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& test) {
    return test.param.name;
}

class ViewerTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ShowPage(1);
    }
    // Loads the background through its button (which selects it in the list and shows it), as
    // it is: also a part larger than the screen keeps its size.
    void LoadBackground(int32_t width, int32_t height) {
        form->PartsPage->FitAsIsAction->setChecked(true);
        dialogs.openAnswers.push_back(WriteBmp24("part.bmp", width, height, Unique));
        QTest::mouseClick(form->PartsPage->LoadBackgroundButton, Qt::LeftButton);
        ASSERT_TRUE(dialogs.errors.empty());
        ASSERT_EQ(form->PartsPage->PartList->ItemIndex(), 0);
    }
    void Pick(int x, int y) {
        QTest::mouseClick(form->PartsPage->ViewerImage, Qt::LeftButton, Qt::KeyboardModifiers(), QPoint(x, y));
    }
};

struct ScaleCase {
    const char* name;
    int32_t width, height;            // the part
    int32_t shownWidth, shownHeight;  // in the viewer, from its top-left corner
};
void PrintTo(const ScaleCase& c, std::ostream* out) {
    *out << c.name;
}

class ViewerScaleTest : public ViewerTest, public ::testing::WithParamInterface<ScaleCase> {};

// Each viewer pixel inside the shown area is the part's pixel under its centre; the rest is
// the button face.
TEST_P(ViewerScaleTest, ShowsTheWholePartScaledToFit) {
    const ScaleCase& c = GetParam();
    LoadBackground(c.width, c.height);
    int mismatches = 0;
    for (int32_t y = 0; y < kViewerHeight; ++y) {
        for (int32_t x = 0; x < kViewerWidth; ++x) {
            const bool inside = x < c.shownWidth && y < c.shownHeight;
            const TColor expected =
                inside ? Unique(static_cast<int32_t>((2 * int64_t{x} + 1) * c.width / (2 * c.shownWidth)),
                                static_cast<int32_t>((2 * int64_t{y} + 1) * c.height / (2 * c.shownHeight)))
                       : ButtonFace();
            if (ViewerPixel(x, y) != expected && ++mismatches <= 5)
                ADD_FAILURE() << "at " << x << "," << y;
        }
    }
    EXPECT_EQ(mismatches, 0);
    // Enlarged or not, the part's last pixel shows at the shown area's last pixel when the
    // zoom is whole.
    if (c.shownWidth % c.width == 0 && c.shownHeight % c.height == 0) {
        EXPECT_EQ(ViewerPixel(c.shownWidth - 1, c.shownHeight - 1), Unique(c.width - 1, c.height - 1));
    }
}

INSTANTIATE_TEST_SUITE_P(
    AppViewer, ViewerScaleTest,
    ::testing::Values(ScaleCase{"Tiny4x", 2, 2, 8, 8}, ScaleCase{"Largest4x", 74, 48, 296, 192},
                      ScaleCase{"Wide2x", 75, 48, 150, 96}, ScaleCase{"Largest2x", 148, 96, 296, 192},
                      ScaleCase{"OneToOne", 149, 96, 149, 96},
                      ScaleCase{"ExactlyTheViewer", 297, 193, 297, 193},
                      ScaleCase{"OneColumnTooWide", 298, 193, 297, 192},
                      ScaleCase{"Large", 2000, 1500, 257, 193},
                      ScaleCase{"TallAndThin", 10, 1000, 1, 193}),
    CaseName<ScaleCase>);

// Held to the CPU time of the test's process, which a busy machine does not stretch: an idle
// one needs a few hundredths of a second.
TEST_F(ViewerTest, ALargePartIsDrawnQuickly) {
    LoadBackground(2000, 1500);
    const CpuStopwatch cpu;
    form->ShowSelectedPart();
    const double seconds = cpu.Seconds();
    RecordProperty("viewer_cpu_ms_2000x1500", static_cast<int>(seconds * 1000));
    EXPECT_LT(seconds, 1.0);
    EXPECT_EQ(ViewerPixel(0, 0), Unique(3, 3));
}

struct PickCase {
    const char* name;
    int32_t width, height;  // the part
    int x, y;               // the click in the viewer
    int32_t pixelX, pixelY; // the part's pixel picked; -1: beside the picture
};
void PrintTo(const PickCase& c, std::ostream* out) {
    *out << c.name;
}

class PickTest : public ViewerTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickTest, PicksThePicturesOwnPixelOrNothing) {
    const PickCase& c = GetParam();
    LoadBackground(c.width, c.height);
    const size_t steps = form->Document().StepCount();
    QTest::mouseClick(form->PartsPage->PickColourButton, Qt::LeftButton);
    ASSERT_TRUE(form->PartsPage->PickColourButton->Down());
    EXPECT_EQ(form->PartsPage->ViewerImage->cursor().shape(), Qt::CrossCursor);
    const TColor shown = ViewerPixel(c.x, c.y);
    Pick(c.x, c.y);
    if (c.pixelX < 0) {
        // Beside the picture: nothing changes, the button waits for a pick.
        EXPECT_EQ(shown, ButtonFace());
        EXPECT_EQ(form->Design().TransparentColor, clWhite);
        EXPECT_FALSE(form->Design().TransparentChosen);
        EXPECT_TRUE(form->PartsPage->PickColourButton->Down());
        EXPECT_EQ(form->PartsPage->ViewerImage->cursor().shape(), Qt::CrossCursor);
        EXPECT_EQ(form->Document().StepCount(), steps);
        return;
    }
    EXPECT_EQ(form->Design().TransparentColor, Unique(c.pixelX, c.pixelY));
    EXPECT_EQ(form->Design().TransparentColor, shown);  // what the user clicked on
    EXPECT_FALSE(form->PartsPage->PickColourButton->Down());
    EXPECT_EQ(form->PartsPage->ViewerImage->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(form->Document().StepCount(), steps + 1);
    EXPECT_EQ(SwatchPixel(12, 12), Unique(c.pixelX, c.pixelY));
    EXPECT_EQ(form->PartsPage->ColourField->Edit->text(), HexColour(Unique(c.pixelX, c.pixelY)));
}

INSTANTIATE_TEST_SUITE_P(
    AppPick, PickTest,
    ::testing::Values(
        // 2 x 2 enlarged 4x: viewer pixels 0..3 show column 0, 4..7 column 1.
        PickCase{"Zoom4FirstPixelLastPoint", 2, 2, 3, 3, 0, 0},
        PickCase{"Zoom4SecondColumnFirstPoint", 2, 2, 4, 3, 1, 0},
        PickCase{"Zoom4SecondRowFirstPoint", 2, 2, 3, 4, 0, 1},
        PickCase{"Zoom4LastPoint", 2, 2, 7, 7, 1, 1},
        PickCase{"Zoom4BesideRight", 2, 2, 8, 0, -1, -1},
        PickCase{"Zoom4BesideBelow", 2, 2, 0, 8, -1, -1},
        // 100 x 60 enlarged 2x.
        PickCase{"Zoom2Boundary", 100, 60, 2, 1, 1, 0},
        PickCase{"Zoom2LastPoint", 100, 60, 199, 119, 99, 59},
        PickCase{"Zoom2Beside", 100, 60, 200, 119, -1, -1},
        // 2000 x 1500 shown 257 x 193: the pixel under the point's centre. (QTest takes the
        // point 0,0 for the widget's centre.)
        PickCase{"ScaledDownNearTheCorner", 2000, 1500, 1, 1, 11, 11},
        PickCase{"ScaledDownLastPoint", 2000, 1500, 256, 192, 1996, 1496},
        PickCase{"ScaledDownBeside", 2000, 1500, 257, 0, -1, -1}),
    CaseName<PickCase>);

TEST_F(ViewerTest, PickWithNoPartShownDoesNothing) {
    QTest::mouseClick(form->PartsPage->PickColourButton, Qt::LeftButton);
    Pick(5, 5);
    EXPECT_EQ(form->Design().TransparentColor, clWhite);
    EXPECT_TRUE(form->PartsPage->PickColourButton->Down());
    EXPECT_EQ(form->Document().StepCount(), 0u);
}

// ---- The swatch and the hex field ----

class ColourFieldTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ShowPage(1);
        ASSERT_TRUE(ActivateWindow(*form));
    }
    QLineEdit* Edit() { return form->PartsPage->ColourField->Edit; }
    void Type(const QString& text) {
        Edit()->setFocus();
        Edit()->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(Edit(), Qt::Key_Delete);
        } else {
            QTest::keyClicks(Edit(), text);
        }
        QTest::keyClick(Edit(), Qt::Key_Return);
    }
    // The page as a person sees it, at the page's pixel (x, y).
    static QColor Seen(const QImage& shot, int x, int y) {
        const double ratio = shot.devicePixelRatio();
        return QColor(shot.pixel(static_cast<int>(x * ratio), static_cast<int>(y * ratio)));
    }
};

int Distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

TEST_F(ColourFieldTest, WhiteSwatchHasAVisibleFrameAndItsHexValue) {
    const QImage page = form->PartsPage->grab().toImage();
    const QColor window = Seen(page, 14, 308);  // left of the swatch
    const QColor frame = Seen(page, 16, 308);
    const QColor inside = Seen(page, 28, 308);
    EXPECT_EQ(inside, QColor(Qt::white));
    EXPECT_GE(Distance(frame, window), 200);
    EXPECT_GE(Distance(frame, inside), 200);
    for (const QPoint corner : {QPoint(16, 296), QPoint(40, 296), QPoint(16, 320), QPoint(40, 320)})
        EXPECT_EQ(Seen(page, corner.x(), corner.y()), frame) << corner.x() << "," << corner.y();
    EXPECT_EQ(Edit()->text(), QStringLiteral("FFFFFF"));
    EXPECT_TRUE(Edit()->isVisible());
}

TEST_F(ColourFieldTest, TypedColourIsOneUndoableStep) {
    // Passing through the field without typing chooses nothing.
    Edit()->setFocus();
    form->PartsPage->PartList->setFocus();
    EXPECT_EQ(form->Document().StepCount(), 0u);
    EXPECT_FALSE(form->Design().TransparentChosen);

    Type(QStringLiteral("1a2B3c"));
    const TColor typed = RGB(0x1A, 0x2B, 0x3C);
    EXPECT_EQ(form->Design().TransparentColor, typed);
    EXPECT_TRUE(form->Design().TransparentChosen);
    EXPECT_EQ(form->Document().StepCount(), 1u);
    EXPECT_EQ(Edit()->text(), QStringLiteral("1A2B3C"));
    EXPECT_EQ(SwatchPixel(12, 12), typed);
    EXPECT_FALSE(form->PartsPage->ColourField->Refused());

    // The keys, pressed in the field that still has the focus, undo and redo the design.
    ASSERT_TRUE(Edit()->hasFocus());
    QTest::keyClick(Edit(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form->Design().TransparentColor, clWhite);
    EXPECT_EQ(Edit()->text(), QStringLiteral("FFFFFF"));
    EXPECT_EQ(SwatchPixel(12, 12), clWhite);
    QTest::keyClick(Edit(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(form->Design().TransparentColor, typed);
    EXPECT_EQ(Edit()->text(), QStringLiteral("1A2B3C"));
    EXPECT_EQ(SwatchPixel(12, 12), typed);
    QTest::keyClick(Edit(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(Edit(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->Design().TransparentColor, typed);

    // While typing, the keys undo the typing, not the design.
    QTest::keyClick(Edit(), Qt::Key_Backspace);
    QTest::keyClick(Edit(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Edit()->text(), QStringLiteral("1A2B3C"));
    EXPECT_EQ(form->Design().TransparentColor, typed);
    EXPECT_EQ(form->Document().StepsDone(), 1u);

    // "#" in front is taken too.
    Type(QStringLiteral("#00ff80"));
    EXPECT_EQ(form->Design().TransparentColor, RGB(0, 0xFF, 0x80));
    EXPECT_EQ(form->Document().StepCount(), 2u);
}

// The field and the command line's --transparent read colours alike: the same texts give the
// same colour (the clock file's transparent colour bytes, red first), and the same ones are
// refused.
TEST_F(ColourFieldTest, TakesTheColoursTheCommandLineTakes) {
    const struct {
        const char* text;
        std::optional<TColor> colour;
    } cases[] = {{"#ff00ff", RGB(0xFF, 0, 0xFF)}, {"#FF00FF", RGB(0xFF, 0, 0xFF)}, {"0a0B0c", RGB(10, 11, 12)},
                 {"#12345", std::nullopt},         {"0xFF00FF", std::nullopt},       {"##ff00ff", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::ostringstream out, err;
        const int status = RunCli({"build", dir / "t.scl", "--transparent", c.text}, out, err);
        Type(QString::fromUtf8(c.text));
        EXPECT_EQ(form->PartsPage->ColourField->Refused(), !c.colour);
        if (!c.colour) {
            EXPECT_EQ(status, 2);
            Type(QStringLiteral("FFFFFF"));  // clears the refusal for the next case
            continue;
        }
        ASSERT_EQ(status, 0) << err.str();
        const Bytes file = ReadFile(dir / "t.scl");
        const TColor written = RGB(file[144], file[145], file[146]);
        EXPECT_EQ(written, *c.colour);
        EXPECT_EQ(form->Design().TransparentColor, written);
    }
}

class RefusedTextTest : public ColourFieldTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedTextTest, ChangesNothingAndShowsTheFieldRed) {
    Type(QString::fromUtf8(GetParam()));
    EXPECT_EQ(form->Design().TransparentColor, clWhite);
    EXPECT_FALSE(form->Design().TransparentChosen);
    EXPECT_EQ(form->Document().StepCount(), 0u);
    EXPECT_EQ(SwatchPixel(12, 12), clWhite);
    EXPECT_TRUE(form->PartsPage->ColourField->Refused());
    EXPECT_EQ(Edit()->text(), QString::fromUtf8(GetParam()));  // left for the user to correct
    // As seen: the field's empty right end is red.
    const QImage shot = Edit()->grab().toImage();
    const QColor seen = Seen(shot, Edit()->width() - 6, Edit()->height() / 2);
    EXPECT_GT(seen.red(), seen.green() + 40) << seen.name().toStdString();

    // Editing clears the mark; a valid colour then goes through.
    Type(QStringLiteral("FF0000"));
    EXPECT_FALSE(form->PartsPage->ColourField->Refused());
    EXPECT_EQ(form->Design().TransparentColor, RGB(0xFF, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(AppColourText, RefusedTextTest,
                         ::testing::Values("12345", "GG0000", "1234567", "", "12 345", "#12345"));

TEST_F(ColourFieldTest, ColourDialogChoosesOrIsCancelled) {
    const TColor chosen = RGB(1, 2, 3);
    dialogs.colourAnswers.push_back(chosen);
    QTest::mouseClick(form->PartsPage->ColourField->Button, Qt::LeftButton);
    ASSERT_EQ(dialogs.colourRequests.size(), 1u);
    EXPECT_EQ(dialogs.colourRequests[0], clWhite);
    EXPECT_EQ(form->Design().TransparentColor, chosen);
    EXPECT_EQ(Edit()->text(), QStringLiteral("010203"));
    EXPECT_EQ(SwatchPixel(12, 12), chosen);
    EXPECT_EQ(form->Document().StepCount(), 1u);

    QTest::mouseClick(form->PartsPage->ColourField->Button, Qt::LeftButton);  // cancelled
    ASSERT_EQ(dialogs.colourRequests.size(), 2u);
    EXPECT_EQ(dialogs.colourRequests[1], chosen);
    EXPECT_EQ(form->Design().TransparentColor, chosen);
    EXPECT_EQ(form->Document().StepCount(), 1u);

    form->UndoAction->trigger();
    EXPECT_EQ(form->Design().TransparentColor, clWhite);
    EXPECT_EQ(Edit()->text(), QStringLiteral("FFFFFF"));
}

// The real provider's colour dialog starts at the colour and gives what the user chose, or
// nothing when cancelled.
TEST_F(ColourFieldTest, QtColourDialogStartsAtTheColourAndAnswers) {
    QtDialogProvider provider;
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        QColor startedAt;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            startedAt = dialog->currentColor();
            dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
            if (accept) {
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
        const std::optional<TColor> answer = provider.ChooseColour(form.get(), RGB(0xAB, 0xCD, 0xEF));
        EXPECT_EQ(startedAt, QColor(0xAB, 0xCD, 0xEF));
        if (accept) {
            EXPECT_EQ(answer, std::optional<TColor>(RGB(0x12, 0x34, 0x56)));
        } else {
            EXPECT_EQ(answer, std::nullopt);
        }
    }
}

}  // namespace
}  // namespace qv::test

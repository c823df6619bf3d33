// The face style's dialog as a person uses it: opened from the parts page and the placement
// page, a typed colour changes what its preview shows, a template sets the style, OK makes all
// five text parts from the style in one undo step, Cancel leaves the design alone, and what
// cannot be drawn shows as a line in the dialog rather than an error box.
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include "app/ColourField.h"
#include "app/StyleDialog.h"
#include "tests/app/AppTestSupport.h"

namespace qv::test {
namespace {

// How many pixels of the picture have exactly the colour.
int CountPixels(const QImage& picture, TColor colour) {
    const QRgb wanted = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((picture.pixel(x, y) & 0xFFFFFFu) == (wanted & 0xFFFFFFu)) ++count;
    return count;
}

class WindowStyleDialogTest : public WindowTest {
protected:
    // Clicks the button; once the dialog is up, script(dialog) works it and may end it (it is
    // cancelled when the script leaves it open).
    void RunDialog(QAbstractButton* button, const std::function<void(FaceStyleDialog&)>& script) {
        bool ran = false;
        QTimer::singleShot(0, form.get(), [&] {
            auto* dialog = qobject_cast<FaceStyleDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            ran = true;
            script(*dialog);
            if (dialog->isVisible()) dialog->reject();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(ran);
    }
    static void WaitForRedraw(FaceStyleDialog& d) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d.RedrawPending(); }, 2000));
    }
};

TEST_F(WindowStyleDialogTest, OpensFromThePartsPageAndThePlacementPageWithTheLegibleDefault) {
    ShowPage(1);
    ASSERT_TRUE(form->PartsPage->StyleButton->isVisible());
    EXPECT_EQ(form->PartsPage->StyleButton->text(), U("文字の体裁…"));
    // A fresh design has no style: the default, with the Japanese window's weekday names.
    RunDialog(form->PartsPage->StyleButton, [](FaceStyleDialog& d) {
        EXPECT_EQ(d.Style(), DefaultFaceStyle(WeekdayNames::Japanese));
        EXPECT_EQ(d.FillField->Edit->text(), QStringLiteral("FFFFFF"));
        EXPECT_GE(d.TemplateButtons.size(), 6u);
        for (QToolButton* t : d.TemplateButtons) {
            EXPECT_FALSE(t->text().isEmpty());
            EXPECT_FALSE(t->icon().isNull()) << t->text().toStdString();
        }
    });
    ShowPage(2);
    ASSERT_TRUE(form->PlacementPage->StyleButton->isVisible());
    RunDialog(form->PlacementPage->StyleButton, [](FaceStyleDialog& d) { EXPECT_TRUE(d.isVisible()); });
    EXPECT_TRUE(dialogs.errors.empty());
}

// The dialog's picture shows the handset's pixels sharp, as large as the screen leaves room
// for in whole steps.
TEST_F(WindowStyleDialogTest, ThePictureIsSharpAndTheDialogWithinTheScreen) {
    ShowPage(2);
    RunDialog(form->PlacementPage->StyleButton, [](FaceStyleDialog& d) {
        WaitForRedraw(d);
        const int ratio = WholeDeviceRatio(&d);
        const int zoom = d.Picture->DeviceScale() / ratio;
        EXPECT_EQ(d.Picture->DeviceScale() % ratio, 0);
        EXPECT_GE(zoom, 1);
        EXPECT_EQ(d.Picture->size(), QSize(240, 320) * zoom);
        EXPECT_EQ(UnsharpPixels(*d.Picture), 0);
        const QSize available = d.screen()->availableGeometry().size();
        if (zoom > 1) {
            EXPECT_LE(d.frameGeometry().height(), available.height());
            EXPECT_LE(d.frameGeometry().width(), available.width());
        }
    });
}

TEST_F(WindowStyleDialogTest, ATypedFillColourRedrawsThePreview) {
    ShowPage(2);
    RunDialog(form->PlacementPage->StyleButton, [](FaceStyleDialog& d) {
        d.SetStyle(FaceTemplates()[0].style);  // white, 2 px black outline
        WaitForRedraw(d);
        const QImage before = Snapshot(*d.Picture);
        EXPECT_GT(CountPixels(before, clWhite), 0);
        const TColor red = RGB(0xFF, 0x00, 0x00);
        EXPECT_EQ(CountPixels(before, red), 0);

        d.FillField->Edit->setFocus();
        d.FillField->Edit->selectAll();
        QTest::keyClicks(d.FillField->Edit, QStringLiteral("ff0000"));
        QTest::keyClick(d.FillField->Edit, Qt::Key_Return);
        // Enter finished the typing and left the dialog open.
        ASSERT_TRUE(d.isVisible());
        EXPECT_EQ(d.Style().fill, red);
        WaitForRedraw(d);
        const QImage after = Snapshot(*d.Picture);
        // The text's fill is red now (crisp edges: the fill's own colour), the outline stays.
        EXPECT_GT(CountPixels(after, red), 20);
        EXPECT_EQ(CountPixels(after, clBlack), CountPixels(before, clBlack));
    });
}

TEST_F(WindowStyleDialogTest, ATemplateSetsTheDialogsStyle) {
    ShowPage(1);
    RunDialog(form->PartsPage->StyleButton, [](FaceStyleDialog& d) {
        const std::vector<FaceTemplate>& templates = FaceTemplates();
        ASSERT_EQ(d.TemplateButtons.size(), templates.size());
        for (size_t i = 0; i < templates.size(); ++i) {
            if (!d.TemplateButtons[i]->isEnabled()) continue;  // its font is not installed
            QTest::mouseClick(d.TemplateButtons[i], Qt::LeftButton);
            EXPECT_EQ(d.Style(), templates[i].style) << templates[i].id;
            EXPECT_EQ(d.FillField->Edit->text(), HexColour(templates[i].style.fill));
        }
    });
}

TEST_F(WindowStyleDialogTest, OkMakesTheFiveTextPartsFromTheStyleInOneUndoStep) {
    ShowPage(1);
    const ClockDesign before = form->Design();
    const size_t steps = form->Document().StepCount();
    const QImage previewBefore = Snapshot(*form->PlacementPage->PreviewView);
    FaceStyle chosen;
    RunDialog(form->PartsPage->StyleButton, [&](FaceStyleDialog& d) {
        QTest::mouseClick(d.TemplateButtons[0], Qt::LeftButton);
        d.DateSizeBox->setValue(30);
        chosen = d.Style();
        QTest::mouseClick(d.Buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_TRUE(dialogs.errors.empty());
    for (const PartSlotInfo& info : kPartSlots) {
        if (!info.strip) continue;
        EXPECT_EQ(form->Design().Part(info.slot).source.kind, PartSource::Kind::Style) << info.name;
        EXPECT_TRUE(form->Design().Part(info.slot).loaded) << info.name;
    }
    ASSERT_TRUE(form->Design().Style.has_value());
    EXPECT_EQ(*form->Design().Style, chosen);
    EXPECT_EQ(form->Document().StepCount(), steps + 1);
    // The placement page shows the face with its text.
    EXPECT_EQ(form->Pages->currentWidget(), form->PlacementPage);
    EXPECT_NE(Snapshot(*form->PlacementPage->PreviewView), previewBefore);

    // The next opening starts from the design's style.
    RunDialog(form->PlacementPage->StyleButton, [&](FaceStyleDialog& d) { EXPECT_EQ(d.Style(), chosen); });

    form->Document().Undo();
    EXPECT_TRUE(form->Design() == before);
    EXPECT_EQ(Snapshot(*form->PlacementPage->PreviewView), previewBefore);
}

TEST_F(WindowStyleDialogTest, CancelLeavesTheDesignAsItWas) {
    ShowPage(2);
    const ClockDesign before = form->Design();
    RunDialog(form->PlacementPage->StyleButton, [](FaceStyleDialog& d) {
        QTest::mouseClick(d.TemplateButtons[2], Qt::LeftButton);
        QTest::mouseClick(d.Buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    EXPECT_TRUE(form->Design() == before);
    EXPECT_EQ(form->Document().StepCount(), 0u);
    EXPECT_FALSE(form->isWindowModified());
}

TEST_F(WindowStyleDialogTest, AMissingFontShowsAsALineInTheDialogNotAnErrorBox) {
    ShowPage(2);
    RunDialog(form->PlacementPage->StyleButton, [](FaceStyleDialog& d) {
        FaceStyle style = d.Style();
        style.font = "Quorvane No Such Family";
        d.SetStyle(style);
        EXPECT_TRUE(d.Message->isVisible());
        EXPECT_TRUE(d.Message->text().contains(QStringLiteral("Quorvane No Such Family"))) << d.Message->text().toStdString();
        EXPECT_FALSE(d.Buttons->button(QDialogButtonBox::Ok)->isEnabled());
        // A font that is there: drawn again, the line gone.
        d.SetStyle(FaceTemplates()[0].style);
        EXPECT_FALSE(d.Message->isVisible());
        EXPECT_TRUE(d.Buttons->button(QDialogButtonBox::Ok)->isEnabled());
    });
    EXPECT_TRUE(dialogs.errors.empty());
}

}  // namespace
}  // namespace qv::test

// The face style's dialog as a person uses it: opened from the parts page and the placement
// page, a typed colour changes what its preview shows, a template sets the style, OK makes all
// five text parts from the style in one undo step, Cancel leaves the design alone, and what
// cannot be drawn shows as a line in the dialog rather than an error box.
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QComboBox>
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

// What a person reads in a field: the pixels of its text area (left of a spin box's arrows,
// inside the frame) as dark as text is drawn.
int InkPixels(QWidget& field) {
    const QImage shown = field.grab().toImage();
    const int textWidth = qobject_cast<QSpinBox*>(&field) != nullptr ? shown.width() * 3 / 5 : shown.width();
    int ink = 0;
    for (int y = 3; y < shown.height() - 3; ++y)
        for (int x = 3; x < textWidth - 3; ++x)
            if (qGray(shown.pixel(x, y)) < 110) ++ink;
    return ink;
}

// The number and colour fields show their values, drawn, and the whole dialog with its frame
// is within the screen's free area, the picture at any zoom (a 1366 x 768 screen too:
// StyleDialog.Screen1366x768; the windows platform under Wine: StyleDialog.WindowsPlatform).
TEST_F(WindowStyleDialogTest, TheFieldsShowTheirValuesAndTheDialogFitsTheScreen) {
    ShowPage(2);
    RunDialog(form->PlacementPage->StyleButton, [](FaceStyleDialog& d) {
        d.SetStyle(FaceTemplates()[0].style);  // white, 2 px black outline
        WaitForRedraw(d);
        const struct {
            QWidget* field;
            QString text;
        } shown[] = {{d.TimeSizeBox, d.TimeSizeBox->text()}, {d.DateSizeBox, d.DateSizeBox->text()},
                     {d.OutlineWidthBox, d.OutlineWidthBox->text()}, {d.GapBox, d.GapBox->text()},
                     {d.FillField->Edit, d.FillField->Edit->text()},
                     {d.OutlineField->Edit, d.OutlineField->Edit->text()}};
        for (const auto& [field, text] : shown) {
            ASSERT_TRUE(field->isEnabled()) << field->objectName().toStdString();
            ASSERT_FALSE(text.isEmpty()) << field->objectName().toStdString();
            // A few dark pixels for every character at the window's 12 px.
            EXPECT_GE(InkPixels(*field), 4 * text.size())
                << field->objectName().toStdString() << " shows \"" << text.toStdString() << "\" without ink";
        }
        EXPECT_EQ(d.TimeSizeBox->text(), QStringLiteral("48 px"));
        EXPECT_EQ(d.FillField->Edit->text(), QStringLiteral("FFFFFF"));
        const QRect available = d.screen()->availableGeometry();
        EXPECT_LE(d.frameGeometry().width(), available.width());
        EXPECT_LE(d.frameGeometry().height(), available.height());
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

// A template sets the dialog's look and keeps the weekday names in use: a Japanese window's
// Japanese names stay, and the greyed custom field shows them.
TEST_F(WindowStyleDialogTest, ATemplateSetsTheDialogsStyleKeepingTheWeekdayNames) {
    ShowPage(1);
    RunDialog(form->PartsPage->StyleButton, [](FaceStyleDialog& d) {
        const std::vector<FaceTemplate>& templates = FaceTemplates();
        ASSERT_EQ(d.TemplateButtons.size(), templates.size());
        const std::vector<std::string> japanese = WeekdayNamesOf(WeekdayNames::Japanese);
        ASSERT_EQ(d.Style().names, japanese);
        for (size_t i = 0; i < templates.size(); ++i) {
            if (!d.TemplateButtons[i]->isEnabled()) continue;  // its font is not installed
            QTest::mouseClick(d.TemplateButtons[i], Qt::LeftButton);
            FaceStyle expected = templates[i].style;
            expected.names = japanese;
            EXPECT_EQ(d.Style(), expected) << templates[i].id;
            EXPECT_EQ(d.FillField->Edit->text(), HexColour(templates[i].style.fill));
            EXPECT_EQ(d.NamesEdit->text(), U("日,月,火,水,木,金,土"));
        }
        // Another ready-made set: the greyed field follows it.
        d.NamesBox->setCurrentIndex(1);
        EXPECT_EQ(d.Style().names, WeekdayNamesOf(WeekdayNames::EnglishUpper));
        EXPECT_EQ(d.NamesEdit->text(), QStringLiteral("SUN,MON,TUE,WED,THU,FRI,SAT"));
    });
}

// Each colour of the style opens the colour dialog titled for that colour.
TEST_F(WindowStyleDialogTest, EachColourDialogIsTitledForItsColour) {
    ShowPage(1);
    RunDialog(form->PartsPage->StyleButton, [](FaceStyleDialog& d) {
        for (HexColourField* field : {d.FillField, d.OutlineField, d.ShadowField, d.MatteField}) emit field->DialogRequested();
    });
    emit form->PartsPage->ColourDialogRequested();
    EXPECT_EQ(dialogs.colourTitles, (std::vector<QString>{U("文字の色の選択"), U("縁取りの色の選択"), U("影の色の選択"),
                                                          U("なじませる色の選択"), U("透過色の選択")}));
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

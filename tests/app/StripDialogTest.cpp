// The parts page's "make from a font" dialog: scripted as a user would fill it in, it puts the
// strip into the part selected in the list, and its key becomes the transparent colour until
// the user has picked one.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>

#include "app/StripDialog.h"
#include "app/PartViewer.h"
#include "tests/app/AppTestSupport.h"
#include "text/TextStrip.h"

namespace qv::test {
namespace {

class WindowStripDialogTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ShowPage(1);
    }
    void ClickListItem(int row) {
        QListWidget* list = form->PartsPage->PartList;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::KeyboardModifiers(),
                          list->visualItemRect(list->item(row)).center());
    }
    // Clicks the button; once the dialog is up, script(dialog) fills it in and ends it.
    void RunDialog(const std::function<void(FontStripDialog&)>& script) {
        bool ran = false;
        QTimer::singleShot(0, form.get(), [&] {
            auto* dialog = qobject_cast<FontStripDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            ran = true;
            script(*dialog);
            if (dialog->isVisible()) dialog->reject();
        });
        QTest::mouseClick(form->PartsPage->FromFontButton, Qt::LeftButton);
        EXPECT_TRUE(ran);
    }
    static void FillIn(FontStripDialog& d) {
        d.FontBox->setCurrentIndex(d.FontBox->findText(QStringLiteral("DejaVu Sans")));
        d.SizeBox->setValue(20);
        d.FillEdit->setText(QStringLiteral("102030"));
        d.OutlineWidthBox->setValue(1);
        d.OutlineEdit->setText(QStringLiteral("F0F0F0"));
    }
    static StripStyle Expected() {
        StripStyle s;
        s.sizePx = 20;
        s.fill = RGB(0x10, 0x20, 0x30);
        s.outlineWidth = 1;
        s.outline = RGB(0xF0, 0xF0, 0xF0);
        return s;
    }
};

TEST_F(WindowStripDialogTest, OkPutsTheStripIntoTheSelectedPartAndItsKeyBecomesTransparent) {
    ClickListItem(DateDigits);
    RunDialog([](FontStripDialog& d) {
        FillIn(d);
        EXPECT_TRUE(d.HasStrip());
        QTest::mouseClick(d.Buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_TRUE(dialogs.errors.empty());

    // The same pixels as the text layer draws for the command line.
    TBitmap expected;
    RenderStrip("DejaVu Sans", StripKind::DateDigits, Expected(), expected);
    const TNkDIB& part = form->Design().Picture(DateDigits);
    ASSERT_EQ(part.GetWidth(), expected.GetWidth());
    ASSERT_EQ(part.GetHeight(), expected.GetHeight());
    int mismatches = 0;
    for (int32_t y = 0; y < part.GetHeight(); ++y)
        for (int32_t x = 0; x < part.GetWidth(); ++x)
            mismatches += part.GetPixels(x, y) != expected.Canvas().GetPixel(x, y);
    EXPECT_EQ(mismatches, 0);
    for (const PartSlot other : {Background, TimeDigits, TimeColon, DateSlash, Weekday})
        EXPECT_EQ(form->Design().Picture(other).GetWidth(), 1) << other;

    EXPECT_EQ(form->Design().TransparentColor, kDefaultStripKey);
    EXPECT_EQ(SwatchPixel(12, 12), kDefaultStripKey);
    // The viewer shows the new part.
    EXPECT_EQ(form->PartsPage->PartList->ItemIndex(), DateDigits);
    const ViewerFit fit = FitToViewer(part.GetWidth(), part.GetHeight(), 297, 193);
    ASSERT_FALSE(fit.Empty());
    const int32_t row = fit.shownHeight / 2;
    for (int32_t x = 0; x < fit.shownWidth; ++x)
        EXPECT_EQ(ViewerPixel(x, row),
                  expected.Canvas().GetPixel(fit.SourceColumn(x), fit.SourceRow(row))) << x;

    // The next strip starts from the same settings, so that the strips of a line match.
    ClickListItem(DateSlash);
    RunDialog([](FontStripDialog& d) {
        EXPECT_EQ(d.FontBox->currentText(), QStringLiteral("DejaVu Sans"));
        EXPECT_EQ(d.SizeBox->value(), 20);
        EXPECT_EQ(d.FillEdit->text(), QStringLiteral("102030"));
        EXPECT_EQ(d.OutlineWidthBox->value(), 1);
        QTest::mouseClick(d.Buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(form->Design().Picture(DateSlash).GetHeight(), part.GetHeight());
}

TEST_F(WindowStripDialogTest, AChosenTransparentColourStays) {
    // Pick the background's colour (the black 1 x 1 of a new design) as transparent, as a
    // user does.
    ClickListItem(Background);
    QTest::mouseClick(form->PartsPage->PickColourButton, Qt::LeftButton);
    QTest::mouseClick(form->PartsPage->ViewerImage, Qt::LeftButton, Qt::KeyboardModifiers(), QPoint(1, 1));
    const TColor chosen = form->Design().TransparentColor;
    ASSERT_EQ(chosen, clBlack);

    ClickListItem(Weekday);
    RunDialog([](FontStripDialog& d) {
        FillIn(d);
        d.NamesEdit->setText(QStringLiteral("S,M,T,W,T,F,S"));
        QTest::mouseClick(d.Buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    StripStyle style = Expected();
    style.names = {"S", "M", "T", "W", "T", "F", "S"};
    TBitmap expected;
    RenderStrip("DejaVu Sans", StripKind::Weekday, style, expected);
    EXPECT_EQ(form->Design().Picture(Weekday).GetWidth(), expected.GetWidth());
    EXPECT_EQ(form->Design().TransparentColor, chosen);
}

TEST_F(WindowStripDialogTest, CancelChangesNothing) {
    ClickListItem(TimeColon);
    RunDialog([](FontStripDialog& d) {
        FillIn(d);
        QTest::mouseClick(d.Buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    EXPECT_EQ(form->Design().Picture(TimeColon).GetWidth(), 1);
    EXPECT_EQ(form->Design().TransparentColor, clWhite);
}

TEST_F(WindowStripDialogTest, BackgroundCannotBeMadeFromAFont) {
    ClickListItem(Background);
    QTest::mouseClick(form->PartsPage->FromFontButton, Qt::LeftButton);
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_EQ(form->Design().Picture(Background).GetWidth(), 1);
}

// A strip the font cannot draw shows why, and OK stays off; the captions fit. The dialog's
// picture is saved beside the window's screenshots.
TEST_F(WindowStripDialogTest, ShowsProblemsCaptionsFitAndScreenshot) {
    ClickListItem(Weekday);
    RunDialog([this](FontStripDialog& d) {
        d.FontBox->setCurrentIndex(d.FontBox->findText(QStringLiteral("IPAGothic")));
        d.SizeBox->setValue(28);
        d.NamesEdit->setText(QStringLiteral("日,月,火,水,木,金,土"));
        d.EdgesBox->setCurrentIndex(1);
        d.MatteEdit->setText(QStringLiteral("203050"));
        d.FillEdit->setText(QStringLiteral("FFE080"));
        d.OutlineWidthBox->setValue(2);
        d.OutlineEdit->setText(QStringLiteral("802000"));
        EXPECT_TRUE(d.HasStrip());
        EXPECT_FALSE(d.Picture->pixmap().isNull());
        for (QLabel* label : d.findChildren<QLabel*>()) {
            if (label == d.Picture || label == d.Message || label->text().isEmpty()) continue;
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
        }
        for (QComboBox* box : d.findChildren<QComboBox*>())
            EXPECT_LE(box->sizeHint().width(), box->width()) << box->objectName().toStdString();
        const QString folder = QString::fromUtf8(QV_BINARY_DIR) + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(d.grab().save(folder + QStringLiteral("/strip-dialog.png")));
        const QImage page = form->grab().toImage();
        EXPECT_TRUE(page.save(folder + QStringLiteral("/parts-page.png")));

        // Characters the font lacks come from a fallback font; one that no font has is refused.
        d.FontBox->setCurrentIndex(d.FontBox->findText(QStringLiteral("DejaVu Sans")));
        EXPECT_TRUE(d.HasStrip());
        d.NamesEdit->setText(QString::fromUtf8("\xEE\x80\x80,月,火,水,木,金,土"));
        EXPECT_FALSE(d.HasStrip());
        // In the window's language (Japanese here), as every box of the window.
        EXPECT_EQ(d.Message->text(), U("フォント \"DejaVu Sans\" には U+E000 の字形がありません（\"\xEE\x80\x80\"）"));
        EXPECT_FALSE(d.Buttons->button(QDialogButtonBox::Ok)->isEnabled());
    });
}

}  // namespace
}  // namespace qv::test

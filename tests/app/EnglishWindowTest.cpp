// The window in English: run in a process of its own whose UI language is English (see
// CMakeLists.txt). No Japanese text is left anywhere a person reads, every caption fits its
// control, and a screenshot of each page is saved.
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QPainter>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <utime.h>

#include <vector>

#include "app/Autosave.h"
#include "app/StyleDialog.h"
#include "project/Autosave.h"

#include "clock/ClockFile.h"
#include "clock/ClockFileDesign.h"

#include "tests/app/AppTestSupport.h"

namespace qv::test {
namespace {

// Kana, CJK ideographs and the full-width forms the Japanese texts use (「」：／～＿ ...).
bool HasJapanese(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3000 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF) ||
            (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

class WindowInEnglish : public WindowTest {};

// The text drawn black on white in the font.
QImage Drawn(const QString& text, const QFont& font) {
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

// The export page names the card's folder with backslashes that look like backslashes: the
// Japanese window font draws U+005C as a yen sign, so the English texts take another face.
TEST_F(WindowInEnglish, TheCardFolderIsWrittenWithBackslashes) {
    const auto* label = form->ExportPage->findChild<QLabel*>(QStringLiteral("Label10"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().contains(QStringLiteral("\\PRIVATE\\AU_INOUT"))) << label->text().toStdString();
    const QImage backslash = Drawn(QStringLiteral("\\"), label->font());
    EXPECT_NE(backslash, Drawn(QString(QChar(0x00A5)), label->font()));
    // A backslash leans: its ink mirrored left to right is not itself, as a yen sign's nearly is.
    // Counted within the ink's bounds.
    QRect ink;
    for (int y = 0; y < backslash.height(); ++y)
        for (int x = 0; x < backslash.width(); ++x)
            if (qGray(backslash.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isEmpty());
    int inked = 0, unmirrored = 0;
    for (int y = ink.top(); y <= ink.bottom(); ++y)
        for (int x = ink.left(); x <= ink.right(); ++x) {
            const bool here = qGray(backslash.pixel(x, y)) < 128;
            const bool mirrored = qGray(backslash.pixel(ink.left() + ink.right() - x, y)) < 128;
            inked += here;
            unmirrored += here && !mirrored;
        }
    EXPECT_GT(unmirrored * 2, inked) << unmirrored << " of " << inked << " inked pixels have no mirror image";
}

TEST_F(WindowInEnglish, NoJapaneseTextIsLeft) {
    std::vector<QString> texts;
    for (int i = 0; i < form->Pages->count(); ++i)
        texts.push_back(form->Pages->tabText(i));
    for (QWidget* w : form->findChildren<QWidget*>()) texts.push_back(ShownCaption(w));
    for (int i = 0; i < form->PartsPage->PartList->count(); ++i) texts.push_back(form->PartsPage->PartList->item(i)->text());
    // The filters the open-picture and save dialogs are given (both answered "cancelled").
    form->Dispatch([this] { form->LoadChosenPart(Background); });
    form->Dispatch([this] { form->ExportDesign(); });
    ASSERT_EQ(dialogs.openRequests.size(), 1u);
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    for (const QString& filter : dialogs.openRequests[0]) texts.push_back(filter);
    for (const QString& filter : dialogs.saveRequests[0].nameFilters) texts.push_back(filter);
    EXPECT_TRUE(dialogs.errors.empty());

    EXPECT_GT(texts.size(), 50u);
    for (const QString& text : texts) EXPECT_FALSE(HasJapanese(text)) << text.toStdString();
    EXPECT_EQ(dialogs.saveRequests[0].nameFilters, QStringList{QStringLiteral("Clock files (*.scl)")});
}

// Files the window cannot open or read are reported in English, the reader's detail after the
// plain sentence; a part picture that is missing too, under the part's English name.
TEST_F(WindowInEnglish, ErrorBoxesSpeakEnglish) {
    ClockDesign design;
    const std::string whole = dir / "night.scl";
    WriteClockFile(design, whole);
    const std::vector<uint8_t> bytes = ReadFile(whole);
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 100);
    const std::string cutFile = WriteFile("cut.scl", cut);
    std::string detail;
    try {
        (void)ReadClockFile(cut);
        FAIL() << "the cut file reads";
    } catch (const EClockFileError& e) {
        detail = std::to_string(e.Offset()) + ": " + e.Data().detail;
    }
    const std::string missing = dir / "missing.scl";
    dialogs.openAnswers.push_back(cutFile);
    QTest::mouseClick(form->TypePage->OpenButton, Qt::LeftButton);
    dialogs.openAnswers.push_back(missing);
    QTest::mouseClick(form->TypePage->OpenButton, Qt::LeftButton);
    const std::string missingPicture = dir / "missing.bmp";
    dialogs.openAnswers.push_back(missingPicture);
    form->Dispatch([this] { form->LoadChosenPart(Background); });
    ASSERT_EQ(dialogs.errors.size(), 3u);
    EXPECT_EQ(dialogs.errors[0].text.toStdString(),
              "Cannot read the file " + cutFile + ": the clock file is damaged (offset " + detail + ").");
    EXPECT_EQ(dialogs.errors[1].text.toStdString(),
              "Cannot open the file " + missing + ": there is no such file or folder.");
    EXPECT_TRUE(dialogs.errors[2].text.endsWith(QString::fromStdString(
        missingPicture + "\nCannot open the file " + missingPicture + ": there is no such file or folder.")))
        << dialogs.errors[2].text.toStdString();
    for (const FakeDialogs::Error& e : dialogs.errors) EXPECT_FALSE(HasJapanese(e.text)) << e.text.toStdString();
}

// The offer of autosaved work and its box: the question, its date and its buttons in English,
// and the report of an autosave that cannot be read.
TEST_F(WindowInEnglish, TheOfferOfAutosavedWorkSpeaksEnglish) {
    const std::string root = dir / "autosave";
    EditorAutosave autosave(*form, dialogs, root);
    std::string left;
    {
        project::AutosaveWriter gone(root);
        project::Project work;
        work.design.Time.x = 9;
        gone.Write(work);
        gone.Wait();
        left = gone.FileName();
    }
    const QDateTime at(QDate(2026, 3, 4), QTime(17, 6));
    utimbuf times{at.toSecsSinceEpoch(), at.toSecsSinceEpoch()};
    ASSERT_EQ(::utime(left.c_str(), &times), 0);
    autosave.OfferLeftWork();
    ASSERT_EQ(dialogs.restoreQuestions.size(), 1u);
    EXPECT_EQ(dialogs.restoreQuestions[0], QString::fromUtf8("Restore the unsaved work on “Untitled” from March 4, 2026 5:06 PM?"));

    WriteText(left.substr(dir.Path().string().size() + 1), "not a project");
    autosave.OfferLeftWork();
    ASSERT_EQ(dialogs.errors.size(), 1u);
    EXPECT_TRUE(dialogs.errors[0].text.startsWith(QStringLiteral("The autosaved work cannot be read. The file is kept as ")))
        << dialogs.errors[0].text.toStdString();
    EXPECT_FALSE(HasJapanese(dialogs.errors[0].text)) << dialogs.errors[0].text.toStdString();

    QtDialogProvider provider;
    QStringList captions;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* b : box->buttons()) captions << b->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(provider.AskRestoreWork(form.get(), QStringLiteral("Quorvane"), dialogs.restoreQuestions[0]),
              RestoreChoice::Later);
    captions.sort();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Discard"), QStringLiteral("Later"), QStringLiteral("Restore")}));
}

TEST_F(WindowInEnglish, LayoutAsSeen) {
    ExpectLayoutAsSeen(*form);
}

// While the photo is framed the zoom row holds the turn button and the zoom slider; their
// captions fit too, and speak English.
TEST_F(WindowInEnglish, LayoutAsSeenWhileThePhotoIsFramed) {
    dialogs.openAnswers.push_back(WriteBmp24("photo.bmp", 480, 640, [](int32_t x, int32_t) { return x < 240 ? 0xFFu : 0xFF00u; }));
    QTest::mouseClick(form->PartsPage->LoadBackgroundButton, Qt::LeftButton);
    ShowPage(2);
    QTest::mouseClick(form->PlacementPage->MovePhotoButton, Qt::LeftButton);
    ASSERT_TRUE(form->PlacementPage->MovePhotoButton->isChecked());
    EXPECT_EQ(form->PlacementPage->MovePhotoButton->text(), QStringLiteral("Move photo"));
    EXPECT_EQ(form->PlacementPage->TurnPhotoButton->text(), QString::fromUtf8("Turn 90\u00B0"));
    EXPECT_FALSE(HasJapanese(form->PlacementPage->PhotoZoomSlider->toolTip()));
    ExpectLayoutAsSeen(*form);
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(WindowInEnglish, TheCardDialogShowsEveryControlWhole) {
    ExpectTheCardDialogShowsWhole(QStringLiteral("card-dialog-en"));
}

TEST_F(WindowInEnglish, EveryPageKeepsTheWindowSize) {
    ExpectEveryPageKeepsTheWindowSize();
}

TEST_F(WindowInEnglish, TheStyleDialogSpeaksEnglishAndStartsWithEnglishWeekdays) {
    EXPECT_EQ(form->PartsPage->StyleButton->text(), QStringLiteral("Text style…"));
    EXPECT_EQ(form->PlacementPage->StyleButton->text(), QStringLiteral("Text style…"));
    bool ran = false;
    QTimer::singleShot(0, form.get(), [&] {
        auto* dialog = qobject_cast<FaceStyleDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        ran = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Text style"));
        EXPECT_EQ(dialog->Style().names, WeekdayNamesOf(WeekdayNames::EnglishUpper));
        for (QWidget* w : dialog->findChildren<QWidget*>())
            EXPECT_FALSE(HasJapanese(ShownCaption(w))) << ShownCaption(w).toStdString();
        dialog->reject();
    });
    form->Pages->setCurrentWidget(form->PartsPage);
    QTest::mouseClick(form->PartsPage->StyleButton, Qt::LeftButton);
    EXPECT_TRUE(ran);
}

TEST(WindowInEnglishQt, QtDialogsStayInEnglish) {
    // No Japanese catalogue of Qt's is loaded for an English window.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
}

}  // namespace
}  // namespace qv::test

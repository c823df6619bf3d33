// The file dialogs as a person meets them: the photo dialog's preview, its columns and its
// filter's name, the folder kept from one run to the next, a name proposed for the first
// export, and the window's size and maximised state kept across a restart.
#include <QApplication>
#include <QColor>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <cstdlib>

#include "app/RecentFiles.h"
#include "tests/app/AppTestSupport.h"

namespace qv::test {
namespace {

class FileDialogsTest : public WindowTest {};

// The photo dialog (the real one): Qt's own, listing the pictures under "画像", with a preview
// of the picture chosen and the size and date columns whole; it opens in the folder last used,
// also after a restart (the settings keep it).
TEST_F(FileDialogsTest, ThePhotoDialogPreviewsThePictureAndOpensInTheLastFolder) {
    const std::string photo = WriteBmp24("photo.bmp", 60, 40, [](int32_t x, int32_t) { return RGB(200, static_cast<uint8_t>(x), 0); });
    QtDialogProvider provider;
    const QStringList filters = ToQtNameFilters(form->OpenPictureFilter);
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_TRUE(filters[0].startsWith(U("画像 (*.bmp"))) << filters[0].toStdString();

    QString startedIn;
    QImage previewed;
    bool ran = false;
    const auto answer = [&](bool choose) {
        QTimer::singleShot(0, [&, choose] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            ran = true;
            EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
            startedIn = dialog->directory().absolutePath();
            if (!choose) {
                dialog->reject();
                return;
            }
            dialog->setDirectory(QFileInfo(QString::fromStdString(photo)).absolutePath());
            dialog->selectFile(QString::fromStdString(photo));
            auto* preview = dialog->findChild<QLabel*>(QStringLiteral("PicturePreview"));
            ASSERT_NE(preview, nullptr);
            emit dialog->currentChanged(QString::fromStdString(photo));
            EXPECT_TRUE(preview->isVisible());
            // Read beside the dialog: shown once it is.
            QTRY_VERIFY(!preview->pixmap().isNull());
            previewed = preview->pixmap().toImage();
            // The size and date columns as wide as their texts.
            auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(list, nullptr);
            QTRY_VERIFY(list->model()->rowCount(list->rootIndex()) > 0);
            QCoreApplication::processEvents();
            for (int column = 1; column < list->header()->count(); ++column) {
                if (list->header()->isSectionHidden(column)) continue;
                for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
                    const QString text = list->model()->index(row, column, list->rootIndex()).data().toString();
                    EXPECT_LE(list->fontMetrics().horizontalAdvance(text), list->header()->sectionSize(column))
                        << text.toStdString();
                }
            }
            static_cast<QDialog*>(dialog)->accept();
        });
    };
    answer(true);
    EXPECT_EQ(provider.OpenPicture(form.get(), filters), std::optional<std::string>(photo));
    ASSERT_TRUE(ran);
    // The photo, scaled into the preview's square.
    ASSERT_FALSE(previewed.isNull());
    EXPECT_EQ(previewed.width(), 200);
    EXPECT_EQ(previewed.height(), 133);
    EXPECT_EQ(QColor(previewed.pixel(199, 60)).red(), 200);

    // A new run: the settings read again from disk.
    QtDialogProvider again;
    answer(false);
    EXPECT_EQ(again.OpenPicture(form.get(), filters), std::nullopt);
    EXPECT_EQ(startedIn, QFileInfo(QString::fromStdString(photo)).absolutePath());
    EXPECT_EQ(LastFolder(*EditorSettings()), QFileInfo(QString::fromStdString(photo)).absolutePath());
}

// The preview goes through the editor's own readers: a HEIF photo, which Qt cannot read,
// shows scaled into the preview's square with its colours where they are (the left half
// red, the right half blue, a green band across the bottom quarter), read beside the dialog;
// a file that is no picture says there is no preview.
TEST_F(FileDialogsTest, ThePhotoDialogPreviewsAHeifPhoto) {
    const std::string heic = WriteHeic("photo.heic", 320, 240, [](int32_t x, int32_t y) {
        if (y >= 180) return 0xFF20C040u;
        return x < 160 ? 0xFFD02020u : 0xFF2040D0u;
    });
    if (heic.empty()) GTEST_SKIP() << "no heif-enc (libheif-examples) to make the photo";
    const std::string text = WriteText("notes.heic", "not a picture");
    QtDialogProvider provider;
    QImage previewed;
    QString notPicture;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(QFileInfo(QString::fromStdString(heic)).absolutePath());
        auto* preview = dialog->findChild<QLabel*>(QStringLiteral("PicturePreview"));
        ASSERT_NE(preview, nullptr);
        emit dialog->currentChanged(QString::fromStdString(text));
        QTRY_VERIFY(!preview->text().isEmpty());
        notPicture = preview->text();
        dialog->selectFile(QString::fromStdString(heic));
        emit dialog->currentChanged(QString::fromStdString(heic));
        QTRY_VERIFY(!preview->pixmap().isNull());
        QTest::qWait(50);
        previewed = preview->pixmap().toImage();
        SaveScreenshot(*dialog, QStringLiteral("photo-dialog-heic"));
        static_cast<QDialog*>(dialog)->reject();
    });
    EXPECT_EQ(provider.OpenPicture(form.get(), ToQtNameFilters(form->OpenPictureFilter)), std::nullopt);
    EXPECT_EQ(notPicture, U("プレビューなし"));
    ASSERT_FALSE(previewed.isNull());
    EXPECT_EQ(previewed.width(), 200);
    EXPECT_EQ(previewed.height(), 150);
    // Each region's middle within a lossy coder's reach of its colour.
    const auto near = [&](int x, int y, QColor want) {
        const QColor got(previewed.pixel(x, y));
        EXPECT_LE(std::abs(got.red() - want.red()) + std::abs(got.green() - want.green()) + std::abs(got.blue() - want.blue()), 48)
            << "at " << x << "," << y << ": " << got.name().toStdString() << " for " << want.name().toStdString();
    };
    near(50, 50, QColor(0xD0, 0x20, 0x20));
    near(150, 50, QColor(0x20, 0x40, 0xD0));
    near(100, 140, QColor(0x20, 0xC0, 0x40));
}

// The first export of a face made from a photo proposes a clock file named after the photo,
// beside it; a face with no photo proposes face.scl.
TEST_F(FileDialogsTest, TheFirstExportProposesANameAfterThePhoto) {
    dialogs.saveAnswers.push_back(std::nullopt);
    form->ExportDesign();
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    EXPECT_EQ(dialogs.saveRequests[0].proposedFile, QStringLiteral("face.scl"));

    const std::string photo = WriteBmp24("beach.bmp", 300, 400, [](int32_t, int32_t) { return RGB(90, 160, 220); });
    ASSERT_TRUE(form->NewFaceFromPhoto(photo));
    dialogs.saveAnswers.push_back(std::nullopt);
    form->ExportDesign();
    ASSERT_EQ(dialogs.saveRequests.size(), 2u);
    EXPECT_EQ(dialogs.saveRequests[1].proposedFile, QString::fromStdString(dir / "beach.scl"));
    EXPECT_TRUE(dialogs.errors.empty());
}

// The window opens again at the size and in the maximised state it was closed in.
TEST_F(FileDialogsTest, TheWindowsSizeAndMaximisedStateAreKeptAcrossARestart) {
    form->resize(700, 560);
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->close());
    form = std::make_unique<MainWindow>(dialogs);
    form->RestorePlacement();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(form->size(), QSize(700, 560));
    EXPECT_FALSE(form->isMaximized());

    form->showMaximized();
    QTRY_VERIFY(form->isMaximized());
    ASSERT_TRUE(form->close());
    form = std::make_unique<MainWindow>(dialogs);
    form->RestorePlacement();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_TRUE(form->isMaximized());
}

}  // namespace
}  // namespace qv::test

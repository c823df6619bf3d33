// The file dialogs as a person meets them: the photo dialog's preview, its columns and its
// filter's name, the folder kept from one run to the next, a name proposed for the first
// export, and the window's size and maximised state kept across a restart.
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeView>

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

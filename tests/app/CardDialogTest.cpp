// "カードに書き込む…": the face written into the card's handset folder under the name the dialog
// proposes or the person types, the faces there listed with their previews, a clash asked about
// and the card's face kept unless the person agrees.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <filesystem>

#include "app/CardDialog.h"
#include "clock/ClockFile.h"
#include "tests/app/AppTestSupport.h"

namespace qv::test {
namespace {

class CardDialogTest : public WindowTest {};

TEST_F(CardDialogTest, TheFaceGoesOntoTheCardAndAClashIsAskedAbout) {
    std::filesystem::create_directory(dir.Path() / "card");
    const std::string card = dir / "card";
    const std::string onCard = dir / "card/PRIVATE/AU_INOUT/mine.scl";
    bool ran = false;
    form->OpenCardDialog = [&](CardDialog& d) {
        ran = true;
        d.UseFolder(card);
        EXPECT_EQ(d.FaceList->count(), 0);
        EXPECT_EQ(d.NameEdit->text(), QStringLiteral("face.scl"));  // an untitled face's proposal
        d.NameEdit->setText(QStringLiteral("mine"));
        d.WriteButton->click();
        EXPECT_EQ(d.Written(), onCard);
        EXPECT_TRUE(d.NoticeLabel->text().startsWith(U("カードに書き込みました: "))) << d.NoticeLabel->text().toStdString();
        ASSERT_EQ(d.FaceList->count(), 1);
        EXPECT_EQ(d.FaceList->item(0)->text(), QStringLiteral("mine.scl"));
        EXPECT_FALSE(d.FaceList->item(0)->icon().isNull()) << "the face is shown with its preview";
        // The same name again: the dialog says so, asks, and a "no" keeps the card's face.
        d.NameEdit->setText(QStringLiteral("MINE.scl"));
        EXPECT_TRUE(d.NoticeLabel->text().contains(U("同じ名前の時計"))) << d.NoticeLabel->text().toStdString();
        EXPECT_FALSE(d.WriteFace());
        ASSERT_EQ(dialogs.replaceQuestions.size(), 1u);
        EXPECT_TRUE(dialogs.replaceQuestions[0].contains(QStringLiteral("MINE.scl")));
    };
    EXPECT_TRUE(form->WriteToCard());
    EXPECT_TRUE(ran);
    EXPECT_EQ(ReadFile(onCard), BuildClockFile(form->Design(), "mine.scl"));
    EXPECT_TRUE(dialogs.errors.empty());
}

// At the size it opens at every control shows whole, the folder button too.
TEST_F(CardDialogTest, EveryControlShowsWholeAtTheSizeItOpensAt) { ExpectTheCardDialogShowsWhole(QStringLiteral("card-dialog")); }

TEST_F(CardDialogTest, NoCardAndNoFolderChosenWritesNothing) {
    form->OpenCardDialog = [&](CardDialog& d) {
        // The folder dialog is cancelled: no card to write to unless the system has one mounted.
        d.ChooseFolderButton->click();
        if (d.CardBox->count() == 0) {
            EXPECT_FALSE(d.WriteButton->isEnabled());
            EXPECT_FALSE(d.SpaceLabel->text().isEmpty());
        }
    };
    EXPECT_FALSE(form->WriteToCard());
}

}  // namespace
}  // namespace qv::test

// The window in English: run in a process of its own whose UI language is English (see
// CMakeLists.txt). No Japanese text is left anywhere a person reads, every caption fits its
// control, and a screenshot of each page is saved.
#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <vector>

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

TEST_F(WindowInEnglish, NoJapaneseTextIsLeft) {
    std::vector<QString> texts;
    for (int i = 0; i < form->PageControl1->count(); ++i)
        texts.push_back(form->PageControl1->tabText(i));
    for (QWidget* w : form->findChildren<QWidget*>()) texts.push_back(ShownCaption(w));
    for (int i = 0; i < form->PartsPage->ListBox1->count(); ++i) texts.push_back(form->PartsPage->ListBox1->item(i)->text());
    // The filters the open-picture and save dialogs are given (both answered "cancelled").
    form->Dispatch([this] { form->LoadPartClick(Background); });
    form->Dispatch([this] { form->Button1Click(form->ExportPage->Button1); });
    ASSERT_EQ(dialogs.openRequests.size(), 1u);
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    for (const QString& filter : dialogs.openRequests[0]) texts.push_back(filter);
    for (const QString& filter : dialogs.saveRequests[0].nameFilters) texts.push_back(filter);
    EXPECT_TRUE(dialogs.errors.empty());

    EXPECT_GT(texts.size(), 50u);
    for (const QString& text : texts) EXPECT_FALSE(HasJapanese(text)) << text.toStdString();
    EXPECT_EQ(dialogs.saveRequests[0].nameFilters, QStringList{QStringLiteral("Clock files (*.scl)")});
}

TEST_F(WindowInEnglish, LayoutAsSeen) {
    ExpectLayoutAsSeen(*form);
}

TEST_F(WindowInEnglish, EveryPageKeepsTheWindowSize) {
    ExpectEveryPageKeepsTheWindowSize();
}

TEST(WindowInEnglishQt, QtDialogsStayInEnglish) {
    // No Japanese catalogue of Qt's is loaded for an English window.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
}

}  // namespace
}  // namespace qv::test

// The window's language from the system's UI languages, and Qt's own texts in the window's
// language. This suite runs with LANGUAGE=ja (see CMakeLists.txt); the English window has a
// suite of its own in another process.
#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include "app/Language.h"

namespace qv::test {
namespace {

struct LanguageCase {
    QStringList uiLanguages;  // as QLocale::system().uiLanguages() lists them
    WindowLanguage expected;
};

TEST(WindowLanguageChoice, FirstSpokenLanguageDecides) {
    const LanguageCase cases[] = {
        {{"ja", "ja-Jpan-JP", "ja-JP"}, WindowLanguage::Japanese},   // LANGUAGE=ja
        {{"ja-JP", "ja-Jpan-JP", "ja"}, WindowLanguage::Japanese},   // LANG=ja_JP.UTF-8
        {{"C"}, WindowLanguage::English},                            // LANG=C, POSIX, C.UTF-8: as the command line
        {{"POSIX"}, WindowLanguage::English},
        {{"en", "en-Latn-US", "en-US"}, WindowLanguage::English},    // LANGUAGE=en
        {{"en-GB", "en-Latn-GB", "en"}, WindowLanguage::English},
        {{"de-DE", "de-Latn-DE", "de"}, WindowLanguage::English},    // any other language
        {{"zh-CN", "zh-Hans-CN", "zh"}, WindowLanguage::English},
        {{"jv-ID"}, WindowLanguage::English},                        // not "ja" by its first letter
        {{"fr", "fr-FR", "ja", "ja-JP"}, WindowLanguage::Japanese},  // LANGUAGE=fr:ja
        {{"fr", "en", "ja"}, WindowLanguage::English},
        {{"ja_JP"}, WindowLanguage::Japanese},
        {{}, WindowLanguage::English},
    };
    for (const LanguageCase& c : cases) {
        EXPECT_EQ(ChooseWindowLanguage(c.uiLanguages), c.expected)
            << c.uiLanguages.join(QLatin1Char(',')).toStdString();
    }
}

TEST(WindowLanguageChoice, QtDialogsSpeakJapaneseWithTheWindow) {
    // Qt's own file dialog and message box texts come from Qt's Japanese translations.
    const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
    EXPECT_NE(lookIn, QStringLiteral("Look in:"));
    EXPECT_FALSE(lookIn.isEmpty());
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "File &name:"),
              QStringLiteral("File &name:"));
}

}  // namespace
}  // namespace qv::test

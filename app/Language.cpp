/*
 * Picks Japanese or English from the system's UI languages, keeps the choice in one file-wide
 * variable and loads the matching translators into the application. The choice is stored before
 * anything is loaded, so CurrentWindowLanguage reports it even when a catalogue is absent.
 */
#include "app/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <string>
#include <vector>

namespace qv {

namespace {

WindowLanguage installed = WindowLanguage::Japanese;

// Loads one catalogue into the application; a missing one leaves the texts as they are.
void Install(const QString& name, const QString& folder) {
    // Qt does not take ownership of an installed translator, so the application object is made its
    // parent and keeps it alive; one that fails to load is deleted at once.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(name, folder)) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

}  // namespace

WindowLanguage ChooseWindowLanguage(const QStringList& uiLanguages) {
    std::vector<std::string> wanted;
    for (const QString& tag : uiLanguages) wanted.push_back(tag.toStdString());
    return LanguageOfList(wanted);
}

WindowLanguage InstallTranslations() {
    const WindowLanguage language = ChooseWindowLanguage(QLocale::system().uiLanguages());
    installed = language;
    const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (language == WindowLanguage::English) {
        Install(QString::fromLatin1(kEnglishCatalogue), QString());
        Install(QStringLiteral("qtbase_en"), qtFolder);
    } else {
        Install(QStringLiteral("qtbase_ja"), qtFolder);
    }
    return language;
}

WindowLanguage CurrentWindowLanguage() {
    return installed;
}

}  // namespace qv

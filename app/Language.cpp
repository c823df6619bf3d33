#include "app/Language.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <string>
#include <vector>

namespace qv {

namespace {

WindowLanguage installed = WindowLanguage::Japanese;

// Where a program that carries Qt's own catalogues (qtbase_*.qm) keeps them (app/CMakeLists.txt).
constexpr char kQtCataloguesInResources[] = ":/i18n/qt";

// Loads one catalogue into the application; a missing one leaves the texts as they are.
void Install(const QString& name, const QString& folder) {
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
    // Qt's own catalogues: those the program carries (on Windows, where no Qt is installed
    // beside it), else the installed Qt's.
    const QString qtFolder = QFile::exists(QString::fromLatin1(kQtCataloguesInResources) + QStringLiteral("/qtbase_ja.qm"))
                                 ? QString::fromLatin1(kQtCataloguesInResources)
                                 : QLibraryInfo::path(QLibraryInfo::TranslationsPath);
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

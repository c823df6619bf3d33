// The window's language: Japanese, the language its texts are written in, or English from the
// translations in app/translations/. Chosen from the system's UI languages as Qt reads them
// (LANGUAGE first, then LC_ALL, LC_MESSAGES and LANG).
#pragma once

#include <QString>
#include <QStringList>

#include "words/Words.h"

namespace qv {

// The window speaks one of the languages the words library words failures in.
using WindowLanguage = Language;

// The system's UI languages (most wanted first) by the words library's one rule
// (LanguageOfList): the first in Japanese or English decides; C, POSIX and any other give English.
WindowLanguage ChooseWindowLanguage(const QStringList& uiLanguages);

// The embedded catalogue of the window's English texts.
inline constexpr const char* kEnglishCatalogue = ":/i18n/quorvane_en.qm";

// Gives the application the translations of the language that the system's UI languages
// choose: the window's own texts, and Qt's for its dialogs and buttons (from Qt's translations
// folder, where installed). Once per process, after the application object exists.
WindowLanguage InstallTranslations();

// The language the window speaks: the one InstallTranslations chose, Japanese (the language
// its texts are written in) before any was installed. Every box and dialog words failures in it.
WindowLanguage CurrentWindowLanguage();

}  // namespace qv

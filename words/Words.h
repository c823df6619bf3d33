// The words of the front ends: a failure the core reports as data (platform/Exceptions.h),
// worded in the user's language, and the command line's language from the environment. Both
// front ends use it; nothing below them includes it.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "clock/FaceStyle.h"
#include "platform/Exceptions.h"

namespace qv {

enum class Language { Japanese, English };

// The failure as a person reads it. Japanese keeps the texts the program has always shown
// ("ファイル <path> を開けません。<reason>", no full stop at the end); English is a plain
// sentence ending in a full stop. A reader's detail (offset, block) follows the plain
// sentence in parentheses. A Text failure is its text in either language.
std::string Describe(const Failure& failure, Language language);
// The same as a phrase to stand behind "...: " (English without its capital and full stop).
std::string DescribeAsPhrase(const Failure& failure, Language language);

// A phrase of words/ as a sentence on its own: English with a capital at its start and a full
// stop at its end, Japanese with "。".
std::string AsSentence(std::string phrase, Language language);

// The same for anything thrown: this system's exceptions by their data, out of memory by its
// words, any other by what().
std::string DescribeException(const std::exception& error, Language language);

// The system's reason for an errno value: the common ones in the language's own words, any
// other as strerror gives it.
std::string SystemReason(int error, Language language);

// The one rule for the language of both front ends: the first of the wanted languages (most
// wanted first: LANGUAGE's entries, a locale name, Qt's UI languages "ja-Jpan-JP") that is
// Japanese or English decides; a list with neither (C, POSIX, any other language) gives English.
Language LanguageOfList(const std::vector<std::string>& wanted);

// The command line's language: LANGUAGE (a colon-separated list; its first entry in Japanese
// or English decides), else the first non-empty of LC_ALL, LC_MESSAGES and LANG: Japanese
// when it names Japanese ("ja", "ja_JP.UTF-8"), English for anything else (C and POSIX too).
// lookup gives a variable's value or nullptr when it is not set.
Language LanguageFromEnvironment(const std::function<const char*(const char*)>& lookup);
// The same from the process's environment.
Language CommandLineLanguage();

// The ready-made weekday names a face style starts with in the language: 日月火水木金土 in
// Japanese, SUN .. SAT in English.
WeekdayNames WeekdayNamesIn(Language language);

}  // namespace qv

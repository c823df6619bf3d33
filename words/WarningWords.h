// The words of the checks before an export (clock/DesignCheck.h), the same for every front end:
// each front end says only how it names what a warning concerns (its part, its line, how to add
// an outline) and words/ makes the sentence in English or Japanese.
#pragma once

#include <string>

#include "clock/DesignCheck.h"
#include "words/Words.h"

namespace qv {

// How a front end names what a warning concerns, in the warning's language.
struct WarningTerms {
    std::string part;       // the warning's part: "the part time colon (--time-colon)", "Time · colon"
    std::string line;       // the warning's line: "the time", "時刻", "Time"
    std::string lineParts;  // the line's parts, listed ("--time-digits, --time-colon"); empty: not listed
    std::string outline;    // how to give the text an outline ("--text-outline 000000:2"); empty: see styleDialog
    std::string shadow;     // how to give it a shadow ("--text-shadow 2,2,000000")
    std::string styleDialog;  // where outline and shadow are set when not given as above ("文字の体裁")
    std::string fitFix;     // how a background larger than the screen is fitted ("--fit-background cover"); empty: not said
};

// The warning as a phrase (English: no capital at its start, no full stop at its end).
std::string DescribeWarning(const DesignWarning& warning, const WarningTerms& terms, Language language);

// The terms of the command line: a part by its option, a line by its options, the fixes by the
// options that make them; fitFix when suggestFit.
WarningTerms CommandLineTerms(const DesignWarning& warning, const std::string& partOption, bool suggestFit,
                              Language language);

}  // namespace qv

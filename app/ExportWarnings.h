// The words of the checks before an export, in the window's language.
#pragma once

#include <QString>

#include <vector>

#include "clock/ClockDesign.h"
#include "clock/DesignCheck.h"

namespace qv {

// What looks wrong before an export (the document's ExportChecks), as the question the window
// asks (one line per finding, then whether to export anyway); empty when nothing looks wrong.
QString ExportWarningsText(const std::vector<DesignWarning>& warnings);

// One finding of CheckDesign as its line in that question ("・..."), in the window's language.
QString ExportWarningLine(const DesignWarning& warning);

}  // namespace qv

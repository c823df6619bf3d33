// What the window takes from a drop: a project or a clock file to open.
#pragma once

#include <optional>
#include <string>

#include "clock/ClockFile.h"

class QMimeData;

namespace qv {

// The local file among dragged data (UTF-8): exactly one file whose name ends in ".quorvane" or
// ".scl", in any case; nothing for any other data. (What the file holds is told by its bytes
// when it is opened.)
std::optional<std::string> DroppedDocument(const QMimeData* data);

}  // namespace qv

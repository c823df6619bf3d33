// What the window takes from a drop: a clock file to open.
#pragma once

#include <optional>
#include <string>

class QMimeData;

namespace qv {

// The clock files' suffix, without the dot.
inline constexpr const char* kClockFileSuffix = "scl";

// The local clock file among dragged data (UTF-8): exactly one file whose name ends in ".scl",
// in any case; nothing for any other data.
std::optional<std::string> DroppedClockFile(const QMimeData* data);

}  // namespace qv

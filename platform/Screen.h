// The handset screen a clock face is made for: the preview's size, the size a background is
// fitted to and the size the checks before an export expect. Here, below every layer that
// needs it (import/ fits to it, clock/ previews and checks against it).
#pragma once

#include <cstdint>

namespace qv {

inline constexpr int32_t kScreenWidth = 240;
inline constexpr int32_t kScreenHeight = 320;

}  // namespace qv

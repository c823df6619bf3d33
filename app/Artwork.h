// The window's own pictures, drawn at run time: the 32 x 32 window icon in the sixteen
// standard colours and the presenter's 307 x 31 logo.
#pragma once

#include <QImage>

namespace qv {

inline constexpr int kIconSize = 32;
inline constexpr int kLogoWidth = 307;
inline constexpr int kLogoHeight = 31;

// A handset with a clock face on its screen; 16 colours, transparent around the handset.
QImage MakeWindowIcon();
// The presenter's logo on a transparent background.
QImage MakePresenterLogo();

}  // namespace qv

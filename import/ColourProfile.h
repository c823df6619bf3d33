// The one conversion of decoded pictures into sRGB: a picture whose file embeds an ICC profile
// has its colours turned from that profile into sRGB (lcms2, perceptual intent), and the
// profile is dropped, so that every part picture holds sRGB. A picture without a profile is
// taken as sRGB and left as it is.
// - RGB profiles convert every pixel (palette pictures: every colour table entry).
// - A grey profile converts a picture whose pixels are all grey (as the readers spread grey
//   samples to red, green and blue); on a picture with colour it is ignored.
// - A profile that lcms2 cannot read, one of another colour space (CMYK, Lab, ...) or one it
//   cannot make a transform from is ignored: the picture is taken as sRGB. (The readers have
//   already turned CMYK samples into RGB without it.)
// - Alpha is kept as it is.
// Without lcms2 in the build (QV_WITH_LCMS2 off) the profile is dropped and the pixels kept.
#pragma once

#include "import/Picture.h"

namespace qv::import {

void ConvertToSrgb(Picture& picture);

}  // namespace qv::import

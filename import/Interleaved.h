// Pixels a decoder library hands over whole, interleaved (red, green, blue and, when the
// picture has it, alpha, 8 bits each, rows `stride` bytes apart), made into a picture: used as
// it is, the colour and alpha split into planes (an alpha plane that is all 255 is dropped);
// fitted, each row goes straight into the fitting, so that no second copy at full size is made.
#pragma once

#include <cstddef>
#include <cstdint>

#include "import/Fit.h"
#include "import/Picture.h"

namespace qv::import {

Picture FromInterleaved(const uint8_t* pixels, int32_t width, int32_t height, size_t stride, bool hasAlpha,
                        const FitRequest& fit);

}  // namespace qv::import

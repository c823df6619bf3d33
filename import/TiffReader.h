// TIFF pictures through libtiff: the first page, in any layout libtiff's RGBA interface reads
// (strips or tiles, every compression it has, grey, palette, RGB, YCbCr, CMYK, 1 to 16 bits).
// - Flips of the orientation tag are applied; the orientations that swap rows and columns are
//   shown with libtiff's flips only (its RGBA interface does not transpose).
// - Associated and unassociated alpha give the alpha plane; the colours are those of the
//   straight (not premultiplied) picture.
// - The embedded ICC profile goes into iccProfile.
// - Refused before the rows are allocated: a size above the pixel budget (platform/Budgets.h),
//   more strips or tiles than the file could list, a strip or tile above the budget. A file
//   libtiff cannot read, or whose data is damaged or cut short, is refused; libtiff's messages
//   never reach the terminal.
// - A fit request other than None gives the picture fitted: the rows go into the fitting a
//   strip or a row of tiles at a time.
// Built when QV_WITH_TIFF is on (QV_HAVE_TIFF defined).
#pragma once

#include <cstddef>
#include <cstdint>

#include "import/Fit.h"
#include "import/Picture.h"

namespace qv::import {

Picture ReadTiff(const uint8_t* data, size_t size, const FitRequest& fit = {});

}  // namespace qv::import

// JPEG pictures through libjpeg-turbo: baseline and progressive, greyscale, colour and
// CMYK/YCCK (Adobe's inverted form), with the EXIF orientation applied as photo viewers do.
// The result is always a 24-bit colour picture; the embedded ICC profile (APP2 "ICC_PROFILE"
// markers) goes into iccProfile.
// A picture above the pixel budget (platform/Budgets.h: the part budget, or the fitted one when
// fitted), or a baseline picture whose data is too short for the size it declares, is refused
// before anything is allocated for its pixels; so is a progressive picture with more scans than
// the budget (as soon as they are read) or with corrupt data. Reading stops after the last row.
#pragma once

#include <cstddef>
#include <cstdint>

#include "import/Fit.h"
#include "import/Picture.h"

namespace qv::import {

// Decodes the picture. With a fit request other than None the result is fitted: the decoder's
// own DCT scaling is used at the smallest scale (n/8) whose result is still at least twice the
// size the picture takes once fitted (or the full size), and its rows go into the fitting as
// they are decoded (a picture turned by a quarter is decoded whole first).
Picture ReadJpeg(const uint8_t* data, size_t size, const FitRequest& fit = {});

// The EXIF orientation (1..8) that an APP1 "Exif" segment's payload gives; 1 when it names
// none or cannot be read.
int ExifOrientation(const uint8_t* data, size_t size);

}  // namespace qv::import

// JPEG pictures through libjpeg-turbo: baseline and progressive, greyscale, colour and
// CMYK/YCCK (Adobe's inverted form), with the EXIF orientation applied as photo viewers do.
// The result is always a 24-bit colour picture.
// A picture above kMaxPixels, or a baseline picture whose data is too short for the size it
// declares, is refused before anything is allocated for its pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "import/Fit.h"
#include "import/Picture.h"

namespace qv::import {

// Decodes the picture. With a fit request other than None the decoder's own DCT scaling is
// used at the smallest scale (n/8) whose result is still at least twice the size the picture
// takes once fitted (or the full size); the caller fits the result.
Picture ReadJpeg(const uint8_t* data, size_t size, const FitRequest& fit = {});

// The EXIF orientation (1..8) that an APP1 "Exif" segment's payload gives; 1 when it names
// none or cannot be read.
int ExifOrientation(const uint8_t* data, size_t size);

}  // namespace qv::import

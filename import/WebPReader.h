// WebP pictures through libwebp: lossy, lossless, with alpha, and the first frame of an
// animation (composed on its canvas as a viewer shows it). An ICC profile (ICCP chunk) is kept
// in iccProfile. A picture still or animated is checked against the budget (platform/Budgets.h)
// on the size it declares before anything is decoded.
// Fitted, a still picture is decoded by libwebp's own scaling straight to the size it takes
// once fitted (platform budget: the fitted one), then cropped or centred as the fitting does;
// the result is within a few levels of the fitting's own area average (see the tests). An
// animation's first frame is composed whole (part budget) and then fitted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "import/Fit.h"
#include "import/Picture.h"

namespace qv::import {

Picture ReadWebP(const uint8_t* data, size_t size, const FitRequest& fit = {});

}  // namespace qv::import

// GIF pictures through giflib: the first frame, as a viewer shows it before any animation.
// - The picture is the logical screen; the first frame is drawn at its offset, clipped to the
//   screen. The screen around the frame is transparent (browsers show the page through it; the
//   background colour index is not drawn), and so are the frame's pixels of its transparent
//   index. A screen of zero size takes the frame's extent.
// - The frame's own colour table, else the global one; an index beyond the table is black.
// - Refused: a frame of zero size or wholly outside the screen, a file that ends inside the
//   first frame, a frame or screen above the pixel budget (platform/Budgets.h) or larger than
//   the file could fill, each before the rows are allocated. Later frames are not read.
// - A fit request other than None gives the picture fitted: the screen's rows go into the
//   fitting one at a time.
// Built when QV_WITH_GIF is on (QV_HAVE_GIF defined).
#pragma once

#include <cstddef>
#include <cstdint>

#include "import/Fit.h"
#include "import/Picture.h"

namespace qv::import {

Picture ReadGif(const uint8_t* data, size_t size, const FitRequest& fit = {});

}  // namespace qv::import

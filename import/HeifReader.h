// HEIF (HEIC) and AVIF pictures through libheif (HEVC through libde265, AV1 through dav1d or
// aom): the primary picture, with its rotation and mirroring applied, 10 and 12-bit samples
// reduced to 8, grey spread to colour, and its alpha. An ICC profile in the file ("colr" of
// kind prof or rICC) is kept in iccProfile; an nclx description is taken as sRGB.
// The picture is decoded whole (libheif has no row output) and, when fitted, its rows go
// straight into the fitting; it is therefore held to the part budget (platform/Budgets.h)
// whether fitted or not, checked on the size the file declares before anything is decoded.
// A picture made of more tiles than kMaxHeifTiles is refused before libheif reads it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "import/Fit.h"
#include "import/Picture.h"

namespace qv::import {

// More tiles than any camera writes (a 48-megapixel photo in 512-pixel tiles has 192); each
// tile is a decoder run of its own, so a grid of many tiny ones costs time out of all
// proportion to its pixels.
inline constexpr int64_t kMaxHeifTiles = 1024;

Picture ReadHeif(const uint8_t* data, size_t size, const FitRequest& fit = {});

// The most tile decodes one derived picture (grid or overlay) of the file costs, counted from
// its item references without decoding: each tile as often as it is listed, a tile that is
// itself derived with all of its own. 0 for a file without them or whose boxes cannot be read.
int64_t HeifTileCount(const uint8_t* data, size_t size);

}  // namespace qv::import

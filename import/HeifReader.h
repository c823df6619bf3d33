// HEIF (HEIC) and AVIF pictures through libheif (HEVC through libde265, AV1 through dav1d or
// aom): the primary picture, with its rotation and mirroring applied, 10 and 12-bit samples
// reduced to 8, grey spread to colour, and its alpha. An ICC profile in the file ("colr" of
// kind prof or rICC) is kept in iccProfile; an nclx description is taken as sRGB.
// The picture is decoded whole (libheif has no row output) and, when fitted, its rows go
// straight into the fitting. Before anything is decoded, its declared size is held to the
// limit of a picture used as it is or fitted (platform/Budgets.h), and what decoding it costs
// is counted from the file's boxes: a picture made of more tiles than kMaxHeifTiles, or whose
// tiles (each as often as it is listed) hold more than kMaxHeifDecodePixels pixels or
// kMaxHeifCodedBytes bytes of coded data, is refused with that count.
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
// The pixels one picture's decode may produce, tiles counted each time they are listed: a
// 48-megapixel camera photo, held whole by libheif in YCbCr and RGB (about 6 bytes a pixel).
inline constexpr int64_t kMaxHeifDecodePixels = int64_t{3} << 24;
// The coded bytes one picture's decode may read, tiles counted each time they are listed: a
// tile of noise decoded again and again costs about 50 ns a byte.
inline constexpr int64_t kMaxHeifCodedBytes = int64_t{32} << 20;

Picture ReadHeif(const uint8_t* data, size_t size, const FitRequest& fit = {});

// What decoding a picture of the file costs, counted from its boxes without decoding (the most
// over its pictures): the tile decodes of a derived picture (grid or overlay), each tile as
// often as it is listed and a tile that is itself derived with all of its own (0 for a file
// without derived pictures); the pixels those decodes make (each tile's ispe, or the canvas a
// grid or overlay declares when that is larger); and the coded
// bytes they read (each tile's iloc extents). Parts of the boxes that cannot be read count 0.
struct HeifCost {
    int64_t tiles = 0;
    int64_t pixels = 0;
    int64_t bytes = 0;
};
HeifCost HeifDecodeCost(const uint8_t* data, size_t size);
// HeifDecodeCost's tile decodes.
int64_t HeifTileCount(const uint8_t* data, size_t size);

}  // namespace qv::import

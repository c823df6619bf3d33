// Writing pictures as BMP files: the 14-byte file header, a 40-byte information header, the
// colour table and the pixel rows, bottom-up, as every reader of the format expects.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Graphics.h"

namespace qv {

// The bytes of a BMP file for a picture in DIB layout: header (written with biSize 40 and
// biSizeImage set to the pixel bytes), colorCount colour table entries, and the pixel block
// (bitsSize bytes, rows as the header describes). Raises EConvertError when the file would not
// fit the format's 32-bit sizes.
std::vector<uint8_t> BmpFileBytes(const TBitmapInfoHeader& header, const TRGBQuad* colors,
                                  uint32_t colorCount, const uint8_t* bits, int64_t bitsSize);

// The bytes of a BMP file holding the bitmap in its own pixel format (1, 4 and 8 bits with the
// bitmap's colour table, 24 or 32 bits without one).
std::vector<uint8_t> BmpFileBytes(const TBitmap& bitmap);

}  // namespace qv

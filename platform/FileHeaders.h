// The fixed bytes and sizes at the start of the picture files that more than one layer reads
// or writes: the PNG signature and the BMP file type and header sizes.
#pragma once

#include <array>
#include <cstdint>

namespace qv {

inline constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// A BMP file starts with "BM", read as a little-endian 16-bit number.
inline constexpr uint16_t kBmpFileType = 0x4D42;
inline constexpr uint32_t kBmpFileHeaderSize = 14;
// BITMAPCOREHEADER (OS/2) and BITMAPINFOHEADER.
inline constexpr uint32_t kBmpCoreHeaderSize = 12;
inline constexpr uint32_t kBmpInfoHeaderSize = 40;

}  // namespace qv

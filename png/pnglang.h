// Message texts and exception classes of the PNG encoder. Every text the module can raise or
// assert is here, in one place.
#pragma once

#include "platform/Exceptions.h"

namespace qv {

// Errors of the PNG classes: the refused resize, a compressor failure, an unusable bitmap.
QV_DECLARE_EXCEPTION(EPngError, Exception)
// Abilities this encoder does not provide (reading PNG streams, interlaced writing). Derived
// from EPngError, so a handler for EPngError also catches them.
QV_DECLARE_EXCEPTION(EPngUnsupported, EPngError)

// A bitmap without pixels cannot become a PNG image (a PNG needs at least one row of one byte).
inline constexpr const char* kPngEmptyBitmapText =
    "TPNGObject.AssignBitmapHandle: Bitmap has no pixels";

// This encoder writes PNG streams only.
inline constexpr const char* kPngLoadNotSupportedText =
    "TPNGObject.LoadFromStream: Reading is not supported";
// Only non-interlaced image data is written.
inline constexpr const char* kPngInterlaceNotSupportedText =
    "TPNGObject.SaveToStream: Interlaced writing is not supported";

// zlib refused to start a compression stream (bad level, library version mismatch).
inline constexpr const char* kPngZlibInitText =
    "TChunkIDAT.WriteChunk: Compressor initialization failed";
// zlib reported an error while compressing.
inline constexpr const char* kPngZlibDeflateText =
    "TChunkIDAT.WriteChunk: Compression failed";

// Internal consistency: a chunk that needs the header found no TChunkIHDR at the head of the
// owner's chunk list, or a header without its pixel buffer.
inline constexpr const char* kPngNoHeaderText = "TChunk.GetHeader: Header chunk missing";
inline constexpr const char* kPngNoPixelsText = "TChunkIDAT.WriteChunk: Pixel buffer missing";
// Internal consistency: header fields that do not describe the pixel buffer.
inline constexpr const char* kPngBadHeaderText = "TChunkIDAT.WriteChunk: Bad header";
// Internal consistency: a palette entry count outside 0..256.
inline constexpr const char* kPngPaletteCountText = "TChunkPLTE.WriteChunk: Bad palette size";

}  // namespace qv

// Helpers of the PNG tests: bitmap fixtures, a PNG chunk parser, inflating and unfiltering the
// image data. Decoding with libpng is tests/support/PngDecode.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "png/pngimage.h"

namespace qv::test {

using Bytes = std::vector<uint8_t>;

// A bitmap of the format and size, colour table and every byte of the pixel block (row
// padding and the fourth byte of 32-bit pixels included) filled from a pseudo-random sequence.
std::unique_ptr<TBitmap> MakeNoiseBitmap(TPixelFormat format, int32_t width, int32_t height,
                                         uint32_t seed);
// A bitmap whose stored rows (top first) begin with the given bytes; a palette bitmap gets a
// grey-ramp colour table.
std::unique_ptr<TBitmap> MakeBitmapFromRows(TPixelFormat format, int32_t width,
                                           const std::vector<Bytes>& rows);

// The PNG stream of the object, or of the bitmap assigned to a fresh object with the settings.
Bytes Encode(TPNGObject& png);
Bytes EncodeBitmap(TBitmap& bitmap, uint8_t filterSet = pfSub, uint8_t level = 7);

struct Chunk {
    std::string type;
    Bytes body;
    uint32_t crc = 0;
    Bytes raw;  // the whole framed chunk
};
// Splits a PNG stream into its chunks; the signature must be present and every chunk complete
// (test failure otherwise).
std::vector<Chunk> ParseChunks(const Bytes& png);
// Chunk types in order, a run of IDAT chunks named once: "IHDR PLTE IDAT IEND".
std::string ChunkOrder(const std::vector<Chunk>& chunks);
const Chunk* FindChunk(const std::vector<Chunk>& chunks, const std::string& type);

// The concatenated IDAT bodies inflated with zlib (test failure unless one complete stream).
Bytes InflateIdat(const std::vector<Chunk>& chunks);

// Decompressed image data split into rows: filter-type bytes and the unfiltered rows.
struct Rows {
    Bytes filterTypes;
    std::vector<Bytes> raw;
};
Rows Unfilter(const Bytes& data, size_t rowLength, size_t offset, size_t height);

// The bitmap's rows (top first) in PNG sample layout: indexed rows as stored, up to the last
// byte holding pixels; colour rows as red, green, blue.
std::vector<Bytes> SampleRows(const TBitmap& bitmap);
// Row length and filter offset of the PNG form of a bitmap.
size_t RowLength(const TBitmap& bitmap);
size_t FilterOffset(const TBitmap& bitmap);
// The colour-table index of every pixel of an indexed bitmap, row by row from the top (empty
// for other formats).
std::vector<uint8_t> PixelIndices(const TBitmap& bitmap);
// The colour of every pixel, row by row from the top (0x00BBGGRR).
std::vector<TColor> PixelColours(const TBitmap& bitmap);

}  // namespace qv::test
